/*
 * Builds the call view in which one participant fills the widget and the other floats above as a
 * small window or a folded button. The constructor assembles everything once from its inputs: the
 * large tile, the floating part, the corner targets and, if a layout is being replaced, the fades
 * from it. After that only the corner and the highlight can change, through setCorners; swapping,
 * folding and unfolding are merely reported through the callbacks.
 */
#include "app/features/call/views/pip_layout.h"

#include "app/features/call/views/call_clip_frame.h"
#include "app/features/call/views/call_cross_fade.h"
#include "app/features/call/views/call_tap_target.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/corner_touch_targets.h"
#include "app/features/call/views/draggable_pip_widget.h"
#include "app/features/call/views/minimized_pip.h"
#include "app/features/call/views/video_tile.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <utility>

PiPLayout::PiPLayout(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    const auto [mainIndex, pipIndex] = indices(m_inputs.isViewSwapped);
    const QList<QVariantMap>& people = m_inputs.config.participants;

    // value() gives an empty map for an index past the end, so a call with fewer than two
    // participants still builds its tiles.
    m_mainTile = new VideoTile(people.value(mainIndex), true, m_inputs.config);
    m_main = new CallClipFrame(m_mainTile, {}, this);
    auto* gestures = new CallTapTarget(m_main);
    gestures->showsHand = false;
    gestures->onDoubleTap = [this] {
        HapticFeedback::mediumImpact();
        if (m_inputs.onSwapViews)
            m_inputs.onSwapViews();
    };
    gestures->onLongPress = [this] {
        HapticFeedback::mediumImpact();
        if (m_inputs.onShowSplit)
            m_inputs.onShowSplit();
    };

    // Only one of m_minimized and m_pip is ever set, which floating() relies on; m_pipTile stays
    // null while the window is folded.
    if (m_inputs.isPiPMinimized) {
        m_minimized = new MinimizedPiP(m_inputs.pipCorner, m_inputs.onRestorePiP, this);
    } else {
        m_pipTile = new VideoTile(people.value(pipIndex), false, m_inputs.config);
        m_pip = new DraggablePiPWidget(m_pipTile,
            { .width = kPiPWidth,
                .height = kPiPHeight,
                .onTap = m_inputs.onMinimizePiP,
                .controller = m_inputs.pipController,
                .onCornerChanged = m_inputs.onCornerChanged },
            this);
    }
    m_targets = CornerTouchTargets::build(this, m_inputs.pipCorner, m_inputs.onCornerTap, m_inputs.highlightedCorner);
    // Comes last because the fades need the new tiles in place. The exchange clears the stored
    // pointer, so nothing can follow it once the previous layout is gone.
    if (const PiPLayout* previous = std::exchange(m_inputs.previous, nullptr))
        crossFadeFrom(*previous);
}

QWidget* PiPLayout::floating() const
{
    return m_pip ? static_cast<QWidget*>(m_pip) : static_cast<QWidget*>(m_minimized);
}

// Takes pictures of the previous layout's widgets, so that layout must still be alive. The large
// tile fades only on a swap. The floating part fades as a whole when it folds or unfolds,
// otherwise only its tile does, on a swap; a swap while folded leaves the button alone.
void PiPLayout::crossFadeFrom(const PiPLayout& previous)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    const bool swapped = previous.m_inputs.isViewSwapped != m_inputs.isViewSwapped;
    const CallCrossFade::Motion tile { .durationMs = style.tileFadeMs };
    if (swapped) {
        new CallCrossFade(
            previous.m_main->grab(), { .durationMs = style.tileFadeMs, .backdrop = style.layoutBackdrop }, m_main);
    }
    if (previous.m_inputs.isPiPMinimized != m_inputs.isPiPMinimized) {
        QWidget* before = previous.floating();
        const Qt::Corner corner = m_inputs.pipCorner == PiPCorner::topRight ? Qt::TopRightCorner : Qt::TopLeftCorner;
        new CallCrossFade(
            before->grab(), before->geometry(), { .durationMs = style.floatingFadeMs }, this, floating(), corner);
    } else if (swapped && m_pip && previous.m_pipTile) {
        new CallCrossFade(previous.m_pipTile->grab(), tile, m_pip, m_pipTile);
    }
}

void PiPLayout::setCorners(PiPCorner pipCorner, std::optional<PiPCorner> highlightedCorner)
{
    if (pipCorner == m_inputs.pipCorner && highlightedCorner == m_inputs.highlightedCorner)
        return;
    m_inputs.pipCorner = pipCorner;
    m_inputs.highlightedCorner = highlightedCorner;
    // A target may be the one being clicked: it goes after the click.
    for (QWidget* target : std::exchange(m_targets, {})) {
        // deleteLater waits for the event loop, so without hiding, the old targets would stay on
        // screen with the new ones.
        target->hide();
        target->deleteLater();
    }
    m_targets = CornerTouchTargets::build(this, pipCorner, m_inputs.onCornerTap, highlightedCorner);
    // Children added to a parent that is already visible stay hidden until shown; those made in
    // the constructor appear with the layout.
    for (QWidget* target : m_targets)
        target->show();
}

void PiPLayout::resizeEvent(QResizeEvent*)
{
    m_main->setGeometry(rect());
    // Keeps the large video beneath its siblings, or it would cover the floating part.
    m_main->lower();
}
