/*
 * Paints the coach's card, which shows the current tip, a listening or idle text, or an upgrade
 * offer, and can also show nothing. The inputs and a feature flag are stored, and face() derives
 * from them which form applies; texts, height, tap area and painting all ask it, so they agree.
 * Nothing laid out is cached: contentHeight and upgradeButtonRect repeat the measurements that
 * paintEvent draws with, and a change to the spacing in one must be made in the others.
 */
#include "app/features/call/coach/ai_assistant_overlay.h"

#include "app/config/feature_flags.h"
#include "app/core/navigation/navigator.h"
#include "app/features/call/coach/coach_style.h"
#include "app/features/call/views/call_tap_target.h"
#include "app/features/coins/subscription_paywall_screen.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The size of text laid out in style within width (no wrapping when width is negative).
QSizeF coachOverlayTextSize(const QString& text, const TextStyle& style, double width)
{
    TextPainter painter(text, style);
    painter.layout(width);
    return painter.size();
}

// Paints text with its left edge at x, centred on centreY when given, else from top.
void coachOverlayPaintText(QPainter& painter, const QString& text, const TextStyle& style, double width, double x,
    double top, std::optional<double> centreY = std::nullopt)
{
    TextPainter laidOut(text, style);
    laidOut.layout(width);
    const double y = centreY ? *centreY - laidOut.size().height() / 2 : top;
    laidOut.paint(painter, { x, y });
}

} // namespace

AIAssistantOverlay::Kind AIAssistantOverlay::kindOf(const QString& type)
{
    if (type == QLatin1String("icebreaker"))
        return { QStringLiteral("Icebreaker"), CoachIcon::auto_awesome };
    if (type == QLatin1String("suggestion"))
        return { QStringLiteral("Suggestion"), CoachIcon::lightbulb_outline };
    if (type == QLatin1String("emotional"))
        return { QStringLiteral("Connection"), CoachIcon::favorite };
    // A type that matches none of the above is shown as a plain tip, not rejected.
    return { QStringLiteral("Tip"), CoachIcon::chat_bubble_outline };
}

AIAssistantOverlay::AIAssistantOverlay(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_monetizationFullUi(FeatureFlags::isMonetizationFullUiEnabled())
    , m_upgradeTap(new CallTapTarget(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The wrapped text makes the height depend on the width, so layouts must be told to ask
    // heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A function, not a fixed rectangle, so the area follows the current face and width. On the
    // other faces it is empty, leaving nothing to tap.
    m_upgradeTap->area = [this] { return face() == Face::upgrade ? upgradeButtonRect() : QRectF(); };
    m_upgradeTap->onTap = [this] {
        // The owner's callback replaces the built-in way to the paywall; the two never both run.
        if (m_inputs.onUpgrade)
            m_inputs.onUpgrade();
        else
            openPaywall();
    };
}

AIAssistantOverlay::~AIAssistantOverlay() = default;

void AIAssistantOverlay::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    // The flag is read here and in the constructor only, so face() stays constant between two
    // updates, and with it the height and the painting.
    m_monetizationFullUi = FeatureFlags::isMonetizationFullUiEnabled();
    // Other text can wrap to another number of lines, so the layout has to ask for the height
    // again; a repaint alone would keep the old size.
    updateGeometry();
    update();
}

AIAssistantOverlay::Face AIAssistantOverlay::face() const
{
    // A Pro user gets the ordinary card even when the prompt is asked for. For others the prompt
    // becomes the offer with the flag on, and an empty overlay with it off.
    if (m_inputs.showUpgradePrompt && !m_inputs.isPro)
        return m_monetizationFullUi ? Face::upgrade : Face::nothing;
    return Face::card;
}

QString AIAssistantOverlay::shownLabel() const
{
    if (face() == Face::upgrade)
        return QString::fromUtf8(kUpgradeTitle);
    return kindOf(m_inputs.tip ? m_inputs.tip->type : QStringLiteral("tip")).label.toUpper();
}

QString AIAssistantOverlay::shownText() const
{
    if (face() == Face::upgrade)
        return QString::fromUtf8(kUpgradeText);
    if (m_inputs.tip)
        return m_inputs.tip->text;
    return QString::fromUtf8(m_inputs.isListening ? kListeningText : kIdleText);
}

std::optional<QString> AIAssistantOverlay::pillText() const
{
    // A negative count means no pill, while zero still shows "0 left". Pro users and the upgrade
    // offer have none.
    if (face() != Face::card || m_inputs.isPro || m_inputs.tipsRemaining < 0)
        return std::nullopt;
    return QStringLiteral("%1 left").arg(m_inputs.tipsRemaining);
}

QColor AIAssistantOverlay::pillColour() const
{
    const CoachStyle& style = CoachStyle::standard();
    // Two or more tips left use the plentiful colour; one or zero use the low one.
    return m_inputs.tipsRemaining > 1 ? style.pillPlenty : style.pillLow;
}

double AIAssistantOverlay::contentHeight(double width) const
{
    const CoachStyle& style = CoachStyle::standard();
    // The body wraps at the card's width less the padding on both sides, the same width paintEvent
    // uses; if they differed, the card would be too short or too tall for its text.
    const double inner = width - 2 * style.cardPadding;
    double height = style.iconBox + style.headerGap + coachOverlayTextSize(shownText(), style.body, inner).height();
    // The gap above the button is headerGap plus 4. upgradeButtonRect doesn't repeat this sum: it
    // measures up from the bottom padding, and the gap results.
    if (face() == Face::upgrade)
        height += style.headerGap + 4 + style.buttonHeight;
    return height + 2 * style.cardPadding;
}

double AIAssistantOverlay::cardWidth(int width)
{
    return width - 2.0 * CoachStyle::standard().cardShadowMargin;
}

int AIAssistantOverlay::heightForWidth(int width) const
{
    if (face() == Face::nothing)
        return 0;
    // Rounded up, because text heights may be fractional: 120.3 becomes 121, where 120 would cut
    // off the lower edge.
    return int(std::ceil(contentHeight(cardWidth(width)) + 2 * CoachStyle::standard().cardShadowMargin));
}

QSize AIAssistantOverlay::sizeHint() const
{
    // This width includes the shadow margins, so the card itself is narrower by twice
    // cardShadowMargin.
    const int width = CoachStyle::standard().cardMaxWidth;
    return { width, heightForWidth(width) };
}

QRectF AIAssistantOverlay::upgradeButtonRect() const
{
    const CoachStyle& style = CoachStyle::standard();
    // The result is in widget coordinates, shadow margin included, as the tap target needs it. The
    // button is as wide as its icon, gap, unwrapped label and padding, and it sits on the card's
    // bottom padding.
    const double width = cardWidth(this->width());
    const double labelWidth = coachOverlayTextSize(QString::fromUtf8(kUpgradeButton), style.buttonText, -1).width();
    const double buttonWidth = 2 * style.buttonPadding + style.buttonIconSize + style.buttonGap + labelWidth;
    const double bottom = contentHeight(width) - style.cardPadding;
    const double margin = style.cardShadowMargin;
    return { margin + style.cardPadding, margin + bottom - style.buttonHeight, buttonWidth,
        double(style.buttonHeight) };
}

void AIAssistantOverlay::paintEvent(QPaintEvent*)
{
    const Face shown = face();
    if (shown == Face::nothing)
        return;
    const CoachStyle& style = CoachStyle::standard();
    const double width = cardWidth(this->width());
    const QRectF card(0, 0, width, contentHeight(width));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card sits inside a margin that its shadow falls into.
    painter.translate(style.cardShadowMargin, style.cardShadowMargin);
    BoxShadow::paint(painter, card, style.cardRadius, style.cardShadow);
    painter.setBrush(style.cardFill);
    painter.setPen(QPen(style.cardBorder, style.cardBorderWidth));
    // A pen is centred on its path, so the outline is drawn half a pen width inside the card; a
    // border of 1 moves in by 0.5 and stays within the edge.
    const double inset = style.cardBorderWidth / 2;
    painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), style.cardRadius, style.cardRadius);

    // The header: the icon in its tinted box, the label, and the pill at the right end.
    const double pad = style.cardPadding;
    const QRectF iconBox(pad, pad, style.iconBox, style.iconBox);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.iconBoxFill);
    painter.drawRoundedRect(iconBox, style.iconBoxRadius, style.iconBoxRadius);
    const CoachIcon icon
        = shown == Face::upgrade ? CoachIcon::star : kindOf(m_inputs.tip ? m_inputs.tip->type : QString()).icon;
    const double iconInset = (style.iconBox - style.iconSize) / 2.0;
    CoachIcons::paint(painter, iconBox.adjusted(iconInset, iconInset, -iconInset, -iconInset), icon, style.accent);

    // The 0 for top is ignored, since a centre is given: the label is centred on the icon box
    // whatever its own height.
    coachOverlayPaintText(
        painter, shownLabel(), style.label, -1, iconBox.right() + style.labelGap, 0, iconBox.center().y());

    if (const std::optional<QString> pill = pillText()) {
        const QColor colour = pillColour();
        const TextStyle pillStyle = style.pillText.withColor(colour);
        // Measured with the same style it is painted in, so the pill fits its text and grows to
        // the left from the card's right padding.
        const double pillWidth = coachOverlayTextSize(*pill, pillStyle, -1).width() + 2 * style.pillPadding;
        const QRectF box(
            card.right() - pad - pillWidth, iconBox.center().y() - style.pillHeight / 2.0, pillWidth, style.pillHeight);
        // The fill is a fainter copy of the text's colour, so both change together when the count
        // runs low.
        QColor fill = colour;
        fill.setAlphaF(float(style.pillFillOpacity));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        coachOverlayPaintText(painter, *pill, pillStyle, -1, box.x() + style.pillPadding, 0, box.center().y());
    }

    coachOverlayPaintText(painter, shownText(), style.body, width - 2 * pad, pad, iconBox.bottom() + style.headerGap);

    if (shown == Face::upgrade) {
        // The painter has already been moved by the shadow margin, so the margin in the rectangle
        // is taken out again; otherwise the button would be drawn off its tap area by that amount.
        const QRectF button = upgradeButtonRect().translated(-style.cardShadowMargin, -style.cardShadowMargin);
        painter.setBrush(style.accent);
        painter.drawRoundedRect(button, button.height() / 2, button.height() / 2);
        const double iconTop = button.center().y() - style.buttonIconSize / 2.0;
        CoachIcons::paint(painter,
            QRectF(button.x() + style.buttonPadding, iconTop, style.buttonIconSize, style.buttonIconSize),
            CoachIcon::arrow_upward, style.buttonTextColour);
        coachOverlayPaintText(painter, QString::fromUtf8(kUpgradeButton), style.buttonText, -1,
            button.x() + style.buttonPadding + style.buttonIconSize + style.buttonGap, 0, button.center().y());
    }
}

void AIAssistantOverlay::openPaywall()
{
    Navigator* navigator = Navigator::of(this);
    // An overlay that is not inside a navigator has nowhere to push the paywall, and the tap then
    // does nothing.
    if (!navigator)
        return;
    navigator->push(new SubscriptionPaywallScreen, { QStringLiteral("SubscriptionPaywallScreen"), {} });
}
