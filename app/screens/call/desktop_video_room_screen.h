#pragma once

#include "app/services/connect/video_chat_flow.h"
#include "app/widgets/placeholder_screen.h"

#include <optional>

// The one-to-one video room of a confirmed match on this desktop. Placeholder until the call area
// builds it; it marks the video-chat flow for as long as it is open.
class DesktopVideoRoomScreen : public PlaceholderScreen {
public:
    DesktopVideoRoomScreen(QString roomId, QString token, std::optional<QString> matchedUserId,
        std::optional<QString> partnerName, bool isVerified, bool isPrivateRoom, QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Video Call"), parent)
        , roomId(std::move(roomId))
        , token(std::move(token))
        , matchedUserId(std::move(matchedUserId))
        , partnerName(std::move(partnerName))
        , isVerified(isVerified)
        , isPrivateRoom(isPrivateRoom)
    {
        setVideoChatFlowActive(true);
    }
    ~DesktopVideoRoomScreen() override { setVideoChatFlowActive(false); }

    const QString roomId;
    const QString token;
    const std::optional<QString> matchedUserId;
    const std::optional<QString> partnerName;
    const bool isVerified;
    const bool isPrivateRoom;
};
