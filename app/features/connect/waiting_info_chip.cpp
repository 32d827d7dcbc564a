/*
 * Draws an icon and a line of text in a pill whose width follows the text. sizeHint() and
 * paintEvent() rely on the same padding, gap and icon size, so a change to one has to be made in
 * the other.
 */
#include "app/features/connect/waiting_info_chip.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr double kChipPadding = 12;
constexpr double kChipIconGap = 6;
} // namespace

WaitingInfoChip::WaitingInfoChip(MaterialIcon icon, const Style& style, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WaitingInfoChip::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The size policy is fixed, so the width changes only when the layout is told to ask for
    // sizeHint() again.
    updateGeometry();
    update();
}

QSize WaitingInfoChip::sizeHint() const
{
    const double icon = m_style.text.fontSize + 2;
    const double textWidth = QFontMetricsF(m_style.text.font()).horizontalAdvance(m_text);
    // With a font size of 14 and text 50.2 wide: 24 + 16 + 6 + 50.2 = 96.2, rounded up to 97 so
    // the text isn't cut.
    return QSize(static_cast<int>(std::ceil(2 * kChipPadding + icon + kChipIconGap + textWidth)), m_style.height);
}

void WaitingInfoChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px border inside the widget.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_style.border, 1));
    painter.setBrush(m_style.fill);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const double icon = m_style.text.fontSize + 2;
    MaterialIcons::paint(painter, QRectF(kChipPadding, (height() - icon) / 2, icon, icon), m_icon, m_style.text.color);
    painter.setFont(m_style.text.font());
    painter.setPen(m_style.text.color);
    const QRectF textRect(
        kChipPadding + icon + kChipIconGap, 0, width() - kChipPadding * 2 - icon - kChipIconGap, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, m_text);
}
