#pragma once

#include "app/widgets/placeholder_screen.h"

#include <QString>

// The older group video room, which joins the room's meeting itself. Placeholder until the Call
// area builds it.
class VideoRoomScreen : public PlaceholderScreen {
public:
    VideoRoomScreen(const QString& roomId, const QString& token, QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Group Room"), parent)
        , roomId(roomId)
        , token(token)
    {
    }

    const QString roomId;
    const QString token;
};
