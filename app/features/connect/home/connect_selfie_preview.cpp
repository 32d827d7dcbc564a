#include "app/features/connect/home/connect_selfie_preview.h"

#include "app/features/connect/home/connect_home_style.h"
#include "app/features/connect/home/connect_selfie_camera.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>

ConnectSelfiePreview::ConnectSelfiePreview(ConnectSelfieCamera* camera, QWidget* parent)
    : QWidget(parent)
    , m_camera(camera)
    , m_spinner(new CircularProgressIndicator(ConnectHomeStyle::standard().spinner, 2.5, 28.0, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_camera, &ConnectSelfieCamera::changed, this, &ConnectSelfiePreview::refresh);
    connect(m_camera, &ConnectSelfieCamera::frameChanged, this, qOverload<>(&QWidget::update));
    refresh();
}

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
    switch (m_camera->state()) {
    case ConnectSelfieCamera::State::starting:
        return QStringLiteral("Starting camera...");
    case ConnectSelfieCamera::State::unavailable:
        return QStringLiteral("Camera not available");
    default:
        return QString();
    }
}

void ConnectSelfiePreview::refresh()
{
    m_spinner->setVisible(m_camera->isStarting());
    update();
}

void ConnectSelfiePreview::resizeEvent(QResizeEvent*)
{
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry(QRect(QPoint((width() - spinner.width()) / 2, height() / 2 - spinner.height()), spinner));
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
        p.scale(-1, 1);
        p.drawImage(coverRect(frame.size(), size()), frame);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QString text = placeholderText();
    const double textTop = height() / 2.0 + 12;
    if (!m_camera->isStarting()) {
        const double side = s.placeholderIconSize;
        MaterialIcons::paint(p, QRectF((width() - side) / 2.0, height() / 2.0 - side, side, side),
            MaterialIcon::videocam, s.placeholderIcon);
    }
    if (!text.isEmpty()) {
        p.setFont(s.placeholderText.font());
        p.setPen(s.placeholderText.color);
        p.drawText(QRectF(0, textTop, width(), 24), Qt::AlignHCenter | Qt::AlignTop, text);
    }
}
