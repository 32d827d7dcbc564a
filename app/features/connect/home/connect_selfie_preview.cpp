/*
 * Paints either the camera's current frame, mirrored and filling the widget, or a placeholder in
 * the area left free by the controls. Changes of camera state, size or placeholder area go through
 * refresh(), because the spinner is a child widget whose visibility has to be set apart from
 * painting; a new frame only repaints. Mark, text and spinner are all placed from
 * placeholderMiddle(), which keeps them together.
 */
#include "app/features/connect/home/connect_selfie_preview.h"

#include "app/features/connect/home/connect_home_style.h"
#include "app/features/connect/home/connect_selfie_camera.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>

#include <algorithm>

ConnectSelfiePreview::ConnectSelfiePreview(ConnectSelfieCamera* camera, QWidget* parent)
    : QWidget(parent)
    , m_camera(camera)
    , m_spinner(new CircularProgressIndicator(ConnectHomeStyle::standard().spinner, 2.5, 28.0, this))
{
    // Qt does not clear the background with this set, so paintEvent() must fill the whole widget
    // before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_camera, &ConnectSelfieCamera::changed, this, &ConnectSelfiePreview::refresh);
    connect(m_camera, &ConnectSelfieCamera::frameChanged, this, qOverload<>(&QWidget::update));
    refresh();
}

// The larger of the two ratios is used, so no strip of the area stays bare. A 640x480 frame in a
// 400x800 area is scaled by 800 / 480 to about 1067x800 and starts near x = -333. A frame side of
// zero counts as 1 to avoid dividing by it.
QRectF ConnectSelfiePreview::coverRect(const QSizeF& frame, const QSizeF& area)
{
    const double frameWidth = frame.width() > 0 ? frame.width() : 1.0;
    const double frameHeight = frame.height() > 0 ? frame.height() : 1.0;
    // The area is relatively wider than the frame: fill its width, else its height.
    const double scale = area.width() / area.height() > frameWidth / frameHeight ? area.width() / frameWidth
                                                                                 : area.height() / frameHeight;
    const QSizeF scaled(frameWidth * scale, frameHeight * scale);
    return QRectF(QPointF((area.width() - scaled.width()) / 2.0, (area.height() - scaled.height()) / 2.0), scaled);
}

QString ConnectSelfiePreview::placeholderText() const
{
    // A camera that could not be had shows the mark alone.
    return m_camera->state() == ConnectSelfieCamera::State::starting ? QStringLiteral("Starting camera...") : QString();
}

void ConnectSelfiePreview::refresh()
{
    m_spinner->setVisible(m_camera->isStarting() && isPlaceholderShown());
    update();
}

void ConnectSelfiePreview::resizeEvent(QResizeEvent*)
{
    placeSpinner();
    refresh();
}

QRect ConnectSelfiePreview::placeholderArea() const
{
    return m_placeholderArea.isNull() ? rect() : m_placeholderArea;
}

// QRect::center() rounds down for an even height: with top 0 and height 100 it gives 49, and the
// added 1 makes 50.
int ConnectSelfiePreview::placeholderMiddle() const
{
    // The mark sits just above the area's middle, its line just below.
    return placeholderArea().center().y() + 1;
}

void ConnectSelfiePreview::placeSpinner()
{
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry(
        QRect(QPoint((width() - spinner.width()) / 2, placeholderMiddle() - spinner.height()), spinner));
}

int ConnectSelfiePreview::placeholderHeight() const
{
    // The content is laid out from the middle both ways, so the taller half counts twice: 12 of
    // gap and 24 of text make 36, and an icon up to 36 therefore needs 72 in all.
    return 2 * std::max(ConnectHomeStyle::standard().placeholderIconSize, 12 + 24);
}

bool ConnectSelfiePreview::isPlaceholderShown() const
{
    return m_camera->frame().isNull() && placeholderArea().height() >= placeholderHeight();
}

void ConnectSelfiePreview::setPlaceholderArea(const QRect& area)
{
    if (area == m_placeholderArea)
        return;
    m_placeholderArea = area;
    placeSpinner();
    refresh();
}

void ConnectSelfiePreview::paintEvent(QPaintEvent*)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    QPainter p(this);
    p.fillRect(rect(), s.page);
    const QImage frame = m_camera->frame();
    if (!frame.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipRect(rect());
        // A mirror: the user sees themself as in a looking glass.
        p.translate(width(), 0);
        // Together with the shift above, x lands at width - x: in a widget 400 wide, what would be
        // at 0 is drawn at 400.
        p.scale(-1, 1);
        p.drawImage(coverRect(frame.size(), size()), frame);
        return;
    }
    // No room between the controls: no placeholder rather than one under a card.
    if (!isPlaceholderShown())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    const QString text = placeholderText();
    const double middle = placeholderMiddle();
    const double textTop = middle + 12;
    if (!m_camera->isStarting()) {
        const double side = s.placeholderIconSize;
        MaterialIcons::paint(
            p, QRectF((width() - side) / 2.0, middle - side, side, side), MaterialIcon::videocam, s.placeholderIcon);
    }
    if (!text.isEmpty()) {
        p.setFont(s.placeholderText.font());
        p.setPen(s.placeholderText.color);
        p.drawText(QRectF(0, textTop, width(), 24), Qt::AlignHCenter | Qt::AlignTop, text);
    }
}
