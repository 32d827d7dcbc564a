#pragma once

#include "app/features/call/desktop_video_room_controller.h"

#include <QWidget>

#include <optional>

class QLabel;
class VideoConnectingTransition;

// The one-to-one video room of a confirmed match on this desktop: the meeting runs in a web page
// that fills the screen, under the connecting view until the join succeeds and under the error
// view when it fails. It marks the video-chat flow for as long as it is open.
class DesktopVideoRoomScreen : public QWidget {
    Q_OBJECT
public:
    DesktopVideoRoomScreen(QString roomId, QString token, std::optional<QString> matchedUserId,
        std::optional<QString> partnerName, bool isVerified, bool isPrivateRoom, QWidget* parent = nullptr);
    ~DesktopVideoRoomScreen() override;

    const QString roomId;
    const QString token;
    const std::optional<QString> matchedUserId;
    const std::optional<QString> partnerName;
    const bool isVerified;
    const bool isPrivateRoom;

    DesktopVideoRoomController* controller() const { return m_controller; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void close();

    DesktopVideoRoomController* m_controller;
    VideoConnectingTransition* m_connecting;
    QWidget* m_errorView;
    QLabel* m_errorText;
};
