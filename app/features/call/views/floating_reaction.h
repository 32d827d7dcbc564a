#pragma once

#include <QPointF>
#include <QWidget>

class AnimationController;

// One picked emoji floating over the call: it starts 40 % up from the screen's bottom and sinks,
// sways, turns, swells and shrinks, and fades; every reaction moves a little differently, its
// variations taken from the clock's microseconds when it is first shown.
class FloatingReaction : public QWidget {
    Q_OBJECT
public:
    // The variations, fixed from one reading a of the clock in microseconds.
    struct Motion {
        double startHorizontalOffset;
        double startVerticalOffset;
        double swayAmplitude;
        qint64 startDelayMs;
        qint64 durationMs;

        static Motion from(quint64 micros);
    };
    // Where and how the emoji is drawn at progress t, on a screen of size.
    struct Frame {
        QPointF bottomLeft {};
        double opacity;
        double scale;
        double rotation;
    };

    FloatingReaction(const QString& emoji, QWidget* parent = nullptr);

    const Motion& motion() const { return m_motion; }
    QString emoji() const { return m_emoji; }
    bool hasStarted() const { return m_started; }
    double progress() const;
    static Frame frameAt(const Motion& motion, double t, const QSizeF& screen);
    // The clock's "now" in microseconds since the epoch: to the microsecond from the system clock.
    static qint64 nowMicros();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_emoji;
    Motion m_motion;
    AnimationController* m_controller;
    bool m_started = false;
};
