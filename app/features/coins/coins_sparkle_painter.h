#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

class QPainter;
class RandomSource;

// One sparkle around the celebrated coin, fixed when it is made.
struct SparkleParticle {
    double angle = 0; // radians
    double distance = 0;
    double size = 0;
    double speed = 0;
    double phase = 0;

    // angle in [0, 2π), distance in [40, 70), size in [2, 5), speed in [0.5, 2), phase in [0, 1).
    static SparkleParticle random(RandomSource& random);
};

// Paints the sparkles at one moment of their 2 s loop: each drifts outwards while it brightens
// and fades once per its own period.
class SparklePainter {
public:
    // Where one particle is drawn and how strongly.
    struct Dot {
        QPointF centre;
        double radius = 0;
        int alpha = 0;
    };

    SparklePainter(double progress, QList<SparkleParticle> particles, QColor color);

    static Dot dotFor(const SparkleParticle& particle, double progress, const QSizeF& size);
    void paint(QPainter& painter, const QSizeF& size) const;

private:
    double m_progress;
    QList<SparkleParticle> m_particles;
    QColor m_color;
};
