#pragma once

#include "app/features/call/views/video_tile_config.h"

#include <QWidget>

class CallClipFrame;
class VideoTile;

// A participant in the pinned layout's strip: a small video tile with the name (and a crossed-out
// microphone when it is off) on a dark shade along the bottom; the active speaker's frame is green.
class GroupThumbnailTile : public QWidget {
    Q_OBJECT
public:
    GroupThumbnailTile(
        const VideoTileConfig& config, const QVariantMap& participant, bool isActiveSpeaker, QWidget* parent = nullptr);

    VideoTile* tile() const { return m_tile; }
    bool isActiveSpeaker() const { return m_isActiveSpeaker; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    VideoTile* m_tile;
    bool m_isActiveSpeaker;
    CallClipFrame* m_frame;
};
