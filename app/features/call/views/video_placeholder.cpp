#include "app/features/call/views/video_placeholder.h"

#include "app/features/call/views/audio_call_overlay.h"
#include "app/features/call/views/call_views_style.h"

#include <QPainter>

VideoPlaceholder::VideoPlaceholder(const QString& name, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
{
}

QString VideoPlaceholder::initials(const QString& name)
{
    return AudioCallOverlay::audioInitials(name);
}

void VideoPlaceholder::paintEvent(QPaintEvent*)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), style.tilePanel);
    // The circle grows with the tile, within reason.
    const double diameter = std::clamp(std::min(width(), height()) * 0.4, 32.0, 96.0);
    const QRectF circle(
        QPointF(width() / 2.0 - diameter / 2, height() / 2.0 - diameter / 2), QSizeF(diameter, diameter));
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.placeholderFill);
    painter.drawEllipse(circle);
    QFont font = style.placeholderText.font();
    font.setPixelSize(std::max(12, int(diameter * 0.36)));
    painter.setFont(font);
    painter.setPen(style.placeholderText.color);
    painter.drawText(circle, Qt::AlignCenter, initials(m_name));
}
