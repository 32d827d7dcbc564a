/*
 * The address is worked out anew on each call: a configured one wins, and the kind of build
 * decides only when none is set.
 */
#include "app/features/connect/map/map_tiles_config.h"

#include "app/config/configured_base_url.h"
#include "app/config/env_config.h"

QString MapTilesConfig::baseUrl()
{
    const QString configured = configuredBaseUrl("TALVIO_MAP_TILES_URL");
    if (!configured.isEmpty())
        return configured;
    return EnvConfig::isDevelopment() ? EnvConfig::apiBaseUrl() + QStringLiteral("/map/tiles")
                                      : QStringLiteral("https://tile.openstreetmap.org");
}
