#include "app/features/call/views/split_view_layout.h"

#include "app/features/call/views/call_clip_frame.h"
#include "app/features/call/views/call_tap_target.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/video_tile.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QPainter>

SplitViewLayout::SplitViewLayout(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    const auto [first, second] = indices(m_inputs.isViewSwapped);
    m_first = buildHalf(first);
    m_second = buildHalf(second);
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
    tap->onLongPress = [this, index] {
        if (m_inputs.onTileLongPress)
            m_inputs.onTileLongPress(index);
    };
    return half;
}

SplitViewLayout::Halves SplitViewLayout::halves(const QSizeF& area)
{
    Halves halves;
    halves.sideBySide = area.width() >= kSideBySideWidth;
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

void SplitViewLayout::resizeEvent(QResizeEvent*)
{
    const Halves layout = halves(QSizeF(size()));
    m_first->setGeometry(layout.first.toRect());
    m_second->setGeometry(layout.second.toRect());
}

void SplitViewLayout::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), CallViewsStyle::standard().layoutBackdrop);
}
