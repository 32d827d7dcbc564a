#pragma once

#include <QList>
#include <QWidget>

class AnimationController;
class RandomSource;

// The notification page's moving backdrop: a diagonal magenta gradient whose colours and first
// stop drift back and forth over 8 s, and twelve soft white particles that rise from the bottom
// edge while swaying, fading in and out on each 20 s pass.
class NotificationBackdrop : public QWidget {
    Q_OBJECT
public:
    struct FloatingParticle {
        double x; // fraction of the width
        double size; // diameter
        double speed; // passes per float cycle
        double opacity; // base opacity
        double phase; // where in its pass it starts
    };

    static constexpr int kParticleCount = 12;
    static constexpr qint64 kGradientMs = 8000;
    static constexpr qint64 kFloatMs = 20000;

    explicit NotificationBackdrop(RandomSource& random, QWidget* parent = nullptr);

    const QList<FloatingParticle>& particles() const { return m_particles; }
    // A particle's opacity at progress (0 to 1) through its pass: in over the first tenth, held to
    // 0.8, out towards the end.
    static double particleAlpha(double progress, double baseOpacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<FloatingParticle> m_particles;
    AnimationController* m_gradient;
    AnimationController* m_float;
};
