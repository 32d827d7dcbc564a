/*
 * Paints a rounded square of fixed size and then hands the same painter to the caller's function.
 */
#include "app/features/connect/home/connect_tile.h"

#include <QPainter>

ConnectTile::ConnectTile(int side, QColor fill, Content content, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_content(std::move(content))
{
    setFixedSize(side, side);
}

void ConnectTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    // An empty function leaves the plain square.
    if (m_content)
        m_content(p, QRectF(rect()));
}
