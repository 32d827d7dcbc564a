/*
 * Paints a heart and an end-call circle on a glass column and lays two invisible child widgets
 * over them to take the presses. heartRect and endRect are the one source of geometry: the
 * constructor places the children by them and paintEvent draws by them, so what is seen and what
 * is pressed stay together. Whether the call was extended is fixed at construction and decides
 * just the heart's icon.
 */
#include "app/features/call/views/standalone_reaction_button.h"

#include "app/features/call/views/call_icons.h"
#include "app/features/call/views/call_tap_target.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/glass_container.h"
#include "app/features/call/views/glass_tokens.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/brand_colors.h"

#include <QPainter>

namespace {

// Two circles of 56 with 4 between them, inside a 4-pixel glass margin.
constexpr int kReactionColumnWidth = 64;
// 4 + 56 + 4 + 56 + 4 = 124 down, and 4 + 56 + 4 = 64 across. The rects below take their numbers
// from the style, so the two have to change together.
constexpr int kReactionColumnHeight = 124;

} // namespace

StandaloneReactionButton::StandaloneReactionButton(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_wasExtended(inputs.wasExtended)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kReactionColumnWidth, kReactionColumnHeight);
    auto* heart = new QWidget(this);
    heart->setGeometry(heartRect().toRect());
    auto* heartTap = new CallTapTarget(heart);
    // The haptic plays first, and also when no onExtend was given. The callback is captured by
    // value because inputs ends with the constructor.
    heartTap->onTap = [onExtend = inputs.onExtend] {
        HapticFeedback::lightImpact();
        if (onExtend)
            onExtend();
    };
    auto* end = new QWidget(this);
    end->setGeometry(endRect().toRect());
    auto* endTap = new CallTapTarget(end);
    endTap->onTap = inputs.onEnd;
    endTap->onLongPress = inputs.onEndLongPress;
}

QRectF StandaloneReactionButton::heartRect() const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    return QRectF(style.clusterPadding, style.clusterPadding, style.buttonSize, style.buttonSize);
}

QRectF StandaloneReactionButton::endRect() const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    // With the sizes above the end circle starts at 4 + 56 + 4 = 64 and ends at 120, which leaves
    // the bottom margin of 4.
    return heartRect().translated(0, style.buttonSize + style.clusterGap);
}

void StandaloneReactionButton::paintEvent(QPaintEvent*)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassContainer::paintGlass(painter, rect(), style.clusterRadius, GlassTokens::fillColor(), {});
    const QColor accent = argb(BrandColors::magenta);
    const double icon = style.buttonIconSize;
    const auto iconIn = [icon](const QRectF& circle) {
        return QRectF(circle.center().x() - icon / 2.0, circle.center().y() - icon / 2.0, icon, icon);
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.buttonFill);
    painter.drawEllipse(heartRect());
    CallIcons::paint(
        painter, iconIn(heartRect()), m_wasExtended ? CallIcon::favorite : CallIcon::favorite_border, accent);
    painter.setBrush(accent);
    painter.drawEllipse(endRect());
    CallIcons::paint(painter, iconIn(endRect()), CallIcon::close, style.onColour);
}
