/*
 * Draws a hover tint and a press splash over a widget. eventFilter records the hover state and the
 * press point and drives two animations, whose value changes ask the owner to repaint; the owner
 * then calls paint, which turns those values into a radius and an opacity.
 */
#include "packages/design_system/foundation/ink_response.h"

#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

namespace {
constexpr double kHoverOpacity = 0.08;
constexpr double kSplashOpacity = 0.12;
} // namespace

InkResponse::InkResponse(QWidget* owner, const QColor& color)
    : QObject(owner)
    , m_owner(owner)
    , m_color(color)
    , m_grow(new AnimationController(225, this))
    , m_fade(new AnimationController(200, this))
{
    owner->installEventFilter(this);
    // Qt sends HoverEnter and HoverLeave only to widgets that have this attribute.
    owner->setAttribute(Qt::WA_Hover);
    connect(m_grow, &AnimationController::valueChanged, owner, qOverload<>(&QWidget::update));
    connect(m_fade, &AnimationController::valueChanged, owner, qOverload<>(&QWidget::update));
    // A fade value of 1 means no ink, so nothing shows before the first press.
    m_fade->setValue(1.0);
}

void InkResponse::paint(QPainter& painter, const QPainterPath& clip) const
{
    if (!m_owner->isEnabled())
        return;
    // Opacity runs against the fade: 0 gives the full 0.12, 0.5 gives 0.06 and 1 gives none.
    const double splash = kSplashOpacity * (1.0 - m_fade->value());
    if (!m_hovered && splash <= 0.0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    if (m_hovered) {
        QColor hover = m_color;
        hover.setAlphaF(static_cast<float>(kHoverOpacity));
        painter.fillPath(clip, hover);
    }
    if (splash > 0.0) {
        const QRectF bounds = clip.boundingRect();
        // The diagonal is the longest distance inside the bounds, so a circle of that radius
        // covers the shape from any press point within it; 30 by 40 gives 50.
        const double reach = std::hypot(bounds.width(), bounds.height());
        const double radius = reach * Curves::easeOut.transform(m_grow->value());
        QColor ink = m_color;
        ink.setAlphaF(static_cast<float>(splash));
        painter.setBrush(ink);
        painter.drawEllipse(m_origin, radius, radius);
    }
    painter.restore();
}

bool InkResponse::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_owner)
        return false;
    switch (event->type()) {
    case QEvent::HoverEnter:
        m_hovered = true;
        m_owner->update();
        break;
    case QEvent::HoverLeave:
        m_hovered = false;
        m_owner->update();
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_owner->isEnabled()) {
            m_origin = static_cast<QMouseEvent*>(event)->position();
            m_fade->setValue(0.0);
            m_grow->forward(0.0);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_fade->forward();
        break;
    default:
        break;
    }
    // Returning false lets the owner still handle the event itself.
    return false;
}
