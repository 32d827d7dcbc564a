#pragma once

#include "packages/core/clock/clock_timer.h"

#include <QPointer>

#include <optional>

class QAbstractAnimation;

// Runs a Qt animation (QPropertyAnimation, QVariantAnimation, a group) on the clock seam instead
// of Qt's own animation timer: the animation is held paused and its current time follows the
// clock in frame-sized steps, so a test that advances the virtual clock sees every frame.
class ClockAnimationDriver : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 frameIntervalMs = 16;

    explicit ClockAnimationDriver(QAbstractAnimation* animation, QObject* parent = nullptr);
    ~ClockAnimationDriver() override;

    // Runs from fromMs (the current time when absent) towards the end, or towards 0 backwards.
    void play(bool forwards, std::optional<qint64> fromMs = std::nullopt);
    // Runs forwards from the current time and starts over at 0 each time the end is reached.
    void playRepeating();
    // Holds the animation where it is.
    void stop();
    // Moves to ms without running.
    void jumpTo(qint64 ms);

    // Slow, subtle motion can take fewer frames than the default.
    void setFrameInterval(qint64 ms) { m_ticker.setInterval(ms); }

    qint64 currentTime() const { return m_timeMs; }
    qint64 duration() const;
    bool isRunning() const { return m_ticker.isActive(); }
    bool isForwards() const { return m_forwards; }

signals:
    // The animation reached its end (forwards) or its start (backwards); not sent when repeating.
    void finished();

private:
    void tick();
    void apply(qint64 ms);

    QPointer<QAbstractAnimation> m_animation;
    ClockTimer m_ticker;
    qint64 m_timeMs = 0;
    qint64 m_fromMs = 0;
    qint64 m_startedAtMs = 0;
    bool m_forwards = true;
    bool m_repeating = false;
};
