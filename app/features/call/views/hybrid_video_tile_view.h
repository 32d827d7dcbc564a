#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class MeetingClientPlugin;
class VideoFrameSink;

// One live video of the meeting: the tile's frames come through the meeting client into a frame
// sink and are painted with QPainter (no GL surface), so a grab of the call sees the video. The
// sink is unbound when the view binds another tile or is destroyed, so no frame reaches a sink
// that is gone; a tile a later view has bound since stays with that view.
class HybridVideoTileView : public QWidget {
    Q_OBJECT
public:
    explicit HybridVideoTileView(QWidget* parent = nullptr);
    ~HybridVideoTileView() override;

    void bindTile(int tileId);
    std::optional<int> tileId() const { return m_tileId; }
    VideoFrameSink* sink() const { return m_sink; }
    // The last frame, as painted.
    QImage frame() const { return m_frame; }
    // Width over height of the frames; 0 before the first.
    double contentAspect() const;

    // Takes one frame as the sink would deliver it.
    void showFrame(const QImage& frame);

signals:
    void contentAspectChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void unbind();

    QPointer<MeetingClientPlugin> m_meeting;
    VideoFrameSink* m_sink;
    std::optional<int> m_tileId;
    QImage m_frame;
};
