#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

class ReelsFeedController;

// One clip's page: the video scaled to cover it (or its picture, or "Video unavailable"), the
// play mark while paused, the names, caption and category, and the like, views and share
// buttons at the right.
class ReelsClipPage : public QWidget {
    Q_OBJECT
public:
    ReelsClipPage(ReelsFeedController* controller, int index, const QHash<QString, QImage>* thumbnails,
        QWidget* parent = nullptr);
    ~ReelsClipPage() override;

    const int index;
    QRectF likeRect() const;
    QRectF shareRect() const;
    // Places the clip's video, when its player is ready, under the overlay.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeVideo();
    const QImage& coverPicture(const QImage& picture);

    ReelsFeedController* m_controller;
    const QHash<QString, QImage>* m_thumbnails;
    QWidget* m_overlay;
    QPointer<QWidget> m_video;
    QImage m_coverSource;
    QImage m_cover;
};
