/*
 * Shows one picture fitted to the widget and lets the user zoom and pan it. Wheel and pinch go
 * through zoomBy() and drags change the offset; both end in clampOffset(), which limits the pan to
 * what the zoom allows, and pictureRect() turns scale and offset into the rectangle to paint. A
 * tap, or a release on the close button, ends in close().
 */
#include "app/features/social/media/dm_image_viewer.h"

#include "app/core/navigation/navigator.h"
#include "app/features/social/media/dm_media_glyphs.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCloseSize = 40;
constexpr int kCloseInset = 12;
constexpr double kTapSlop = 6;
constexpr int kBrokenIcon = 72;

} // namespace

DmImageViewer::DmImageViewer(QImage picture, QString imageUrl, QWidget* parent)
    : QWidget(parent)
    , m_style(DmMediaStyle::current())
    , m_picture(std::move(picture))
    , m_spinner(new CircularProgressIndicator(m_style.viewerIcon, 3, 36, this))
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setCursor(Qt::OpenHandCursor);
    m_spinner->hide();
    if (m_picture.isNull()) {
        // The flag and the spinner are set before the request, so a result that arrives at once
        // still ends the loading state.
        m_loading = true;
        m_spinner->show();
        QPointer<DmImageViewer> self(this);
        NetworkImageLoader::instance().load(imageUrl, this, [self](const QImage& image) {
            if (!self)
                return;
            self->m_loading = false;
            self->m_picture = image;
            self->m_spinner->hide();
            self->update();
        });
    }
}

QSize DmImageViewer::sizeHint() const
{
    // As large as the backdrop lets it be.
    return { 10000, 10000 };
}

QRect DmImageViewer::closeRect() const
{
    return { width() - kCloseSize - kCloseInset, kCloseInset, kCloseSize, kCloseSize };
}

QRectF DmImageViewer::pictureRect() const
{
    if (m_picture.isNull())
        return {};
    const QSizeF fitted = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * m_scale;
    QRectF area(QPointF(0, 0), fitted);
    area.moveCenter(QRectF(rect()).center() + m_offset);
    return area;
}

void DmImageViewer::zoomBy(double factor, const QPointF& around)
{
    const double next = std::clamp(m_scale * factor, 1.0, kMaxScale);
    if (next == m_scale)
        return;
    // The point under the cursor stays where it is.
    const QPointF centre = QRectF(rect()).center() + m_offset;
    // Needs the old scale, so it comes before the assignment. From scale 1 to 2 with the cursor
    // 100 right of the centre, the offset moves by -100: the point now lies 200 out, less 100,
    // still under the cursor.
    m_offset += (around - centre) * (1 - next / m_scale);
    m_scale = next;
    clampOffset();
    update();
}

void DmImageViewer::clampOffset()
{
    if (m_picture.isNull()) {
        m_offset = {};
        return;
    }
    const QSizeF shown = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * m_scale;
    // Half the overhang is the furthest pan: 1600 shown in a width of 800 allows 400 either way.
    // Without overhang the spare is 0 and the picture stays centred on that axis.
    const double spareX = std::max(0.0, (shown.width() - width()) / 2);
    const double spareY = std::max(0.0, (shown.height() - height()) / 2);
    m_offset.setX(std::clamp(m_offset.x(), -spareX, spareX));
    m_offset.setY(std::clamp(m_offset.y(), -spareY, spareY));
}

void DmImageViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    clampOffset();
}

void DmImageViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_picture.isNull()) {
        p.drawImage(pictureRect(), m_picture);
    } else if (!m_loading) {
        const QRectF icon((width() - kBrokenIcon) / 2.0, (height() - kBrokenIcon) / 2.0, kBrokenIcon, kBrokenIcon);
        paintDmMediaGlyph(p, icon, DmMediaGlyph::brokenImage, m_style.viewerIcon);
    }
    // Painted last so that it stays visible over a zoomed picture; the icon is 24 wide inside the
    // 40 that take the click.
    MaterialIcons::paint(p, QRectF(closeRect()).adjusted(8, 8, -8, -8), MaterialIcon::close, m_style.viewerIcon);
}

void DmImageViewer::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_moved = false;
    m_pressAt = m_lastAt = event->position();
    event->accept();
}

void DmImageViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    // A move of 3 across and 2 down adds up to 5 and is still a tap; 4 and 2 start a drag. Until
    // then m_lastAt stays at the press, so the first step covers the whole distance.
    if (!m_moved && (event->position() - m_pressAt).manhattanLength() < kTapSlop)
        return;
    m_moved = true;
    m_offset += event->position() - m_lastAt;
    m_lastAt = event->position();
    clampOffset();
    update();
}

void DmImageViewer::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tap = m_pressed && !m_moved;
    m_pressed = false;
    if (tap || closeRect().contains(event->position().toPoint()))
        close();
}

void DmImageViewer::wheelEvent(QWheelEvent* event)
{
    // A notch of an ordinary wheel is 120 units, so one notch zooms by 1.2 and two by 1.44;
    // negative steps shrink.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomBy(std::pow(1.2, steps), event->position());
    event->accept();
}

bool DmImageViewer::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The value is the change since the last pinch event, so 0.05 gives a factor of 1.05.
            zoomBy(1 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

// Emits closed() while the viewer still has its route; without a navigator only the signal goes
// out. Within this class the name hides QWidget::close().
void DmImageViewer::close()
{
    emit closed();
    if (Navigator* navigator = Navigator::of(this))
        navigator->removeRoute(this);
}
