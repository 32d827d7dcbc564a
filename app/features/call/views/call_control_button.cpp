/*
 * Draws a round call button and passes its taps on. Icon, active flag and active colour are fixed
 * at construction, so a changed state means building a new button. Each paint asks fillColor and
 * iconColor for the colours that go together.
 */
#include "app/features/call/views/call_control_button.h"

#include "app/features/call/views/call_tap_target.h"
#include "app/features/call/views/call_views_style.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QPainter>

CallControlButton::CallControlButton(
    CallIcon icon, bool isActive, std::function<void()> onTap, std::optional<QColor> activeColor, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_isActive(isActive)
    , m_activeColor(std::move(activeColor))
    , m_tap(new CallTapTarget(this))
{
    const int size = CallViewsStyle::standard().buttonSize;
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    // The haptic tick comes first and is given even without a callback; calling an empty
    // std::function would throw, hence the check.
    m_tap->onTap = [onTap = std::move(onTap)] {
        HapticFeedback::lightImpact();
        if (onTap)
            onTap();
    };
}

QColor CallControlButton::fillColor() const
{
    if (m_activeColor && m_isActive)
        return *m_activeColor;
    return CallViewsStyle::standard().buttonFill;
}

QColor CallControlButton::iconColor() const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    // Same test as in fillColor, so this colour is used only on the active fill.
    if (m_activeColor && m_isActive)
        return style.onColour;
    return m_isActive ? style.buttonIcon : style.buttonIconInactive;
}

void CallControlButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawEllipse(rect());
    const double icon = CallViewsStyle::standard().buttonIconSize;
    CallIcons::paint(
        painter, QRectF(width() / 2.0 - icon / 2.0, height() / 2.0 - icon / 2.0, icon, icon), m_icon, iconColor());
}
