#pragma once

#include "packages/design_system/foundation/curves.h"

#include <QGraphicsEffect>
#include <QPointer>

class AnimationController;

// One element's part of a staggered entrance: over the part [begin, end] of its own run it fades
// in (to targetOpacity), rises from below (rise points plus riseFraction of its frame's height)
// and grows from startScale, each eased by its curve.
class EntranceMotion : public QObject {
    Q_OBJECT
public:
    struct Motion {
        qint64 durationMs = 1000;
        double begin = 0.0;
        double end = 1.0;
        double targetOpacity = 1.0;
        Curve opacityCurve = Curves::easeOut;
        double rise = 0.0;
        double riseFraction = 0.0;
        Curve riseCurve = Curves::easeOutCubic;
        double startScale = 1.0;
        Curve scaleCurve = Curves::easeOutCubic;
    };

    explicit EntranceMotion(const Motion& motion, QObject* parent = nullptr);

    // Runs the entrance from its start.
    void start();
    bool isFinished() const;
    // Where the run stands (0 to 1) and what it shows.
    double progress() const;
    double opacity() const;
    // How far below its place the element stands, for a frame of that height.
    double offset(double frameHeight = 0.0) const;
    double scale() const;

signals:
    void changed();

private:
    double eased(const Curve& curve) const;

    Motion m_motion;
    AnimationController* m_controller;
};

// Paints one widget through its entrance motions and a fade. Qt draws nested graphics effects
// badly, so a group's motion is not an effect of the group's own: each leaf of the group carries
// it, about the group's centre. Drawn as an effect, so the layout never moves; once everything
// has arrived it switches itself off and the widget paints directly.
class EntranceEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    // Becomes widget's graphics effect.
    explicit EntranceEffect(QWidget* widget);

    // Adds motion, scaled and raised about the centre of frame (the widget itself when null).
    // Outer groups come first.
    void addMotion(EntranceMotion* motion, QWidget* frame = nullptr);
    // A further opacity over the motions (the screen's mode fade).
    void setFade(double opacity);
    double shownOpacity() const;

protected:
    void draw(QPainter* painter) override;
    QRectF boundingRectFor(const QRectF& rect) const override;

private:
    struct Stage {
        QPointer<EntranceMotion> motion;
        QPointer<QWidget> frame;
    };
    void refresh();

    QWidget* m_widget;
    QList<Stage> m_stages;
    double m_fade = 1.0;
};
