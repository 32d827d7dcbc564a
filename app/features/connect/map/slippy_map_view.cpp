/*
 * Keeps a camera (centre, zoom and rotation) and turns user input into changes of it. Mouse, wheel
 * and gesture handlers go through dragBy, zoomAround and rotateBy, which change the camera,
 * schedule a repaint and emit moved; moveEnded follows when the movement is over. A drag released
 * at speed goes on as a fling, in which a timer feeds dragBy until the velocity has decayed.
 * Painting takes tiles from the loader and hands it the missing ones, and each tile that arrives
 * schedules another paint.
 */
#include "app/features/connect/map/slippy_map_view.h"

#include "app/features/connect/map/map_tile_loader.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QRadialGradient>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// How far up a substitute for a missing tile is searched; four levels up, one tile covers 16 × 16
// tiles of the level drawn.
constexpr int kAncestorLevels = 4;
constexpr double kWheelZoomPerNotch = 0.5;
constexpr double kDeviceDotDiameter = 24;
constexpr double kDeviceRingWidth = 3;
constexpr double kDeviceGlowDiameter = 48;
constexpr double kCircleOutlineWidth = 2;
const char kAttribution[] = "\u00A9 OpenStreetMap contributors";

} // namespace

SlippyMapView::SlippyMapView(MapTileLoader* loader, Look look, QWidget* parent)
    : QWidget(parent)
    , m_loader(loader)
    , m_look(std::move(look))
    , m_fling(new ClockTimer(this))
{
    // Qt does not clear the background first, so paintEvent has to fill the whole rectangle before
    // the tiles, some of which may be missing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    grabGesture(Qt::PinchGesture);
    m_fling->setInterval(kFrameMs);
    connect(m_fling, &ClockTimer::timeout, this, &SlippyMapView::flingStep);
    // The repaint draws the new tile and also sends the loader a fresh list of what is still
    // missing.
    if (m_loader)
        connect(m_loader, &MapTileLoader::tileLoaded, this, [this] { update(); });
}

SlippyMapView::~SlippyMapView() = default;

void SlippyMapView::moveTo(double latitude, double longitude, double zoom)
{
    // A fling left running would drag the map away from its new place. Stopping one emits
    // moveEnded with the centre from before the jump, as the camera is set afterwards.
    stopFling();
    m_latitude = WebMercator::clampLatitude(latitude);
    m_longitude = WebMercator::wrapLongitude(longitude);
    m_zoom = std::clamp(zoom, WebMercator::kMinZoom, WebMercator::kMaxZoom);
    update();
}

void SlippyMapView::setCircle(double latitude, double longitude, double radiusMiles)
{
    m_circleLatitude = latitude;
    m_circleLongitude = longitude;
    m_circleMiles = radiusMiles;
    update();
}

void SlippyMapView::setDevicePosition(std::optional<QPointF> latitudeLongitude)
{
    m_device = latitudeLongitude;
    update();
}

void SlippyMapView::setBottomInset(int inset)
{
    m_bottomInset = inset;
    update();
}

QPointF SlippyMapView::toView(double latitude, double longitude) const
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The same turn as the painter's in paintEvent, so the result is the pixel where the point is
    // drawn.
    return centre + turned(toUnturnedView(latitude, longitude) - centre, m_rotation);
}

QPointF SlippyMapView::toUnturnedView(double latitude, double longitude) const
{
    const QPointF centre = WebMercator::project(m_latitude, m_longitude, m_zoom);
    QPointF point = WebMercator::project(latitude, longitude, m_zoom);
    // The copy of the point nearest the centre, across the date line.
    const double world = WebMercator::worldSize(m_zoom);
    // At zoom 2 the world is 1024 px wide. With the centre at longitude 179 (x 1021.2), a point at
    // −179 (x 2.8) lies more than 512 px to the left, so it moves to x 1026.8, 5.7 px right of the
    // centre.
    if (point.x() - centre.x() > world / 2)
        point.rx() -= world;
    else if (centre.x() - point.x() > world / 2)
        point.rx() += world;
    return point - centre + QPointF(width() / 2.0, height() / 2.0);
}

QPointF SlippyMapView::toLatLng(const QPointF& viewPoint) const
{
    const QPointF centre = WebMercator::project(m_latitude, m_longitude, m_zoom);
    // The inverse of toView: the offset from the view's centre is turned back before it is added
    // to the centre's world pixel.
    return WebMercator::unproject(
        centre + turned(viewPoint - QPointF(width() / 2.0, height() / 2.0), -m_rotation), m_zoom);
}

QPointF SlippyMapView::turned(const QPointF& offset, double degrees)
{
    if (degrees == 0)
        return offset;
    // The y axis points down, so positive degrees turn clockwise: (10, 0) turned by 90 becomes (0,
    // 10).
    const double radians = qDegreesToRadians(degrees);
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    return { offset.x() * cosine - offset.y() * sine, offset.x() * sine + offset.y() * cosine };
}

// The pixel must belong to the current m_zoom, so a caller that changes the zoom does so first.
// unproject clamps the latitude and wraps the longitude, which keeps the centre in range when a
// drag passes a pole or the date line.
void SlippyMapView::setCentreFromWorld(const QPointF& world)
{
    const QPointF point = WebMercator::unproject(world, m_zoom);
    m_latitude = point.x();
    m_longitude = point.y();
}

void SlippyMapView::dragBy(const QPointF& delta)
{
    // The centre moves against the drag, in the axes of the unturned map. On a map turned by 90°,
    // a drag of 10 px to the right turns back to (0, −10), so the centre moves 10 px south.
    setCentreFromWorld(WebMercator::project(m_latitude, m_longitude, m_zoom) - turned(delta, -m_rotation));
    update();
    reportMove();
}

void SlippyMapView::zoomAround(const QPointF& viewPoint, double zoomDelta)
{
    const double zoom = std::clamp(m_zoom + zoomDelta, WebMercator::kMinZoom, WebMercator::kMaxZoom);
    // At a zoom limit the camera stays as it is, and no move is reported.
    if (zoom == m_zoom)
        return;
    // The point under viewPoint stays there.
    const QPointF anchor = toLatLng(viewPoint);
    // Set only after the anchor has been read, because toLatLng works at the old zoom and the
    // projection below at the new one.
    m_zoom = zoom;
    const QPointF anchorWorld = WebMercator::project(anchor.x(), anchor.y(), m_zoom);
    setCentreFromWorld(anchorWorld - turned(viewPoint - QPointF(width() / 2.0, height() / 2.0), -m_rotation));
    update();
    reportMove();
}

void SlippyMapView::rotateBy(double degrees)
{
    if (degrees == 0)
        return;
    // fmod keeps the sign of the sum: turning from 10 by −30 gives −20, which the next step lifts
    // to 340.
    m_rotation = std::fmod(m_rotation + degrees, 360.0);
    if (m_rotation < 0)
        m_rotation += 360.0;
    update();
    reportMove();
}

bool SlippyMapView::isFlinging() const
{
    return m_fling->isActive();
}

void SlippyMapView::reportMove()
{
    emit moved(m_latitude, m_longitude);
}

void SlippyMapView::reportMoveEnd()
{
    emit moveEnded(m_latitude, m_longitude);
}

void SlippyMapView::flingStep()
{
    // Slows first, then tests, then moves: a fling starting at 1 px per ms drops to 0.9 and shifts
    // the map by 0.9 * 16 = 14.4 px in its first frame. The 29th frame falls below 0.05 and ends
    // it.
    m_velocity *= kFlingDecay;
    if (std::hypot(m_velocity.x(), m_velocity.y()) < kFlingStopSpeed) {
        m_fling->stop();
        reportMoveEnd();
        return;
    }
    dragBy(m_velocity * double(kFrameMs));
}

void SlippyMapView::stopFling()
{
    // With no fling running nothing is reported, so handlers can call this freely and a fling that
    // ran out by itself is not reported twice.
    if (!m_fling->isActive())
        return;
    m_fling->stop();
    reportMoveEnd();
}

void SlippyMapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    stopFling();
    m_dragging = true;
    m_lastPos = event->position();
    m_lastMoveMs = Clock::instance().monotonicMs();
    // Forgets the previous drag, whose speed would otherwise be blended into this one.
    m_velocity = {};
    setCursor(Qt::ClosedHandCursor);
}

// Moves the map by the step since the last event and updates the speed. From rest, 16 px in 16 ms
// gives 0.7 px per ms, and a second such step 0.3 * 0.7 + 0.7 = 0.91.
void SlippyMapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPointF delta = event->position() - m_lastPos;
    const qint64 now = Clock::instance().monotonicMs();
    // Two events within one millisecond would otherwise divide by zero.
    const qint64 elapsed = std::max<qint64>(1, now - m_lastMoveMs);
    // A short memory of the speed, so the fling follows the last part of the drag.
    m_velocity = m_velocity * 0.3 + (delta / double(elapsed)) * 0.7;
    m_lastPos = event->position();
    m_lastMoveMs = now;
    dragBy(delta);
}

void SlippyMapView::mouseReleaseEvent(QMouseEvent* event)
{
    // The release that ends a double click finds m_dragging false and is ignored;
    // mouseDoubleClickEvent has already reported its move end.
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    // While the pointer rests no move events arrive and m_velocity keeps its last value, so a
    // pause of 100 ms or more before the release has to rule out the fling.
    const bool stillMoving = Clock::instance().monotonicMs() - m_lastMoveMs < 100;
    if (stillMoving && std::hypot(m_velocity.x(), m_velocity.y()) >= kFlingMinSpeed) {
        // No move end yet: flingStep or stopFling reports it once the fling is over.
        m_fling->start();
        return;
    }
    reportMoveEnd();
}

void SlippyMapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    stopFling();
    zoomAround(event->position(), 1.0);
    reportMoveEnd();
}

void SlippyMapView::wheelEvent(QWheelEvent* event)
{
    // Qt gives 120 for an ordinary wheel notch. Finer wheels and touchpads send parts of it: 30 is
    // a quarter notch and zooms by 0.125 of a level.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    stopFling();
    zoomAround(event->position(), notches * kWheelZoomPerNotch);
    reportMoveEnd();
    event->accept();
}

bool SlippyMapView::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        auto* gestureEvent = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestureEvent->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
                m_pinching = true;
                // Each zoom level doubles the scale, so log2 turns a ratio into levels: 2 is one
                // level in, 0.5 one level out. The pinch centre comes in screen coordinates and
                // zoomAround wants view pixels.
                zoomAround(mapFromGlobal(pinch->centerPoint()), std::log2(pinch->scaleFactor()));
            }
            if (pinch->changeFlags() & QPinchGesture::RotationAngleChanged) {
                m_pinching = true;
                // rotateBy adds to the rotation, so it gets just the step since the previous
                // event, not the whole angle of the pinch.
                rotateBy(pinch->rotationAngle() - pinch->lastRotationAngle());
            }
            if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled) {
                m_pinching = false;
                reportMoveEnd();
            }
            gestureEvent->accept(pinch);
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The value is the relative growth: 0.25 means 1.25 times as large, which is
            // log2(1.25) = 0.32 of a level.
            zoomAround(gesture->position(), std::log2(1.0 + gesture->value()));
            return true;
        }
        if (gesture->gestureType() == Qt::RotateNativeGesture) {
            rotateBy(gesture->value());
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture) {
            reportMoveEnd();
            return true;
        }
    }
    // The base class passes the remaining events to their handlers; without this call no mouse,
    // wheel or paint handler would run.
    return QWidget::event(event);
}

void SlippyMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_look.background);
    // The tiles, the circle and the dot turn together about the view's centre, under the pin.
    painter.save();
    const QPointF viewCentre(width() / 2.0, height() / 2.0);
    // Moves the origin to the centre, turns, and moves it back. What follows therefore paints in
    // unturned pixels and takes its positions from toUnturnedView; toView would turn them twice.
    painter.translate(viewCentre);
    painter.rotate(m_rotation);
    painter.translate(-viewCentre);
    paintTiles(painter);
    // Switched on after the tiles, whose smoothed edges could show as seams between neighbours.
    painter.setRenderHint(QPainter::Antialiasing);

    if (m_circleMiles > 0) {
        const QPointF centre = toUnturnedView(m_circleLatitude, m_circleLongitude);
        const double radius = WebMercator::circleRadiusPixels(m_circleLatitude, m_zoom, m_circleMiles);
        painter.setPen(QPen(m_look.circleOutline, kCircleOutlineWidth));
        painter.setBrush(m_look.circleFill);
        painter.drawEllipse(centre, radius, radius);
    }
    if (m_device) {
        // The stored point holds the latitude in x and the longitude in y.
        const QPointF centre = toUnturnedView(m_device->x(), m_device->y());
        QRadialGradient glow(centre, kDeviceGlowDiameter / 2);
        glow.setColorAt(0, m_look.deviceGlow);
        QColor fade = m_look.deviceGlow;
        fade.setAlpha(0);
        glow.setColorAt(1, fade);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        // Painted from the outside in: the glow has a radius of 24, the ring's disc 12 and the dot
        // 12 − 3 = 9, which leaves 3 px of ring visible.
        painter.drawEllipse(centre, kDeviceGlowDiameter / 2, kDeviceGlowDiameter / 2);
        painter.setBrush(m_look.deviceRing);
        painter.drawEllipse(centre, kDeviceDotDiameter / 2, kDeviceDotDiameter / 2);
        painter.setBrush(m_look.deviceDot);
        const double inner = kDeviceDotDiameter / 2 - kDeviceRingWidth;
        painter.drawEllipse(centre, inner, inner);
    }
    // Ends the turn, so the attribution stays upright. It also drops the antialiasing set since
    // save, hence the second call.
    painter.restore();
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_loader && m_loader->needsAttribution()) {
        const QString text = QString::fromUtf8(kAttribution);
        QFont font = painter.font();
        font.setPixelSize(10);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        // Leaves 4 px on each side of the text, 4 px to the view's right edge and 2 px above the
        // inset.
        const QRectF box(width() - metrics.horizontalAdvance(text) - 12, height() - m_bottomInset - 18,
            metrics.horizontalAdvance(text) + 8, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.attributionFill);
        painter.drawRoundedRect(box, 3, 3);
        painter.setPen(m_look.attributionText);
        painter.drawText(box, Qt::AlignCenter, text);
    }
}

void SlippyMapView::paintTiles(QPainter& painter)
{
    // Turned, the view needs the tiles of the box around it, centred where the view is.
    const double radians = qDegreesToRadians(m_rotation);
    const double cosine = std::abs(std::cos(radians));
    const double sine = std::abs(std::sin(radians));
    // A 400 × 300 view turned by 90° needs a 300 × 400 box. The cosine of 90° comes out slightly
    // above zero, and without the 1e-9 the rounding up could give 301 and fetch needless tiles.
    const QSize cover(int(std::ceil(width() * cosine + height() * sine - 1e-9)),
        int(std::ceil(width() * sine + height() * cosine - 1e-9)));
    // Shifts targets from the box's corner to the view's; in the 90° example by (50, −50).
    const QPointF offset((width() - cover.width()) / 2.0, (height() - cover.height()) / 2.0);
    QList<MapViewTile> tiles = WebMercator::tilesForView(m_latitude, m_longitude, m_zoom, cover);
    const bool scaled = WebMercator::tileScale(m_zoom) != 1.0;
    // Unturned and at a whole zoom the tiles keep their size, so they need no smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled || m_rotation != 0);
    QList<MapTileId> missing;
    for (MapViewTile& tile : tiles) {
        tile.target.translate(offset);
        const QImage image = m_loader ? m_loader->tile(tile.id) : QImage();
        if (!image.isNull()) {
            painter.drawImage(tile.target, image);
            continue;
        }
        // Listed even when an ancestor fills the gap, so that the sharp tile still gets fetched.
        missing.append(tile.id);
        paintFromAncestor(painter, tile);
    }
    // While the user drags, only the tiles of the latest view are fetched.
    if (m_loader && !missing.isEmpty())
        m_loader->want(missing);
}

bool SlippyMapView::paintFromAncestor(QPainter& painter, const MapViewTile& tile) const
{
    if (!m_loader)
        return false;
    // The nearest ancestor comes first because it has the most detail; level 0 has no parent.
    for (int up = 1; up <= kAncestorLevels && tile.id.z - up >= 0; ++up) {
        const MapTileId parent { tile.id.z - up, tile.id.x >> up, tile.id.y >> up };
        const QImage image = m_loader->tile(parent);
        if (image.isNull())
            continue;
        // Tile (13, 6) two levels up lies in parent (3, 1), which is split into 4 × 4 parts of 64
        // px; its part starts at (13 % 4 * 64, 6 % 4 * 64) = (64, 128). This counts on tile images
        // 256 px wide.
        const int parts = 1 << up;
        const double side = double(WebMercator::kTileSize) / parts;
        const QRectF source((tile.id.x % parts) * side, (tile.id.y % parts) * side, side, side);
        painter.drawImage(tile.target, image, source);
        return true;
    }
    return false;
}
