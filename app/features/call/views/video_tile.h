#pragma once

#include "app/features/call/views/video_tile_config.h"

#include <QImage>
#include <QWidget>

class CallClipFrame;

// One participant on a dark panel: in a real meeting the live video; otherwise the local camera
// preview, the avatar picture (covering the tile) or the initials; a red crossed-out microphone
// in the top-left corner when the microphone is off. Large tiles have square corners.
class VideoTile : public QWidget {
    Q_OBJECT
public:
    enum class Content { realMode, cameraPreview, placeholder, image };

    VideoTile(const QVariantMap& participant, bool isLarge, const VideoTileConfig& config, QWidget* parent = nullptr);

    const VideoTileRecord& record() const { return m_record; }
    Content content() const { return m_content; }
    // The view inside the panel (the placeholder, the preview, the real-mode tile or the picture).
    QWidget* contentView() const;
    double radius() const;
    // The picture, once it has loaded.
    QImage image() const;

signals:
    // The picture has loaded or failed.
    void imageSettled();

private:
    void setContentView(QWidget* view);

    VideoTileRecord m_record;
    bool m_isLarge;
    Content m_content;
    CallClipFrame* m_frame = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
