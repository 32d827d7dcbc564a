/*
 * Paints a round button whose taps go to a CallTapTarget and whose icon is drawn through a
 * CallIconSwitch. The Look given at construction fixes the size and border; afterwards setIcon
 * changes only the icon. paintEvent draws the circle first and the icon over it.
 */
#include "app/features/call/views/glass_circle.h"

#include "app/features/call/views/call_icon_switch.h"
#include "app/features/call/views/call_tap_target.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/glass_tokens.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QPainter>

GlassCircle::GlassCircle(const Look& look, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_look(look)
    , m_tap(new CallTapTarget(this))
    , m_iconSwitch(new CallIconSwitch(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(int(look.diameter), int(look.diameter));
    m_tap->onTap = std::move(onTap);
}

GlassCircle* GlassCircle::layoutSwitch(CallIcon icon, std::function<void()> onTap, QWidget* parent)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    return new GlassCircle(
        { .diameter = double(style.switchButtonSize),
            .borderColor = style.glassBorder,
            .borderWidth = style.glassBorderWidth,
            .icon = icon,
            .iconSize = double(style.switchIconSize) },
        [onTap = std::move(onTap)] {
            HapticFeedback::lightImpact();
            if (onTap)
                onTap();
        },
        parent);
}

void GlassCircle::setIcon(CallIcon icon)
{
    if (icon == m_look.icon)
        return;
    // The switch must be given the old icon before m_look.icon is overwritten.
    m_iconSwitch->start(m_look.icon);
    m_look.icon = icon;
    update();
}

// Needs a parent and uses its current width, so call it again after the parent resizes. In a
// parent 400 wide, a circle of 40 with inset 16 lands at x = 344.
void GlassCircle::placeTopRight(int inset)
{
    move(parentWidget()->width() - inset - width(), inset);
    raise();
}

void GlassCircle::paintCircle(QPainter& painter, const QRectF& box, const QColor& border, double borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(GlassTokens::fillColor());
    painter.setPen(borderWidth > 0 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
    // A pen straddles its outline, so moving in by half the border keeps the stroke inside box: a
    // width of 0.5 gives 0.25.
    const double inset = borderWidth / 2.0;
    painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

void GlassCircle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCircle(painter, rect(), m_look.borderColor, m_look.borderWidth);
    const double icon = m_look.iconSize;
    m_iconSwitch->paint(painter, QRectF(width() / 2.0 - icon / 2.0, height() / 2.0 - icon / 2.0, icon, icon),
        m_look.icon, m_look.iconColor);
}
