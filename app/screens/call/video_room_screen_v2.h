#pragma once

#include "app/services/connect/video_chat_flow.h"
#include "app/widgets/placeholder_screen.h"

// The video room; opened without a room or token it is the mock room of mock matchmaking.
// Placeholder until the call area builds it; it marks the video-chat flow while it is open.
class VideoRoomScreenV2 : public PlaceholderScreen {
public:
    explicit VideoRoomScreenV2(QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Video Call"), parent)
    {
        setVideoChatFlowActive(true);
    }
    ~VideoRoomScreenV2() override { setVideoChatFlowActive(false); }
};
