/*
 * Paints a selectable chip and reports taps on it. A tap does not change the selection here: it
 * only runs the callback, and the owner calls setSelected on the chips it wants changed.
 */
#include "app/features/connect/home/preference_chip.h"

#include "app/features/connect/home/connect_home_style.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QMouseEvent>
#include <QPainter>

PreferenceChip::PreferenceChip(QString label, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_onTap(std::move(onTap))
{
    setFixedHeight(38);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_label);
    // Expanding lets the layout share the row's width among its chips, while the height stays at
    // 38.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PreferenceChip::sizeHint() const
{
    return { 96, 38 };
}

void PreferenceChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void PreferenceChip::paintEvent(QPaintEvent*)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_selected ? Qt::NoPen : QPen(s.cardBorder, 1));
    p.setBrush(m_selected ? s.accent : s.optionFill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const TextStyle label = m_selected ? s.buttonLabel.withSize(13) : s.actionSubtitle.withSize(13);
    QFont font = label.font();
    if (!m_selected)
        font.setWeight(QFont::Normal);
    p.setFont(font);
    p.setPen(label.color);
    // Keeps 4 px free on each side: a chip 96 wide gives its label 88, and a longer one ends in an
    // ellipsis.
    p.drawText(rect(), Qt::AlignCenter, p.fontMetrics().elidedText(m_label, Qt::ElideRight, width() - 8));
}

void PreferenceChip::mouseReleaseEvent(QMouseEvent* event)
{
    // The haptic comes before the callback, and a release outside the chip gives neither.
    if (m_onTap && rect().contains(event->position().toPoint())) {
        HapticFeedback::lightImpact();
        m_onTap();
    }
}
