/*
 * Paints a one-line notice as a rounded pill that lets mouse events through to whatever lies
 * beneath. setNotice stores the content and resizes the widget from sizeHint. sizeHint and
 * paintEvent must use the same paddings, icon size and gap, or the text no longer fits its space.
 */
#include "app/features/call/in_call/notice_pill.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kNoticeRadius = 12;
constexpr int kNoticeHorizontal = 16;
constexpr int kNoticeVertical = 10;
constexpr int kNoticeIconGap = 8;

} // namespace

NoticePill::NoticePill(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NoticePill::setNotice(const QString& text, std::optional<MaterialIcon> icon, const QColor& fill, const QColor& ink)
{
    m_text = text;
    m_icon = icon;
    m_fill = fill;
    m_ink = ink;
    setAccessibleName(text);
    // The widget sizes itself here, so new text gets its room without a layout.
    resize(sizeHint());
    update();
}

// With a 16 px line height, an icon and 50 px of text, the width is 2 * 16 + (16 + 8) + 50 = 106
// and the height 2 * 10 + 16 = 36.
QSize NoticePill::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int iconSize = metrics.height();
    const int icon = m_icon ? iconSize + kNoticeIconGap : 0;
    return QSize(2 * kNoticeHorizontal + icon + metrics.horizontalAdvance(m_text),
        2 * kNoticeVertical + std::max(iconSize, metrics.height()));
}

void NoticePill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(rect()), kNoticeRadius, kNoticeRadius);
    const QFontMetrics metrics(font());
    qreal x = kNoticeHorizontal;
    if (m_icon) {
        const qreal size = metrics.height();
        MaterialIcons::paint(painter, QRectF(x, (height() - size) / 2.0, size, size), *m_icon, m_ink);
        x += size + kNoticeIconGap;
    }
    painter.setFont(font());
    painter.setPen(m_ink);
    painter.drawText(QRectF(x, 0, width() - x - kNoticeHorizontal, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}
