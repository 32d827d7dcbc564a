/*
 * Shows the two participants as two halves, side by side or stacked depending on the width. The
 * constructor builds the halves once and, when it replaces a layout with the opposite order,
 * starts a fade in each. Geometry is set only on resize, which also remembers the arrangement so
 * that a change of it can be faded. The order of the halves is fixed for the life of the layout; a
 * double-click only calls back.
 */
#include "app/features/call/views/split_view_layout.h"

#include "app/features/call/views/call_clip_frame.h"
#include "app/features/call/views/call_cross_fade.h"
#include "app/features/call/views/call_tap_target.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/video_tile.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QPainter>

#include <utility>

SplitViewLayout::SplitViewLayout(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    const auto [first, second] = indices(m_inputs.isViewSwapped);
    m_first = buildHalf(first);
    m_second = buildHalf(second);
    const SplitViewLayout* previous = std::exchange(m_inputs.previous, nullptr);
    // The halves keep their places and only the people trade them, so each new half fades from the
    // old half in the same position.
    if (previous && previous->m_inputs.isViewSwapped != m_inputs.isViewSwapped) {
        const CallViewsStyle& style = CallViewsStyle::standard();
        for (const auto& [before, after] :
            { std::pair(previous->m_first, m_first), std::pair(previous->m_second, m_second) })
            new CallCrossFade(
                before->grab(), { .durationMs = style.tileFadeMs, .backdrop = style.layoutBackdrop }, after);
    }
}

CallClipFrame* SplitViewLayout::buildHalf(int index)
{
    const QVariantMap participant = m_inputs.config.participants.value(index);
    auto* half = new CallClipFrame(new VideoTile(participant, true, m_inputs.config),
        { .radius = double(CallViewsStyle::standard().tileRadius) }, this);
    // The tile's views take no clicks of their own: they reach the half.
    auto* tap = new CallTapTarget(half);
    tap->showsHand = false;
    tap->onDoubleTap = [this] {
        HapticFeedback::mediumImpact();
        if (m_inputs.onSwapViews)
            m_inputs.onSwapViews();
    };
    // The index is the participant's, not the half's position: in a swapped layout the first half
    // reports 1.
    tap->onLongPress = [this, index] {
        if (m_inputs.onTileLongPress)
            m_inputs.onTileLongPress(index);
    };
    return half;
}

SplitViewLayout::Halves SplitViewLayout::halves(const QSizeF& area)
{
    // The limit itself counts as wide: 600 gives side by side, 599 gives stacked.
    return arranged(area, area.width() >= kSideBySideWidth);
}

// Each half gives up kHalfGap at the middle. An area 800 wide, side by side, puts the first half
// at 0 to 396 and the second at 404 to 800, leaving a gap of 8; stacked halves split the height
// the same way.
SplitViewLayout::Halves SplitViewLayout::arranged(const QSizeF& area, bool sideBySide)
{
    Halves halves;
    halves.sideBySide = sideBySide;
    if (halves.sideBySide) {
        const double half = area.width() / 2;
        halves.first = QRectF(0, 0, half - kHalfGap, area.height());
        halves.second = QRectF(half + kHalfGap, 0, area.width() - half - kHalfGap, area.height());
    } else {
        const double half = area.height() / 2;
        halves.first = QRectF(0, 0, area.width(), half - kHalfGap);
        halves.second = QRectF(0, half + kHalfGap, area.width(), area.height() - half - kHalfGap);
    }
    return halves;
}

void SplitViewLayout::placeHalves(const Halves& layout)
{
    m_first->setGeometry(layout.first.toRect());
    m_second->setGeometry(layout.second.toRect());
}

void SplitViewLayout::resizeEvent(QResizeEvent*)
{
    const QSizeF area(size());
    const Halves layout = halves(area);
    // m_sideBySide is empty until the first resize, so the first placement never fades; neither
    // does a change while the layout is hidden.
    if (m_sideBySide && *m_sideBySide != layout.sideBySide && isVisible()) {
        // The old arrangement, at the new size, is what fades out.
        placeHalves(arranged(area, *m_sideBySide));
        // The picture must be taken between the two placements: earlier it would have the halves
        // at their old size, later it would already show the new arrangement.
        const QPixmap before = grab();
        placeHalves(layout);
        const CallViewsStyle& style = CallViewsStyle::standard();
        new CallCrossFade(before,
            { .durationMs = style.arrangementFadeMs,
                .in = Curve::linear(),
                .out = Curve::linear(),
                .backdrop = style.layoutBackdrop },
            this);
    } else {
        placeHalves(layout);
    }
    // Recorded even without a fade, so the next resize compares with the arrangement now in place.
    m_sideBySide = layout.sideBySide;
}

void SplitViewLayout::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // This is what shows in the gap between the halves.
    painter.fillRect(rect(), CallViewsStyle::standard().layoutBackdrop);
}
