/*
 * Draws one plan card by hand and works out the height that drawing needs. The row steps appear
 * twice, in heightForWidth for the layout and in paintEvent for the drawing, so the two have to
 * change together. Selection is held in two parts: m_selected flips at once and decides the
 * circle, while the animation value follows and blends scale, border and fill, asking for a
 * repaint at each change.
 */
#include "app/features/coins/paywall_tier_card.h"

#include "app/features/coins/paywall_style.h"
#include "app/models/subscription_benefits.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kTierCardPadding = 18;
constexpr int kCircle = 22;
constexpr int kLineGap = 6;
constexpr int kCheck = 16;
constexpr int kBadgeHeight = 20;

// Blends channel by channel, alpha included, so translucent fills change their strength too: alpha
// 0.2 and 0.4 at t 0.5 give 0.3.
QColor mixColours(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(lerp(a.redF(), b.redF(), t), lerp(a.greenF(), b.greenF(), t), lerp(a.blueF(), b.blueF(), t),
        lerp(a.alphaF(), b.alphaF(), t));
}

} // namespace

PaywallTierCard::PaywallTierCard(SubscriptionTier tier, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_tier(tier)
{
    // Made before the early return below, because setSelected drives it on the free card as well.
    // The card is its parent and deletes it.
    m_selection = new AnimationController(PaywallStyle::standard().selectMs, this);
    connect(m_selection, &AnimationController::valueChanged, this, [this] { update(); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Wrapped benefit lines make the height depend on the width; with this flag a layout asks
    // heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (tier == SubscriptionTier::none) {
        // A disabled button emits no clicked for mouse or keys, so the free plan can't be picked.
        setEnabled(false);
        return;
    }
    setCursor(Qt::PointingHandCursor);
    // An empty onTap is left unconnected, since calling an empty std::function throws. The owner
    // can connect to clicked itself, as the paywall page does.
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

void PaywallTierCard::setSelected(bool selected)
{
    // A repeated value leaves a running animation alone, so callers may pass the same selection
    // again.
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (selected)
        m_selection->forward();
    else
        m_selection->reverse();
}

QString PaywallTierCard::nameText() const
{
    return SubscriptionBenefits::forTier(m_tier).displayName().toUpper();
}

QString PaywallTierCard::priceText() const
{
    // These texts and the numbers in PaywallView::priceOf are kept separately, so a price change
    // has to be made in both.
    switch (m_tier) {
    case SubscriptionTier::basic:
        return QStringLiteral("$5.99");
    case SubscriptionTier::pro:
        return QStringLiteral("$19.99");
    case SubscriptionTier::none:
        break;
    }
    return QStringLiteral("$0");
}

QStringList PaywallTierCard::lines() const
{
    // The free plan's lines are written out here. Measuring and painting both call this method, so
    // they wrap the same text.
    if (m_tier == SubscriptionTier::none) {
        return { QStringLiteral("2-minute intro rounds"), QStringLiteral("Fun connection games"),
            QStringLiteral("Basic AI support"), QStringLiteral("Buy extensions with coins after free coins are used") };
    }
    return SubscriptionBenefits::forTier(m_tier).benefitsList();
}

QSize PaywallTierCard::sizeHint() const
{
    return QSize(340, heightForWidth(340));
}

int PaywallTierCard::heightForWidth(int width) const
{
    const PaywallStyle& style = PaywallStyle::standard();
    const QFontMetrics metrics(style.benefit.font());
    int height = kTierCardPadding + QFontMetrics(style.tierName.font()).height() + 4
        + QFontMetrics(style.price.font()).height() + 8;
    // Room beside the check mark: at width 340 this is 340 - 36 - 16 - 8 = 280.
    const int textWidth = width - 2 * kTierCardPadding - kCheck - 8;
    // Each line adds its wrapped height plus 6, the last one too, so with the padding 24 pixels
    // lie below the final line.
    for (const QString& line : lines())
        height += metrics.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, line).height() + kLineGap;
    return height + kTierCardPadding;
}

void PaywallTierCard::paintEvent(QPaintEvent*)
{
    const PaywallStyle& style = PaywallStyle::standard();
    // The free card keeps the unselected look even if setSelected(true) is called on it.
    const double t = m_tier == SubscriptionTier::none ? 0.0 : m_selection->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = lerp(style.unselectedScale, 1.0, t);
    const QPointF centre = QRectF(rect()).center();
    // Moves the origin to the centre before scaling and back after, so the card shrinks evenly on
    // all sides. Only the drawing shrinks; the widget's rectangle keeps its size.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    // A pen is centred on its path, so the rectangle is inset by half the border, 1 pixel at width
    // 2. Otherwise the outer half would be cut off at the widget's edge.
    const double border = lerp(1.0, 2.0, t);
    painter.setPen(QPen(mixColours(style.cardBorder, style.selectedBorder, t), border));
    painter.setBrush(mixColours(style.cardFill, style.selectedFill, t));
    painter.drawRoundedRect(
        QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), style.cardRadius, style.cardRadius);

    double x = kTierCardPadding;
    double y = kTierCardPadding;
    const QFontMetrics nameMetrics(style.tierName.font());
    if (m_tier != SubscriptionTier::none) {
        // The selection circle, filled with a check mark when selected.
        const QRectF circle(x, y + (nameMetrics.height() - kCircle) / 2.0, kCircle, kCircle);
        painter.setPen(QPen(style.foreground, 2));
        // Follows m_selected and not t, so the circle flips at once while the card around it is
        // still blending.
        painter.setBrush(m_selected ? style.foreground : Qt::transparent);
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        if (m_selected)
            MaterialIcons::paint(painter, circle.adjusted(4, 4, -4, -4), MaterialIcon::check, style.page);
        x += kCircle + 10;
    }
    painter.setFont(style.tierName.font());
    painter.setPen(style.tierName.color);
    const QString name = nameText();
    // Drawing at a point takes the baseline, hence the ascent added to the row's top.
    painter.drawText(QPointF(x, y + nameMetrics.ascent()), name);
    x += nameMetrics.horizontalAdvance(name) + 10;

    // Basic gets an empty text and so no badge.
    const QString badge = m_tier == SubscriptionTier::none ? QStringLiteral("CURRENT")
        : m_tier == SubscriptionTier::pro                  ? QStringLiteral("BEST VALUE")
                                                           : QString();
    if (!badge.isEmpty()) {
        const QFontMetrics badgeMetrics(style.badge.font());
        // Centred on the name row: a name 24 high puts the box 2 below y. The 16 added to the text
        // leaves 8 on each side.
        const QRectF box(x, y + (nameMetrics.height() - kBadgeHeight) / 2.0, badgeMetrics.horizontalAdvance(badge) + 16,
            kBadgeHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.badgeFill);
        painter.drawRoundedRect(box, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
        painter.setFont(style.badge.font());
        painter.setPen(style.badge.color);
        painter.drawText(box, Qt::AlignCenter, badge);
    }
    y += nameMetrics.height() + 4;

    const QFontMetrics priceMetrics(style.price.font());
    painter.setFont(style.price.font());
    painter.setPen(style.price.color);
    const QString price = priceText();
    painter.drawText(QPointF(kTierCardPadding, y + priceMetrics.ascent()), price);
    if (m_tier != SubscriptionTier::none) {
        painter.setFont(style.perMonth.font());
        painter.setPen(style.perMonth.color);
        painter.drawText(
            QPointF(kTierCardPadding + priceMetrics.horizontalAdvance(price) + 4, y + priceMetrics.ascent()),
            QStringLiteral("/month"));
    }
    y += priceMetrics.height() + 8;

    const QFontMetrics lineMetrics(style.benefit.font());
    // Has to equal the text width in heightForWidth, or lines would wrap differently from the
    // height the layout gave.
    const int textWidth = width() - 2 * kTierCardPadding - kCheck - 8;
    painter.setFont(style.benefit.font());
    for (const QString& line : lines()) {
        MaterialIcons::paint(
            painter, QRectF(kTierCardPadding, y + 1, kCheck, kCheck), MaterialIcon::check, style.foreground);
        const QRect box = lineMetrics.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, line);
        painter.setPen(style.benefit.color);
        painter.drawText(QRectF(kTierCardPadding + kCheck + 8, y, textWidth, box.height()), Qt::TextWordWrap, line);
        y += box.height() + kLineGap;
    }
}
