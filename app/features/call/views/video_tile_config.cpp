/*
 * Turns a loosely typed participant map into a record, and settles from the config whose record it
 * is and whether its video is on.
 */
#include "app/features/call/views/video_tile_config.h"

VideoTileRecord VideoTileRecord::read(const QVariantMap& participant, const VideoTileConfig& config)
{
    VideoTileRecord record;
    record.name = participant.value(QStringLiteral("name"), QStringLiteral("Unknown")).toString();
    record.imageUrl = participant.value(QStringLiteral("imageUrl")).toString();
    record.isMicOn = participant.value(QStringLiteral("isMicOn"), true).toBool();
    record.isLocal = record.name == config.localPersonaName;
    // Without its own flag, the local user's video follows the room's camera switch.
    const QVariant video = participant.value(QStringLiteral("isVideoOn"));
    // A flag in the map wins. Without one a remote participant counts as on, while the local user
    // with the camera off gives !(true && true), so off.
    record.isVideoOn = video.isValid() ? video.toBool() : !(record.isLocal && !config.isVideoEnabled);
    return record;
}
