#pragma once

#include "packages/core/clock/clock.h"

#include <QObject>

#include <functional>

// Turns any number of update requests into at most one call per display frame, on the clock
// seam: the first request of a frame schedules the call, later ones join it.
class FrameUpdateScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kFrameIntervalMs = 16;

    explicit FrameUpdateScheduler(std::function<void()> update, QObject* parent = nullptr);
    ~FrameUpdateScheduler() override;

    void requestUpdate();
    // Drops a pending call.
    void cancel();
    bool isPending() const { return m_pending != 0; }

private:
    std::function<void()> m_update;
    Clock::TimerId m_pending = 0;
};
