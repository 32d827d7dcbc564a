/*
 * Lays out and paints one preference card. The constructor builds a column whose first row holds
 * the texts, and callers add their own controls through column() and headerRow(). The panel and
 * the icon are not child widgets: paintEvent draws them from m_highlighted and the title's
 * laid-out position.
 */
#include "app/features/connect/home/preference_card.h"

#include "app/core/design/styled_text.h"
#include "app/features/connect/home/connect_home_style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

PreferenceCard::PreferenceCard(Icon icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_column(new QVBoxLayout(this))
    , m_header(new QHBoxLayout)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    m_column->setContentsMargins(14, 12, 14, 12);
    m_column->setSpacing(10);
    // The left inset reserves room for the painted icon: it spans x 14 to 36, and the texts start
    // at 14 + 34 = 48.
    m_header->setContentsMargins(34, 0, 0, 0);
    m_header->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = new StyledText(title, s.optionTitle.withSize(15), this);
    m_subtitle = new StyledText(subtitle, s.optionSubtitle.withSize(12), this);
    m_subtitle->setWordWrap(true);
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_header->addLayout(texts, 1);
    m_column->addLayout(m_header);
}

void PreferenceCard::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    m_title->setStyle(s.optionTitle.withSize(15).withColor(highlighted ? s.accent : s.optionTitle.color));
    update();
}

void PreferenceCard::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PreferenceCard::paintEvent(QPaintEvent*)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = s.optionFill;
    QColor rim = s.cardBorder;
    if (m_highlighted) {
        fill = s.accent;
        fill.setAlphaF(0.18);
        rim = s.accent;
    }
    p.setPen(QPen(rim, 1));
    p.setBrush(fill);
    // Half a pixel inward keeps the 1 px rim inside the widget instead of cut off at its edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    if (m_icon) {
        const QRect title = m_title->geometry();
        // The title's geometry is in card coordinates, so a title at y 12 with height 20 puts the
        // icon at 12 + (20 - 22) / 2.0 = 11.
        m_icon(p, QRectF(14, title.top() + (title.height() - 22) / 2.0, 22, 22),
            m_highlighted ? s.accent : s.optionSubtitle.color);
    }
}

void PreferenceCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing after dragging off the card cancels the tap.
    if (m_onTap && rect().contains(event->position().toPoint()))
        m_onTap();
}
