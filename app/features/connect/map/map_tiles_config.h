#pragma once

#include <QString>

// Where the map's raster tiles come from, read at run time.
class MapTilesConfig {
public:
    // The tile server's base address, without a trailing slash; tiles are {base}/{z}/{x}/{y}.png.
    // The environment variable TALVIO_MAP_TILES_URL when it names an https address or a loopback
    // http one, else the local fake backend's tiles in development builds and the OpenStreetMap
    // tile server in production builds.
    static QString baseUrl();
};
