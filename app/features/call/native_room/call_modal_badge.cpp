/*
 * Paints a fixed-size disc and hands the middle of it to a caller's function, so each dialog can
 * draw its own icon.
 */
#include "app/features/call/native_room/call_modal_badge.h"

#include "app/features/call/native_room/call_modal_style.h"

#include <QPainter>

CallModalBadge::CallModalBadge(QColor fill, IconPainter paintIcon, QWidget* parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_paintIcon(std::move(paintIcon))
{
    const int size = CallModalStyle::standard().badgeSize;
    setFixedSize(size, size);
}

QSize CallModalBadge::sizeHint() const
{
    const int size = CallModalStyle::standard().badgeSize;
    return QSize(size, size);
}

void CallModalBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawEllipse(rect());
    const double icon = CallModalStyle::standard().badgeIconSize;
    // An empty function leaves the plain disc. A 72 px badge with a 36 px icon puts the icon's
    // square at 18, 18. The painter arrives with no pen and the fill colour as its brush.
    if (m_paintIcon)
        m_paintIcon(painter, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon));
}
