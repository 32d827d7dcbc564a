#pragma once

#include "app/features/call/desktop_video_room_controller.h"

#include <QWidget>

#include <optional>

class DesktopRoomConnectingView;
class DesktopRoomErrorView;

// The one-to-one video room of a confirmed match on this desktop: the meeting runs in a web page
// that fills the screen; it loads under the connecting view until the join succeeds, and the
// error view covers everything while the room has an error. It marks the video-chat flow for as long as it is open.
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
    DesktopRoomConnectingView* connectingView() const { return m_connecting; }
    DesktopRoomErrorView* errorView() const { return m_errorView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void close();
    // "Go Back" of the error view: back to the navigator's first route.
    void goBack();

    DesktopVideoRoomController* m_controller;
    DesktopRoomConnectingView* m_connecting;
    DesktopRoomErrorView* m_errorView;
};
