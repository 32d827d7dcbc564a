/*
 * Draws a text right-aligned beside a pill-shaped toggle, the whole widget being one button.
 * showRange stores the texts and the state, then asks for a new layout and a repaint. Both
 * sizeHint and paintEvent build on toggleWidth, so the measured and the drawn pill agree.
 */
#include "app/features/connect/map/radius_range_control.h"

#include "app/features/connect/map/map_glyphs.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kRangeHeight = 28;
constexpr double kRangeGap = 6;
constexpr double kRangePadding = 8;
constexpr double kRangeIcon = 16;
constexpr double kRangeIconGap = 2;

} // namespace

RadiusRangeControl::RadiusRangeControl(Look look, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RadiusRangeControl::showRange(const QString& bound, const QString& toggle, bool wide)
{
    m_bound = bound;
    m_wide = wide;
    setText(toggle);
    // The size policy is fixed, so a longer text gets its room only once the layout has asked for
    // sizeHint again.
    updateGeometry();
    update();
}

double RadiusRangeControl::toggleWidth() const
{
    // A toggle text 30 px wide gives a pill of 2 * 8 + 16 + 2 + 30 = 64 px.
    return 2 * kRangePadding + kRangeIcon + kRangeIconGap
        + QFontMetricsF(m_look.toggle.font()).horizontalAdvance(text());
}

QRectF RadiusRangeControl::toggleRect() const
{
    return { width() - toggleWidth(), 0, toggleWidth(), kRangeHeight };
}

QSize RadiusRangeControl::sizeHint() const
{
    const double boundWidth = QFontMetricsF(m_look.bound.font()).horizontalAdvance(m_bound);
    // Rounded up, because cutting off a fraction of a pixel could clip the text.
    return { int(std::ceil(boundWidth + kRangeGap + toggleWidth())), int(kRangeHeight) };
}

void RadiusRangeControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF toggle = toggleRect();
    painter.setFont(m_look.bound.font());
    painter.setPen(m_look.bound.color);
    painter.drawText(QRectF(0, 0, toggle.left() - kRangeGap, height()), Qt::AlignVCenter | Qt::AlignRight, m_bound);

    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.toggleFill);
    painter.drawRoundedRect(toggle, toggle.height() / 2, toggle.height() / 2);
    const QRectF icon(toggle.left() + kRangePadding, toggle.center().y() - kRangeIcon / 2, kRangeIcon, kRangeIcon);
    // The glyph shows what a tap leads to: a wide range offers to fold back.
    paintMapGlyph(painter, icon, m_wide ? MapGlyph::unfoldLess : MapGlyph::unfoldMore, m_look.toggle.color);
    painter.setFont(m_look.toggle.font());
    painter.setPen(m_look.toggle.color);
    painter.drawText(QRectF(icon.right() + kRangeIconGap, toggle.top(), toggle.right() - kRangePadding - icon.right(),
                         toggle.height()),
        Qt::AlignVCenter | Qt::AlignLeft, text());
}
