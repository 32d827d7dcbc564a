#include "app/core/frame/frame_update_scheduler.h"

#include <utility>

FrameUpdateScheduler::FrameUpdateScheduler(std::function<void()> update, QObject* parent)
    : QObject(parent)
    , m_update(std::move(update))
{
}

FrameUpdateScheduler::~FrameUpdateScheduler()
{
    cancel();
}

void FrameUpdateScheduler::requestUpdate()
{
    if (m_pending != 0)
        return;
    m_pending = Clock::instance().schedule(kFrameIntervalMs, this, [this] {
        m_pending = 0;
        if (m_update)
            m_update();
    });
}

void FrameUpdateScheduler::cancel()
{
    if (m_pending != 0)
        Clock::instance().cancel(std::exchange(m_pending, 0));
}
