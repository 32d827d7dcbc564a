/*
 * Draws a round button whose fill and icon colour are mixed from a faint and a solid look by one
 * animated share, the value of m_fade. The setters store the new state, start the fade or the icon
 * switch where one is needed and ask for a repaint; paintEvent then reads whatever the animations
 * stand at. The widget is larger than its circle so that the badge can overlap the corner, and
 * circleRect is what the paint, the badge and the tap area all start from.
 */
#include "app/features/call/views/utility_button.h"

#include "app/features/call/views/call_icon_switch.h"
#include "app/features/call/views/call_tap_target.h"
#include "app/features/call/views/call_views_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

// Mixes each channel in a straight line, alpha included: t = 0 gives from, t = 1 gives to, and an
// alpha going from 0.2 to 1.0 stands at 0.6 when t is 0.5.
QColor utilityBlend(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
        from.greenF() + (to.greenF() - from.greenF()) * t, from.blueF() + (to.blueF() - from.blueF()) * t,
        from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

} // namespace

UtilityButton::UtilityButton(
    CallIcon icon, bool isActive, std::function<void()> onTap, UtilityButtonOptions options, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_isActive(isActive)
    , m_badgeCount(options.badgeCount)
    , m_activeIconColor(options.activeIconColor)
    , m_tap(new CallTapTarget(this))
    , m_fade(new AnimationController(CallViewsStyle::standard().toggleMs, this))
    , m_iconSwitch(new CallIconSwitch(this))
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    // Room for the badge that overlaps the corner.
    const int reach = style.badgeMinSize / 2 + style.badgeOutside;
    setFixedSize(style.buttonSize + reach, style.buttonSize + reach);
    setAttribute(Qt::WA_TranslucentBackground);
    // Set directly, not run, so a new button appears in its final look without a fade.
    m_fade->setValue(isActive ? 1.0 : 0.0);
    connect(m_fade, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_tap->onTap = std::move(onTap);
    m_tap->onLongPress = std::move(options.onLongPress);
    // The tap area is the circle's box, not the whole widget, which also holds the badge's room.
    m_tap->area = [this] { return circleRect(); };
}

void UtilityButton::setActive(bool isActive)
{
    // Setting the same state again leaves a fade that is under way alone.
    if (isActive == m_isActive)
        return;
    m_isActive = isActive;
    if (isActive)
        m_fade->forward();
    else
        m_fade->reverse();
    update();
}

void UtilityButton::setBadgeCount(int count)
{
    m_badgeCount = count;
    update();
}

void UtilityButton::setIcon(CallIcon icon)
{
    if (icon == m_icon)
        return;
    // Set while the button is being made, it is simply the icon.
    if (isVisible())
        m_iconSwitch->start(m_icon);
    // Replaced after the switch has started, since the switch needs the old icon to leave from.
    m_icon = icon;
    update();
}

void UtilityButton::continueFrom(const UtilityButton& before)
{
    // The constructor has already put the fade at its end, so it is first moved back to before's
    // value. If before stood at 0.3 and this button is active, the fill runs from 0.3 up to 1; if
    // it is inactive, from 0.3 down to 0.
    m_fade->setValue(before.m_fade->value());
    if (m_isActive)
        m_fade->forward();
    else
        m_fade->reverse();
    m_iconSwitch->continueFrom(*before.m_iconSwitch, before.m_icon, m_icon);
    update();
}

double UtilityButton::activeShare() const
{
    return m_fade->value();
}

void UtilityButton::setActiveIconColor(std::optional<QColor> color)
{
    m_activeIconColor = std::move(color);
    update();
}

QString UtilityButton::badgeText(int count)
{
    // 0 and below give no text, which also means no badge; 99 shows as "99" and 100 as "99+".
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QRectF UtilityButton::circleRect() const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    // The circle sits at the bottom left, so the spare room lies above it and to its right.
    return QRectF(0, height() - style.buttonSize, style.buttonSize, style.buttonSize);
}

QRectF UtilityButton::badgeRect() const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    const QString text = badgeText();
    if (text.isEmpty())
        return {};
    const QFontMetricsF metrics(style.badgeText.font());
    // The 12 leaves 6 on each side of the text: a text 20 wide asks for 32. A narrow one falls
    // back on the minimum size, which is also the height, so the badge is never narrower than it
    // is high.
    const double width = std::max<double>(style.badgeMinSize, metrics.horizontalAdvance(text) + 12.0);
    const QRectF circle = circleRect();
    // The right edge is fixed at badgeOutside beyond the circle, so a wider count grows to the
    // left over the circle and not out of the widget.
    return QRectF(
        circle.right() + style.badgeOutside - width, circle.top() - style.badgeOutside, width, style.badgeMinSize);
}

void UtilityButton::paintEvent(QPaintEvent*)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The easing is applied here; activeShare gives the value before the curve.
    const double t = Curves::easeInOut.transform(m_fade->value());
    painter.setPen(Qt::NoPen);
    painter.setBrush(utilityBlend(style.utilityInactiveFill, style.buttonFill, t));
    const QRectF circle = circleRect();
    painter.drawEllipse(circle);
    // The custom colour replaces just the active end of the mix, so the inactive icon looks the
    // same with or without it.
    const QColor activeIcon = m_activeIconColor.value_or(style.buttonIcon);
    const double icon = style.buttonIconSize;
    m_iconSwitch->paint(painter, QRectF(circle.center().x() - icon / 2.0, circle.center().y() - icon / 2.0, icon, icon),
        m_icon, utilityBlend(style.utilityInactiveIcon, activeIcon, t));

    const QRectF badge = badgeRect();
    if (badge.isEmpty())
        return;
    painter.setPen(QPen(style.badgeBorder, style.badgeBorderWidth));
    painter.setBrush(style.badgeFill);
    painter.drawRoundedRect(badge, style.badgeRadius, style.badgeRadius);
    painter.setFont(style.badgeText.font());
    painter.setPen(style.badgeText.color);
    painter.drawText(badge, Qt::AlignCenter, badgeText());
}
