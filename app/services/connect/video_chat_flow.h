#pragma once

#include <QObject>

// The process-wide flag that a video-chat flow (search, preview, room) is running; the Connect
// home reads it before it touches the camera.
class VideoChatFlow : public QObject {
    Q_OBJECT
public:
    static VideoChatFlow& instance();

    bool isActive() const { return m_active; }
    void setActive(bool active);

signals:
    void changed(bool active);

private:
    VideoChatFlow() = default;
    bool m_active = false;
};

void setVideoChatFlowActive(bool active);
bool isVideoChatFlowActive();
