#include "app/services/connect/video_chat_flow.h"

#include <QDebug>

VideoChatFlow& VideoChatFlow::instance()
{
    static auto* flow = new VideoChatFlow;
    return *flow;
}

void VideoChatFlow::setActive(bool active)
{
    qDebug().noquote() << QStringLiteral("VideoChatFlow: Setting flag to %1").arg(active ? "true" : "false");
    if (m_active == active)
        return;
    m_active = active;
    emit changed(active);
}

void setVideoChatFlowActive(bool active)
{
    VideoChatFlow::instance().setActive(active);
}

bool isVideoChatFlowActive()
{
    return VideoChatFlow::instance().isActive();
}
