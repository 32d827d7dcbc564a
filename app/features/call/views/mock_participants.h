#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// The native room's eight fictional participants ("name", "imageUrl", "isMicOn", "isVideoOn"):
// entry 0 plays the partner and entry 1 the local user. The chat's bubbles know the local user by
// that same name.
class MockParticipants {
public:
    static const QList<QVariantMap>& table();
    // The name of entry 1.
    static QString localPersonaName();
};
