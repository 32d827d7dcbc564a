#pragma once

#include "tools/fake-backend/fake_backend.h"

#include <QByteArray>
#include <QCache>
#include <QImage>

// GET /map/tiles/{z}/{x}/{y}.png: raster map tiles of a made-up land, drawn on request — land,
// lakes and a coast, parks, a grid of streets with highways, and place names — the same picture
// for the same tile, matching across tile edges.
class MapTileArea : public FakeBackendArea {
public:
    static constexpr int kTileSize = 256;
    static constexpr int kMaxZoom = 19;

    void install(FakeBackend& backend) override;

    // The tile as PNG; empty for a tile outside the world.
    QByteArray tilePng(int z, int x, int y);
    static QImage drawTile(int z, int x, int y);

private:
    QCache<QString, QByteArray> m_pngs { 512 };
};
