/*
 * Paints initials on a filled disc over a panel, working the disc and the font size out from the
 * widget's size at each paint, so no layout is kept between paints.
 */
#include "app/features/call/views/video_placeholder.h"

#include "app/features/call/views/audio_call_overlay.h"
#include "app/features/call/views/call_views_style.h"

#include <QPainter>

#include <algorithm>

VideoPlaceholder::VideoPlaceholder(const QString& name, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
{
}

QString VideoPlaceholder::initials(const QString& name)
{
    return AudioCallOverlay::audioInitials(name);
}

QRectF VideoPlaceholder::discIn(const QSizeF& area)
{
    // 40% of the shorter side, held between 32 and 96: an area of 200 by 150 gives 60, 60 by 60
    // gives 24 and so 32, 400 by 300 gives 120 and so 96.
    const double diameter = std::clamp(std::min(area.width(), area.height()) * 0.4, 32.0, 96.0);
    return { QPointF(area.width() / 2.0 - diameter / 2, area.height() / 2.0 - diameter / 2),
        QSizeF(diameter, diameter) };
}

void VideoPlaceholder::paintEvent(QPaintEvent*)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), style.tilePanel);
    const QRectF circle = discIn(QSizeF(size()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.placeholderFill);
    painter.drawEllipse(circle);
    QFont font = style.placeholderText.font();
    // The letters scale with the disc: 96 gives 34, while 32 would give 11 and is raised to 12.
    font.setPixelSize(std::max(12, int(circle.width() * 0.36)));
    painter.setFont(font);
    painter.setPen(style.placeholderText.color);
    painter.drawText(circle, Qt::AlignCenter, initials(m_name));
}
