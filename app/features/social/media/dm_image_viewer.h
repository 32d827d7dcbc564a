#pragma once

#include "app/features/social/media/dm_media_style.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

class CircularProgressIndicator;

// A picture over the whole app on a dark backdrop: it fits the screen whole, pans with a drag and
// zooms with the wheel or a pinch; a white spinner while it loads, a broken-picture mark when it
// cannot. The close button and a tap anywhere close it.
class DmImageViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxScale = 4.0;

    // With a picture already loaded, or an address to load it from.
    DmImageViewer(QImage picture, QString imageUrl, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool hasFailed() const { return !m_loading && m_picture.isNull(); }
    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    QRect closeRect() const;
    // Where the picture stands at the present zoom and pan.
    QRectF pictureRect() const;
    void zoomBy(double factor, const QPointF& around);

    QSize sizeHint() const override;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void close();
    void clampOffset();

    DmMediaStyle m_style;
    QImage m_picture;
    bool m_loading = false;
    double m_scale = 1.0;
    QPointF m_offset;
    QPointF m_pressAt;
    QPointF m_lastAt;
    bool m_pressed = false;
    bool m_moved = false;
    CircularProgressIndicator* m_spinner = nullptr;
};
