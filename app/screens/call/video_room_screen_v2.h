#pragma once

#include "app/services/connect/video_chat_flow.h"
#include "app/widgets/placeholder_screen.h"

#include <optional>

// The video room; opened without a room or token it is the mock room of mock matchmaking.
// Placeholder until the call area builds it; it marks the video-chat flow while it is open.
class VideoRoomScreenV2 : public PlaceholderScreen {
public:
    // A call between friends passes its room, the session token and the partner; isDMCall: no
    // time limit.
    struct Args {
        std::optional<QString> roomId;
        std::optional<QString> token;
        std::optional<QString> partnerName;
        std::optional<QString> partnerAvatar;
        bool isAudioOnly = false;
        bool isDMCall = false;
    };

    explicit VideoRoomScreenV2(QWidget* parent = nullptr)
        : VideoRoomScreenV2(Args {}, parent)
    {
    }
    explicit VideoRoomScreenV2(Args args, QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Video Call"), parent)
        , m_args(std::move(args))
    {
        setVideoChatFlowActive(true);
    }
    const Args& args() const { return m_args; }
    ~VideoRoomScreenV2() override { setVideoChatFlowActive(false); }

private:
    Args m_args;
};
