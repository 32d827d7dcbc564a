/*
 * Draws a button entirely from its Look, while QAbstractButton supplies the text, clicks and
 * checked state. sizeHint() and paintEvent() each measure text and icon, so their widths have to
 * change together.
 */
#include "app/features/connect/party_sheet_button.h"

#include <QFontMetrics>
#include <QPainter>

PartySheetButton::PartySheetButton(const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Without this a tab could never become checked, and its underline would not appear.
    setCheckable(m_look.tab);
}

void PartySheetButton::setLook(Look look)
{
    m_look = std::move(look);
    // A new look can change the size hint; update() is still needed for one that changes only
    // colours.
    updateGeometry();
    update();
}

QSize PartySheetButton::sizeHint() const
{
    const QFontMetrics metrics(m_look.label.font());
    const int iconWidth = m_look.icon ? 26 : 0;
    // The 32 is 16 px on each side: 60 px of text with an icon gives 60 + 26 + 32 = 118.
    return { metrics.horizontalAdvance(text()) + iconWidth + 32, int(m_look.height) };
}

void PartySheetButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!m_look.tab) {
        painter.setPen(m_look.border.alpha() > 0 ? QPen(m_look.border, 1.2) : Qt::NoPen);
        painter.setBrush(m_look.fill);
        painter.drawRoundedRect(area, m_look.radius, m_look.radius);
    } else if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.label.color);
        painter.drawRoundedRect(QRectF(width() * 0.15, height() - 3, width() * 0.7, 3), 1.5, 1.5);
    }
    const QFontMetrics metrics(m_look.label.font());
    const int textWidth = metrics.horizontalAdvance(text());
    // 20 px of icon plus a 6 px gap, dropped when there is no text so that the icon sits centred.
    const int iconWidth = m_look.icon ? (text().isEmpty() ? 20 : 26) : 0;
    double x = (width() - textWidth - iconWidth) / 2.0;
    if (m_look.icon) {
        m_look.icon(painter, QRectF(x, (height() - 20) / 2.0, 20, 20), m_look.label.color);
        x += iconWidth;
    }
    painter.setFont(m_look.label.font());
    painter.setPen(m_look.label.color);
    painter.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
