/*
 * Holds one layout at a time and crossfades to the next when the mode changes; a new child for the
 * same mode replaces the old one without a fade. During a fade m_child is the layout coming in and
 * m_leaving the one going out, and the single value of m_fade sets the opacity of both. When the
 * fade completes, the outgoing layout is deleted.
 */
#include "app/features/call/views/video_layout_switcher.h"

#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QGraphicsOpacityEffect>

namespace {

void switcherOpacity(QWidget* widget, double opacity)
{
    if (!widget)
        return;
    if (opacity >= 1.0) {
        // At full opacity the effect is removed, which also deletes it, so the layout paints
        // directly again and not through an offscreen picture.
        widget->setGraphicsEffect(nullptr);
        return;
    }
    // The steps of a fade reuse one effect.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

VideoLayoutSwitcher::VideoLayoutSwitcher(QWidget* parent)
    : QWidget(parent)
    , m_fade(new AnimationController(kFadeMs, this))
{
    // Starts at the end of the fade, so the first child shows at full opacity.
    m_fade->setValue(1.0);
    connect(m_fade, &AnimationController::valueChanged, this, &VideoLayoutSwitcher::applyFade);
    connect(m_fade, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status == AnimationController::Status::completed)
            finishFade();
    });
}

double VideoLayoutSwitcher::fade() const
{
    return m_fade->value();
}

void VideoLayoutSwitcher::setChild(VideoLayoutMode mode, QWidget* child)
{
    // The first child is no change, as no mode is set yet.
    const bool modeChanged = m_mode && *m_mode != mode;
    m_mode = mode;
    child->setParent(this);
    child->setGeometry(rect());
    child->show();
    if (!modeChanged) {
        // The layout replaced may be the one whose gesture asked for the change: it goes after
        // the event.
        if (m_child) {
            m_child->hide();
            m_child->deleteLater();
        }
        m_child = child;
        // A child replaced in the middle of a fade takes over the share the old one had reached.
        applyFade();
        return;
    }
    // A change during a change: the one already leaving goes at once.
    delete m_leaving;
    m_leaving = m_child;
    m_child = child;
    m_child->raise();
    // Starts from 0 even when an earlier fade was still under way.
    m_fade->forward(0.0);
    applyFade();
}

void VideoLayoutSwitcher::applyFade()
{
    const double t = Curves::easeInOut.transform(m_fade->value());
    switcherOpacity(m_child, t);
    // The two shares add up to 1: with the new layout at 0.3 the old one is at 0.7.
    switcherOpacity(m_leaving, 1.0 - t);
}

void VideoLayoutSwitcher::finishFade()
{
    delete m_leaving;
    switcherOpacity(m_child, 1.0);
}

void VideoLayoutSwitcher::resizeEvent(QResizeEvent*)
{
    // The outgoing layout is resized as well, so it still fills the place while it fades.
    for (QWidget* layout : { m_child, m_leaving.data() }) {
        if (layout)
            layout->setGeometry(rect());
    }
}
