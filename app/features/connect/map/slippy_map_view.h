#pragma once

#include "app/features/connect/map/web_mercator.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

class ClockTimer;
class MapTileLoader;

// A raster slippy map of our own: Web Mercator tiles at fractional zoom up to 19, dragged with a
// fling, zoomed by the wheel, a double click or a pinch, and turned about its centre by a
// touchpad's or a pinch's rotation. It reports a move while the user moves it and a move end when
// the movement stops; moves made by the program report nothing. Over the tiles it draws a circle
// of a radius in miles around a point and the device's position as a blue dot, turned with them.
class SlippyMapView : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor background;
        QColor circleFill;
        QColor circleOutline;
        QColor deviceDot;
        QColor deviceRing;
        QColor deviceGlow;
        QColor attributionFill;
        QColor attributionText;
    };
    // A fling slows by this factor every frame and stops below kFlingStopSpeed (pixels per ms).
    static constexpr qint64 kFrameMs = 16;
    static constexpr double kFlingDecay = 0.9;
    static constexpr double kFlingStopSpeed = 0.05;
    static constexpr double kFlingMinSpeed = 0.3;

    SlippyMapView(MapTileLoader* loader, Look look, QWidget* parent = nullptr);
    ~SlippyMapView() override;

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    double zoom() const { return m_zoom; }
    // Degrees clockwise, 0 … 360; the map starts with none.
    double rotation() const { return m_rotation; }
    // Moves the camera without reporting a move.
    void moveTo(double latitude, double longitude, double zoom);

    // The circle around its centre; a radius of 0 draws none.
    void setCircle(double latitude, double longitude, double radiusMiles);
    void setDevicePosition(std::optional<QPointF> latitudeLongitude);
    std::optional<QPointF> devicePosition() const { return m_device; }
    // Keeps the attribution above what covers the map's bottom.
    void setBottomInset(int inset);

    // The view pixel of a point, and the point of a view pixel.
    QPointF toView(double latitude, double longitude) const;
    QPointF toLatLng(const QPointF& viewPoint) const;

    // The gestures, as the mouse and the touchpad call them (tests call them too).
    void dragBy(const QPointF& delta);
    void zoomAround(const QPointF& viewPoint, double zoomDelta);
    // Turns the map clockwise about the view's centre, which stays on the same point.
    void rotateBy(double degrees);
    bool isFlinging() const;

signals:
    void moved(double latitude, double longitude);
    void moveEnded(double latitude, double longitude);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setCentreFromWorld(const QPointF& world);
    // A point's pixel in the map before it is turned, and an offset from the view's centre turned
    // by degrees.
    QPointF toUnturnedView(double latitude, double longitude) const;
    static QPointF turned(const QPointF& offset, double degrees);
    void reportMove();
    void reportMoveEnd();
    void flingStep();
    void stopFling();
    void paintTiles(QPainter& painter);
    // Draws the part of a loaded ancestor that covers a tile not loaded yet.
    bool paintFromAncestor(QPainter& painter, const MapViewTile& tile) const;

    QPointer<MapTileLoader> m_loader;
    Look m_look;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_zoom = WebMercator::kMinZoom;
    double m_rotation = 0;
    double m_circleLatitude = 0;
    double m_circleLongitude = 0;
    double m_circleMiles = 0;
    std::optional<QPointF> m_device;
    int m_bottomInset = 0;

    bool m_dragging = false;
    bool m_pinching = false;
    QPointF m_lastPos;
    qint64 m_lastMoveMs = 0;
    QPointF m_velocity; // pixels per ms
    ClockTimer* m_fling;
};
