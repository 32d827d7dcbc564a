#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

// What every video layout and tile of the native room is built from, rebuilt by the room on each
// change. A participant is a map with "name", "imageUrl", "isMicOn" and "isVideoOn"; entry 0 is the
// partner and entry 1 the local user.
struct VideoTileConfig {
    QList<QVariantMap> participants {};
    bool isRealMode = false;
    bool isVideoEnabled = true;
    // The room's own camera preview, for the local user's tile; the tile takes it over.
    std::function<QWidget*()> cameraPreviewBuilder {};
    // The persona name that stands for the local user in the room's participant table: a record
    // with this name is the local user's.
    QString localPersonaName {};
};

// One participant record as the tiles read it, missing keys filled in.
struct VideoTileRecord {
    QString name;
    QString imageUrl;
    bool isMicOn = true;
    bool isVideoOn = true;
    bool isLocal = false;

    static VideoTileRecord read(const QVariantMap& participant, const VideoTileConfig& config);
};
