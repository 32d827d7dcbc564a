#pragma once

#include "packages/core/clock/clock.h"

#include <QPointer>

#include <map>
#include <tuple>

// A clock that only moves when a test says so. Installing it routes every timer, delay and "now"
// of the app through it; advance() fires what falls due, in order, at the time it was due.
class VirtualClock final : public Clock {
public:
    // Starts at start (local time) and installs itself; the destructor restores the system clock.
    explicit VirtualClock(const QDateTime& start = QDateTime(QDate(2026, 1, 15), QTime(12, 0)));
    ~VirtualClock() override;

    QDateTime now() const override;
    qint64 monotonicMs() const override { return m_monotonicMs; }
    TimerId schedule(qint64 delayMs, QObject* context, std::function<void()> callback) override;
    void cancel(TimerId id) override;

    // Moves time forward by ms, firing due callbacks and letting queued events run between them.
    // Before each callback, the answers of local servers on their way to the app arrive (see
    // ServerTime): time never overtakes one.
    void advance(qint64 ms);
    // As advance(), asking proceed before each due callback and before time reaches the end; where
    // it answers false, time stops (that callback still due). False when it stopped short.
    bool advanceWhile(qint64 ms, const std::function<bool()>& proceed);
    // Advances in steps until predicate holds or maxMs have passed; true when it held. After each
    // step the answers on their way arrive and a little real time passes, for other real-time work.
    bool advanceUntil(const std::function<bool()>& predicate, qint64 maxMs, qint64 stepMs = 100);
    // Jumps the wall clock (not the monotonic count) without firing anything.
    void setNow(const QDateTime& now);

    // By default a window is drawn once per advance (see HeldFrames); the gallery draws every frame
    // as the app would, for what of a screen runs in real time between frames.
    void setDrawsEveryFrame(bool every) { m_drawsEveryFrame = every; }

    int pendingCount() const { return static_cast<int>(m_pending.size()); }
    // Milliseconds until the next callback, or -1 when none is pending.
    qint64 nextDueInMs() const;

private:
    struct Pending {
        bool hasContext = false;
        QPointer<QObject> context;
        std::function<void()> callback;
    };
    using Key = std::tuple<qint64, TimerId>; // due time (monotonic), then order of scheduling

    qint64 m_epochOffsetMs = 0; // wall time = monotonic + offset
    qint64 m_monotonicMs = 0;
    bool m_advancing = false;
    bool m_drawsEveryFrame = false;
    std::map<Key, Pending> m_pending;
    std::map<TimerId, qint64> m_dueById;
};
