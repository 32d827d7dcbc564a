/*
 * Blends a button's old icon into its new one. A set m_from marks a running switch: start and
 * continueFrom set it, reaching 1 clears it, and without it value reports 1 and paint draws one
 * plain icon. The button holds its current icon itself and passes it to paint.
 */
#include "app/features/call/views/call_icon_switch.h"

#include "app/features/call/views/call_views_style.h"
#include "packages/design_system/foundation/animation_controller.h"

#include <QPainter>
#include <QWidget>

namespace {

// icon at share t of its size and opacity, about the centre of box.
void paintIconShare(QPainter& painter, const QRectF& box, CallIcon icon, const QColor& colour, double t)
{
    // Above 0, t sets size and opacity alike: at 0.25 a 24-pixel icon is 6 pixels wide.
    if (t <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * t);
    const QPointF centre = box.center();
    painter.translate(centre);
    painter.scale(t, t);
    painter.translate(-centre);
    CallIcons::paint(painter, box, icon, colour);
    painter.restore();
}

} // namespace

CallIconSwitch::CallIconSwitch(QWidget* owner)
    : QObject(owner)
    , m_run(new AnimationController(CallViewsStyle::standard().iconSwitchMs, this))
{
    m_run->setValue(1.0);
    connect(m_run, &AnimationController::valueChanged, owner, [this, owner](double value) {
        if (value >= 1.0)
            m_from.reset();
        owner->update();
    });
}

void CallIconSwitch::start(CallIcon from)
{
    m_from = from;
    m_run->forward(0.0);
}

void CallIconSwitch::continueFrom(const CallIconSwitch& other, CallIcon otherIcon, CallIcon icon)
{
    // A different icon starts from 0 even if the other was mid-switch. With equal icons, a switch
    // at 0.4 goes on from 0.4, and one at rest starts nothing.
    if (otherIcon != icon) {
        start(otherIcon);
    } else if (other.m_from) {
        m_from = other.m_from;
        m_run->forward(other.value());
    }
}

std::optional<CallIcon> CallIconSwitch::leaving() const
{
    return m_from;
}

double CallIconSwitch::value() const
{
    return m_from ? m_run->value() : 1.0;
}

void CallIconSwitch::paint(QPainter& painter, const QRectF& box, CallIcon icon, const QColor& colour) const
{
    if (!m_from) {
        CallIcons::paint(painter, box, icon, colour);
        return;
    }
    const double t = m_run->value();
    paintIconShare(painter, box, *m_from, colour, 1.0 - t);
    paintIconShare(painter, box, icon, colour, t);
}
