#pragma once

#include <QImage>
#include <QObject>

// Where a live video's frames go: the latest one as an image, ready to paint. Images are shared,
// so handing a frame on copies no pixels, and nothing here needs a media library.
class VideoFrameSink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The latest frame; null before the first.
    QImage frame() const { return m_frame; }
    // Keeps frame as the latest and announces it.
    void setFrame(const QImage& frame)
    {
        m_frame = frame;
        emit frameChanged(m_frame);
    }

signals:
    void frameChanged(const QImage& frame);

private:
    QImage m_frame;
};
