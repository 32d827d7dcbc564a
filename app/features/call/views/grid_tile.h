#pragma once

#include "app/features/call/views/video_tile_config.h"

#include <QWidget>

class VideoTile;

// A participant in the grid: a small video tile with a thin light border, corners rounded.
class GridTile : public QWidget {
    Q_OBJECT
public:
    GridTile(const VideoTileConfig& config, const QVariantMap& participant, QWidget* parent = nullptr);

    VideoTile* tile() const { return m_tile; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    VideoTile* m_tile;
    QWidget* m_frame;
};
