/*
 * Draws a count and its label beside a row of avatars and cross-fades the number when it changes.
 * setCount() keeps the replaced number in m_previous and starts m_fade, whose value changes
 * repaint the widget. paintEvent() then blends both numbers by that value, while the size hint
 * leaves room for the wider one.
 */
#include "app/features/connect/live_stat_group.h"

#include "app/features/connect/avatar_conveyor.h"
#include "packages/design_system/foundation/animation_controller.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr int kStatGap = 6;
} // namespace

LiveStatGroup::LiveStatGroup(int avatars, const QString& label, const Style& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_label(label)
    , m_conveyor(new AvatarConveyor(avatars, style.ring, style.avatarFill, style.avatarGlyph, this))
    , m_fade(new AnimationController(style.fadeMs, this))
{
    // A finished fade keeps the first paint from blending in m_previous, which holds no earlier
    // count yet.
    m_fade->setValue(1);
    connect(m_fade, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_conveyor->move(0, (sizeHint().height() - m_conveyor->height()) / 2);
}

void LiveStatGroup::setCount(qint64 count)
{
    if (count == m_count)
        return;
    m_previous = m_count;
    m_count = count;
    m_fade->forward(0);
    updateGeometry();
}

double LiveStatGroup::countWidth(qint64 count) const
{
    return QFontMetricsF(m_style.count.font()).horizontalAdvance(QString::number(count));
}

QSize LiveStatGroup::sizeHint() const
{
    const double label = QFontMetricsF(m_style.label.font()).horizontalAdvance(m_label);
    const double count = std::max(countWidth(m_count), countWidth(m_previous));
    const int height = std::max(AvatarConveyor::kAvatar, static_cast<int>(std::ceil(m_style.count.lineHeight())));
    // The 4 is the gap before the label and must match the one in paintEvent(). Rounding up keeps
    // a fraction of a pixel from cutting the label.
    return QSize(m_conveyor->width() + kStatGap + static_cast<int>(std::ceil(count + 4 + label)), height);
}

void LiveStatGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double x = m_conveyor->width() + kStatGap;
    const double t = m_fade->value();
    painter.setFont(m_style.count.font());
    painter.setPen(m_style.count.color);
    const QRectF countRect(x, 0, width() - x, height());
    // At a fade value of 0.25 the old number is painted at opacity 0.75 and the new one at 0.25.
    if (t < 1) {
        painter.setOpacity(1 - t);
        painter.drawText(countRect, Qt::AlignVCenter | Qt::AlignLeft, QString::number(m_previous));
    }
    painter.setOpacity(t);
    painter.drawText(countRect, Qt::AlignVCenter | Qt::AlignLeft, QString::number(m_count));
    painter.setOpacity(1);
    painter.setFont(m_style.label.font());
    painter.setPen(m_style.label.color);
    const double labelX = x + countWidth(m_count) + 4;
    painter.drawText(QRectF(labelX, 0, width() - labelX, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}
