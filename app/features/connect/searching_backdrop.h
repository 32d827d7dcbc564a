#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QWidget>

class RandomSource;

// One of the particles that rise behind the searching view. x is a share of the width, speed the
// share of the height it rises in one cycle, phase where in the cycle it starts.
struct FloatingParticle {
    double x = 0;
    double size = 0;
    double speed = 0;
    double opacity = 0;
    double phase = 0;

    bool operator==(const FloatingParticle&) const = default;
};

// The searching view's background: the page colour, the slowly moving glow, the theme's scrim and
// the rising particles. It repaints only when the glow's or the particles' value changed; the
// particles' blurred halo is drawn from a sprite made once.
class SearchingBackdrop : public QWidget {
    Q_OBJECT
public:
    struct Colors {
        QColor page;
        QColor scrim;
        QColor brand;
        QColor brandLight;
        QColor darkMagenta;
        QColor particleTint;
        QColor particleLight;
        double glowStrength = 1.0;
    };

    static constexpr int kParticleCount = 15;
    // Fifteen particles drawn from random: x in [0, 1), size in [4, 12), speed in [0.3, 1),
    // opacity in [0.1, 0.4), phase in [0, 1).
    static QList<FloatingParticle> generateParticles(RandomSource& random);

    SearchingBackdrop(const Colors& colors, QList<FloatingParticle> particles, QWidget* parent = nullptr);

    // The glow's value and the particles' value, each 0 to 1.
    void setGlow(double value);
    void setFloat(double value);
    const QList<FloatingParticle>& particles() const { return m_particles; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintGlow(QPainter& painter) const;
    void paintParticles(QPainter& painter) const;

    Colors m_colors;
    QList<FloatingParticle> m_particles;
    QImage m_haloLight;
    QImage m_haloTint;
    double m_glow = 0;
    double m_float = 0;
};
