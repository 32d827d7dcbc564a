/*
 * Lays clickable areas over the parent for the top corners the floating window is not in.
 * targets() does the geometry, build() makes one CornerTarget for each result, and each of those
 * asks targets() again when the parent resizes. A click gives a light haptic and passes the corner
 * to the callback. The areas take clicks whether or not they are highlighted; the highlight
 * animation decides only what is painted.
 */
#include "app/features/call/views/corner_touch_targets.h"

#include "app/features/call/views/call_tap_target.h"
#include "app/features/call/views/call_views_style.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

// The anchor's own width: the floating window's place at the top right.
constexpr double kCornerAnchorWidth = 120.0;
constexpr double kCornerAnchorInset = 8.0;
// How far a target starts to the left of and above its anchor.
constexpr double kCornerTargetReach = 40.0;
constexpr qint64 kCornerHighlightMs = 350;

// One clickable area, a child of the widget it covers and so deleted with it.
class CornerTarget : public QWidget {
public:
    CornerTarget(
        PiPCorner corner, bool highlighted, double topInset, std::function<void(PiPCorner)> onTap, QWidget* parent)
        : QWidget(parent)
        , m_corner(corner)
        , m_topInset(topInset)
        , m_highlight(new AnimationController(kCornerHighlightMs, this))
    {
        setObjectName(QStringLiteral("cornerTarget"));
        setAttribute(Qt::WA_TranslucentBackground);
        auto* tap = new CallTapTarget(this);
        tap->onTap = [corner, onTap = std::move(onTap)] {
            HapticFeedback::lightImpact();
            if (onTap)
                onTap(corner);
        };
        // QWidget::update has several overloads; this picks the one without arguments.
        connect(m_highlight, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
        if (highlighted)
            m_highlight->forward();
        // A child gets no event when its parent resizes, so it watches the parent.
        parent->installEventFilter(this);
        place();
        raise();
    }

    bool isHighlighted() const { return m_highlight->status() != AnimationController::Status::dismissed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        const double t = Curves::easeOutCubic.transform(m_highlight->value());
        // An area that is not highlighted paints nothing.
        if (t <= 0)
            return;
        const CallViewsStyle& style = CallViewsStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(t);
        // Shrinks as it fades in: at full strength a 200 by 240 area draws a frame of 190 by 228
        // around the same centre.
        const double scale = lerp(1.0, 0.95, t);
        const QRectF box(rect());
        const QSizeF size = box.size() * scale;
        const QRectF frame(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
        // A soft glow: a few widening rings fading out.
        for (int ring = 3; ring >= 1; --ring) {
            // The widest ring comes first: widths 9, 6 and 3 with a quarter, a third and half of
            // the glow's alpha, so the overlap is strongest near the frame.
            QColor glow = style.targetGlow;
            glow.setAlphaF(glow.alphaF() / (ring + 1));
            painter.setPen(QPen(glow, ring * 3.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frame.adjusted(2, 2, -2, -2), style.targetRadius, style.targetRadius);
        }
        // A pen is centred on its path, so half its width, 1.25, is added to the inset of 4 to
        // keep the whole border inside that margin.
        const double half = style.targetBorderWidth / 2;
        painter.setPen(QPen(style.targetBorder, style.targetBorderWidth));
        painter.setBrush(style.targetFill);
        painter.drawRoundedRect(
            frame.adjusted(half + 4, half + 4, -half - 4, -half - 4), style.targetRadius, style.targetRadius);
    }

private:
    void place()
    {
        // bottomRight has no anchor in targets(), so passing it as the current corner leaves
        // nothing out and this area always finds its own entry.
        for (const CornerTouchTargets::Target& target :
            CornerTouchTargets::targets(QSizeF(parentWidget()->size()), PiPCorner::bottomRight, m_topInset)) {
            if (target.corner == m_corner)
                setGeometry(target.rect.toRect());
        }
    }

    PiPCorner m_corner;
    double m_topInset;
    AnimationController* m_highlight;
};

} // namespace

QList<CornerTouchTargets::Target> CornerTouchTargets::targets(const QSizeF& screen, PiPCorner current, double topInset)
{
    const double w = screen.width();
    const double h = screen.height();
    const QList<std::pair<PiPCorner, QPointF>> anchors {
        { PiPCorner::topLeft, QPointF(kCornerAnchorInset, topInset + kCornerAnchorInset) },
        { PiPCorner::topRight, QPointF(w - kCornerAnchorWidth - kCornerAnchorInset, topInset + kCornerAnchorInset) },
    };
    QList<Target> targets;
    // On a screen 390 wide the right anchor is at 262 and its target would start at 222, but the
    // limit of 190 puts it flush with the right edge. The left one would start at -32 and goes to
    // 0. A topInset of 47 gives a top of 15.
    for (const auto& [corner, anchor] : anchors) {
        if (corner == current)
            continue;
        // A screen too small for a target puts it at 0 on that axis.
        const double left = std::clamp(anchor.x() - kCornerTargetReach, 0.0, std::max(0.0, w - kWidth));
        const double top = std::clamp(anchor.y() - kCornerTargetReach, 0.0, std::max(0.0, h - kHeight));
        targets << Target { corner, QRectF(left, top, kWidth, kHeight) };
    }
    return targets;
}

QList<QWidget*> CornerTouchTargets::build(QWidget* parent, PiPCorner current,
    std::function<void(PiPCorner)> onCornerTap, std::optional<PiPCorner> highlightedCorner, double topInset)
{
    QList<QWidget*> widgets;
    // An empty highlightedCorner equals no corner, so nothing is highlighted. On a parent that is
    // already visible, the new children stay hidden until show() is called on them.
    for (const Target& target : targets(QSizeF(parent->size()), current, topInset))
        widgets << new CornerTarget(target.corner, highlightedCorner == target.corner, topInset, onCornerTap, parent);
    return widgets;
}
