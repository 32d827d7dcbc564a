/*
 * Builds the paywall page once in the constructor and afterwards shows, hides and refills it from
 * a PaywallState. Data comes in through setState, which stores the state, picks the plan cards or
 * the current plan, and turns the spinners on or off. Taps go out through the callbacks in Actions
 * and do not change the state here, so the caller has to answer them with a new setState. Only the
 * current-plan part is torn down and built again, when its data changes. Backdrop, page, spinner
 * and covering layer are stacked children that resizeEvent places by hand.
 */
#include "app/features/coins/paywall_view.h"

#include "app/core/design/styled_text.h"
#include "app/features/coins/get_coins_widgets.h"
#include "app/features/coins/paywall_style.h"
#include "app/features/coins/paywall_tier_card.h"
#include "app/models/subscription_benefits.h"
#include "app/utils/iso_date_time.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/cyberpunk_background.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kPaywallBottomPadding = 16;
constexpr int kCardSpacing = 12;
constexpr double kCloseGlyph = 22.0;
constexpr int kPlanIcon = 56;

FilledButton::Style paywallButtonStyle()
{
    const PaywallStyle& style = PaywallStyle::standard();
    FilledButton::Style button;
    button.fill = style.buttonFill;
    // The disabled colours equal the enabled ones, so the button does not change its look when it
    // is disabled.
    button.disabledFill = style.buttonFill;
    button.foreground = style.buttonText;
    button.disabledForeground = style.buttonText;
    button.loaderColor = style.buttonText;
    button.height = style.buttonHeight;
    button.radius = style.buttonRadius;
    button.label = style.button;
    button.fullWidth = true;
    return button;
}

StyledText* paywallText(const QString& text, const TextStyle& style, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new StyledText(text, style, parent);
    // With wrapping on, a long text grows downwards instead of forcing the page wider.
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

// A painted box: a rounded fill with an optional border.
class PaywallBox final : public QWidget {
public:
    PaywallBox(QColor fill, QColor border, int radius, QWidget* parent)
        : QWidget(parent)
        , m_fill(std::move(fill))
        , m_border(std::move(border))
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A fully transparent border means no outline at all; the covering layer relies on this.
        painter.setPen(m_border.alpha() ? QPen(m_border, 1) : Qt::NoPen);
        painter.setBrush(m_fill);
        // The half-pixel inset puts the centred 1 pixel line on whole pixels, which keeps it sharp
        // and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    QColor m_fill;
    QColor m_border;
    int m_radius;
};

// A rounded badge with white text: "ACTIVE".
class PaywallPill final : public QWidget {
public:
    PaywallPill(QString text, QColor fill, QWidget* parent)
        : QWidget(parent)
        , m_text(std::move(text))
        , m_fill(std::move(fill))
    {
        // Measured once, with the font that paintEvent uses: the text plus 10 pixels on each side.
        // The text is not changed afterwards, so the size can stay fixed.
        const QFontMetrics metrics(PaywallStyle::standard().badge.font());
        setFixedSize(metrics.horizontalAdvance(m_text) + 20, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const PaywallStyle& style = PaywallStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        // Half the height as radius gives fully round ends: 22 high makes 11.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setFont(style.badge.font());
        painter.setPen(style.foreground);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QColor m_fill;
};

QAbstractButton* outlinedButton(const QString& label, std::function<void()> onTap, QWidget* parent)
{
    const PaywallStyle& style = PaywallStyle::standard();
    auto* button = new QPushButton(label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(style.button.font());
    button->setFixedHeight(style.buttonHeight);
    // Each arg fills the lowest numbered marker wherever it occurs: the foreground goes to both %1
    // places, then the radius to %2 and the hover fill to %3. The order of the calls therefore
    // matters.
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 2px solid %1; "
                                         "border-radius: %2px; } QPushButton:hover { background: %3; }")
                              .arg(cssColor(style.foreground))
                              .arg(style.buttonRadius)
                              .arg(cssColor(style.cardFill)));
    // onTap is called without a test, so it has to hold a function. It is moved into the
    // connection, which ends with the button.
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] { onTap(); });
    return button;
}

QString priceWithCents(SubscriptionTier tier)
{
    // Two decimals are forced: 5.99 gives "$5.99/month", and a price of 6 would give
    // "$6.00/month".
    return QStringLiteral("$%1/month").arg(QString::number(PaywallView::priceOf(tier), 'f', 2));
}

} // namespace

PaywallView::PaywallView(Actions actions, std::optional<QString> contextMessage, QWidget* parent)
    : QWidget(parent)
    , m_contextMessage(std::move(contextMessage))
{
    const PaywallStyle& style = PaywallStyle::standard();
    setObjectName(QStringLiteral("paywallView"));
    // Made first so that it lies below its siblings, as child widgets stack in the order they are
    // created.
    m_backdrop = new CyberpunkBackground(style.page, style.backdropAccent, style.backdropIntensity, this);

    m_page = new QWidget(this);
    auto* page = new QVBoxLayout(m_page);
    page->setContentsMargins(style.sidePadding, 8, style.sidePadding, kPaywallBottomPadding);
    page->setSpacing(0);

    auto* header = new QWidget(m_page);
    header->setFixedHeight(style.headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    m_close = new RoundIconButton(
        MaterialIcon::close, kCloseGlyph, style.closeButton, style.foreground, actions.onClose, header);
    m_close->setObjectName(QStringLiteral("paywallClose"));
    headerRow->addWidget(m_close);
    // Empty for now; setState at the end of the constructor writes the title.
    m_title = paywallText(QString(), style.title, Qt::AlignCenter, header);
    headerRow->addWidget(m_title, 1);
    // An empty square as wide as the close button, so that the title is centred on the page and
    // not on the space beside the button.
    auto* balance = new QWidget(header);
    balance->setFixedSize(style.closeButton, style.closeButton);
    headerRow->addWidget(balance);
    page->addWidget(header);
    // The text is fixed here for the view's life; setState only decides whether it shows.
    m_context = paywallText(m_contextMessage.value_or(QString()), style.context, Qt::AlignCenter, m_page);
    page->addWidget(m_context);
    page->addSpacing(12);

    m_scroll = new QScrollArea(m_page);
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 4, 0, 12);
    // Has to run before buildPlansActions, which connects the cards that this call puts into
    // m_cards.
    m_plansContent = buildPlansContent();
    m_currentContent = new QWidget;
    m_currentLayout = new QVBoxLayout(m_currentContent);
    m_currentLayout->setContentsMargins(0, 0, 0, 0);
    m_currentLayout->setSpacing(kCardSpacing);
    contentColumn->addWidget(m_plansContent);
    contentColumn->addWidget(m_currentContent);
    // Takes up spare height, so short content stays at the top of the scroll area.
    contentColumn->addStretch(1);
    setClearScrollContent(m_scroll, content);
    // The stretch factor gives the scroll area the height left over, so the actions stay below it
    // and do not scroll away.
    page->addWidget(m_scroll, 1);
    page->addSpacing(12);

    m_plansActions = buildPlansActions(actions);
    page->addWidget(m_plansActions);
    m_manageActions = buildManageActions(actions);
    page->addWidget(m_manageActions);

    // A child of the view and not of the page, because setState hides the page while this spinner
    // shows.
    m_loading = new CircularProgressIndicator(style.foreground, 4.0, 36.0, this);
    // Created last, so it lies over the page and the other spinner. It carries a spinner of its
    // own, which shows and hides with it.
    m_overlay = new PaywallBox(style.overlay, Qt::transparent, 0, this);
    auto* overlaySpinner = new CircularProgressIndicator(style.foreground, 4.0, 36.0, m_overlay);
    auto* overlayLayout = new QVBoxLayout(m_overlay);
    overlayLayout->addWidget(overlaySpinner, 0, Qt::AlignCenter);
    // Comes last because setState touches the widgets made above. The default state is loading, so
    // the view opens with the lone spinner.
    setState(m_state);
}

QWidget* PaywallView::buildPlansContent()
{
    const PaywallStyle& style = PaywallStyle::standard();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kCardSpacing);
    for (SubscriptionTier tier : { SubscriptionTier::none, SubscriptionTier::basic, SubscriptionTier::pro }) {
        // No tap callback is given, so the card leaves clicked unconnected and buildPlansActions
        // hooks it up.
        auto* card = new PaywallTierCard(tier, {}, content);
        m_cards.append(card);
        column->addWidget(card);
    }
    // Sits under the cards within the plans content, so it is hidden together with them when there
    // is a current plan.
    m_errorBox = new PaywallBox(style.errorFill, style.errorBorder, 12, content);
    auto* errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(14, 12, 14, 12);
    errorRow->setSpacing(10);
    errorRow->addWidget(
        new MaterialIconView(MaterialIcon::error_outline, 20, style.foreground, m_errorBox), 0, Qt::AlignTop);
    m_error = paywallText(QString(), style.errorText, Qt::AlignLeft | Qt::AlignVCenter, m_errorBox);
    errorRow->addWidget(m_error, 1);
    column->addWidget(m_errorBox);
    return content;
}

QWidget* PaywallView::buildPlansActions(const Actions& actions)
{
    const PaywallStyle& style = PaywallStyle::standard();
    // The cards' taps go to the caller.
    for (PaywallTierCard* card : m_cards) {
        if (card->tier() != SubscriptionTier::none) {
            const SubscriptionTier tier = card->tier();
            // The lambda keeps its own copy of the callback and the tier, as actions lives only as
            // long as the constructor runs. The callback is called without a test and has to be
            // set.
            connect(card, &QAbstractButton::clicked, this, [onSelect = actions.onSelectTier, tier] { onSelect(tier); });
        }
    }
    auto* group = new QWidget(m_page);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_subscribeGroup = new QWidget(group);
    auto* subscribe = new QVBoxLayout(m_subscribeGroup);
    subscribe->setContentsMargins(0, 0, 0, 0);
    subscribe->setSpacing(6);
    // Has no label yet; setState writes it with the selected tier's name.
    m_subscribe = new FilledButton(QString(), actions.onSubscribe, paywallButtonStyle(), m_subscribeGroup);
    subscribe->addWidget(m_subscribe);
    auto* links = new QWidget(m_subscribeGroup);
    auto* linkRow = new QHBoxLayout(links);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->addStretch(1);
    linkRow->addWidget(new CoinsTextLink(QStringLiteral("Terms"), style.link, false, actions.onTerms, links));
    linkRow->addWidget(paywallText(QStringLiteral(" | "), style.link, Qt::AlignCenter, links));
    linkRow->addWidget(new CoinsTextLink(QStringLiteral("Privacy"), style.link, false, actions.onTerms, links));
    linkRow->addStretch(1);
    subscribe->addWidget(links);
    column->addWidget(m_subscribeGroup);

    // Takes the place of the subscribe group while awaitingCheckoutConfirmation is set; setState
    // shows one of the two and hides the other.
    m_confirmGroup = new QWidget(group);
    auto* confirm = new QVBoxLayout(m_confirmGroup);
    confirm->setContentsMargins(0, 0, 0, 0);
    confirm->setSpacing(8);
    confirm->addWidget(paywallText(QStringLiteral("Complete checkout in the browser, then tap below."), style.note,
        Qt::AlignCenter, m_confirmGroup));
    m_confirm = new FilledButton(
        QStringLiteral("I've completed checkout"), actions.onConfirmCheckout, paywallButtonStyle(), m_confirmGroup);
    confirm->addWidget(m_confirm);
    m_backToPlans
        = new CoinsTextLink(QStringLiteral("Back to plans"), style.link, false, actions.onBackToPlans, m_confirmGroup);
    confirm->addWidget(m_backToPlans, 0, Qt::AlignHCenter);
    column->addWidget(m_confirmGroup);
    return group;
}

QWidget* PaywallView::buildManageActions(const Actions& actions)
{
    const PaywallStyle& style = PaywallStyle::standard();
    auto* group = new QWidget(m_page);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(paywallText(QStringLiteral("To cancel or modify your subscription, you'll be taken to Stripe."),
        style.note, Qt::AlignCenter, group));
    m_manage = outlinedButton(QStringLiteral("Manage Subscription"), actions.onManage, group);
    column->addWidget(m_manage);
    return group;
}

void PaywallView::rebuildCurrentPlan()
{
    const PaywallStyle& style = PaywallStyle::standard();
    // takeAt hands over the layout item, and deleting that does not delete its widget, so both are
    // deleted. For the spacing item widget() is null, and deleting null does nothing.
    while (QLayoutItem* item = m_currentLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Stays empty without a plan, which setState reads as nothing built yet.
    m_detailRows.clear();
    if (m_state.currentTier == SubscriptionTier::none)
        return;
    const SubscriptionBenefits& benefits = SubscriptionBenefits::forTier(m_state.currentTier);
    m_currentPrice = priceWithCents(m_state.currentTier);

    auto* plan = new PaywallBox(style.selectedFill, style.selectedBorder, style.cardRadius, m_currentContent);
    auto* planColumn = new QVBoxLayout(plan);
    planColumn->setContentsMargins(18, 20, 18, 20);
    planColumn->setSpacing(8);
    // The glyph is 56 * 0.6 = 33.6 pixels, centred in a box of 56.
    auto* icon = new MaterialIconView(
        m_state.currentTier == SubscriptionTier::pro ? MaterialIcon::star_rounded : MaterialIcon::workspace_premium,
        kPlanIcon * 0.6, style.foreground, plan);
    icon->setFixedSize(kPlanIcon, kPlanIcon);
    planColumn->addWidget(icon, 0, Qt::AlignHCenter);
    planColumn->addWidget(new PaywallPill(QStringLiteral("ACTIVE"), style.active, plan), 0, Qt::AlignHCenter);
    planColumn->addWidget(paywallText(benefits.displayName(), style.title, Qt::AlignCenter, plan));
    planColumn->addWidget(paywallText(m_currentPrice, style.perMonth, Qt::AlignCenter, plan));
    m_currentLayout->addWidget(plan);

    m_detailRows.append({ QStringLiteral("Status"), QStringLiteral("Active") });
    // Without a date this row is left out, so there are three or four rows. The same date counts
    // as a renewal or as the end, depending on autoRenew.
    if (m_state.expirationDate) {
        m_detailRows.append({ m_state.autoRenew ? QStringLiteral("Renews on") : QStringLiteral("Expires on"),
            formatDate(*m_state.expirationDate) });
    }
    m_detailRows.append(
        { QStringLiteral("Auto-renewal"), m_state.autoRenew ? QStringLiteral("Enabled") : QStringLiteral("Disabled") });
    m_detailRows.append({ QStringLiteral("Billed via"), QStringLiteral("Stripe") });
    auto* details = new PaywallBox(style.cardFill, style.cardBorder, style.cardRadius, m_currentContent);
    auto* detailColumn = new QVBoxLayout(details);
    detailColumn->setContentsMargins(18, 14, 18, 14);
    detailColumn->setSpacing(10);
    for (const auto& [label, value] : m_detailRows) {
        auto* row = new QHBoxLayout;
        row->addWidget(paywallText(label, style.detailLabel, Qt::AlignLeft | Qt::AlignVCenter, details), 1);
        TextStyle valueStyle = style.detailValue;
        // The colour hangs on the value's wording, so these strings have to match the ones put
        // into m_detailRows above.
        if (value == QLatin1String("Active") || value == QLatin1String("Enabled"))
            valueStyle.color = style.active;
        else if (value == QLatin1String("Disabled"))
            valueStyle.color = style.muted;
        row->addWidget(paywallText(value, valueStyle, Qt::AlignRight | Qt::AlignVCenter, details));
        detailColumn->addLayout(row);
    }
    m_currentLayout->addWidget(details);

    m_currentLayout->addSpacing(4);
    m_currentLayout->addWidget(paywallText(
        QStringLiteral("Your Benefits"), style.sectionTitle, Qt::AlignLeft | Qt::AlignVCenter, m_currentContent));
    for (const QString& line : benefits.benefitsList()) {
        auto* row = new QWidget(m_currentContent);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);
        rowLayout->addWidget(new MaterialIconView(MaterialIcon::check_circle_rounded, 20, style.active, row));
        rowLayout->addWidget(paywallText(line, style.benefit, Qt::AlignLeft | Qt::AlignVCenter, row), 1);
        m_currentLayout->addWidget(row);
    }
}

void PaywallView::setState(const PaywallState& state)
{
    // Compared before m_state is overwritten, or no change could be seen.
    const bool planChanged = state.currentTier != m_state.currentTier || state.expirationDate != m_state.expirationDate
        || state.autoRenew != m_state.autoRenew;
    // Stored before the rebuild below, which reads m_state and not the argument.
    m_state = state;
    const bool plans = state.currentTier == SubscriptionTier::none;
    // Hiding the page hides everything in it, whatever is set on its children below; those
    // settings show once loading ends.
    m_page->setVisible(!state.isLoading);
    m_loading->setVisible(state.isLoading);
    m_title->setText(plans ? QStringLiteral("Choose Your Plan") : QStringLiteral("Your Subscription"));
    m_context->setVisible(plans && m_contextMessage.has_value());
    m_plansContent->setVisible(plans);
    m_currentContent->setVisible(!plans);
    // A new selection or purchase flag leaves the built widgets alone. Without a plan the rows are
    // empty each time, so the rebuild runs but only clears and returns. Going from no plan to
    // Basic changes the tier and builds the part.
    if (planChanged || m_detailRows.isEmpty())
        rebuildCurrentPlan();
    // Cards already in the right state ignore the call, so a repeated setState does not restart
    // their animation.
    for (PaywallTierCard* card : m_cards)
        card->setSelected(card->tier() == state.selectedTier);
    m_errorBox->setVisible(state.errorMessage.has_value());
    m_error->setText(state.errorMessage.value_or(QString()));
    m_plansActions->setVisible(plans);
    m_manageActions->setVisible(!plans);
    m_subscribeGroup->setVisible(!state.awaitingCheckoutConfirmation);
    m_confirmGroup->setVisible(state.awaitingCheckoutConfirmation);
    m_subscribe->setText(
        QStringLiteral("Subscribe to ") + SubscriptionBenefits::forTier(state.selectedTier).displayName());
    m_subscribe->setLoading(state.isPurchasing);
    // One layer serves both waits. It covers the page, so mouse clicks do not reach the buttons
    // under it.
    m_overlay->setVisible(state.isPurchasing || state.isOpeningPortal);
    m_overlay->raise();
}

QString PaywallView::formatDate(const QString& text)
{
    static const char* const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const std::optional<IsoDateTime> parsed = IsoDateTime::parse(text);
    if (!parsed)
        return text;
    // The date as the text names it, in its own zone.
    const QDate date = parsed->toDateTime().date();
    // An invalid QDate has month 0, which would read months[-1] below.
    if (!date.isValid())
        return text;
    // Months count from 1: for 2025-03-05, month 3 picks months[2], "Mar", and the day is written
    // without a leading zero, giving "Mar 5, 2025".
    return QStringLiteral("%1 %2, %3").arg(QLatin1String(months[date.month() - 1])).arg(date.day()).arg(date.year());
}

double PaywallView::priceOf(SubscriptionTier tier)
{
    // The cards write their own amounts in PaywallTierCard::priceText, and these numbers have to
    // agree with them.
    switch (tier) {
    case SubscriptionTier::basic:
        return 5.99;
    case SubscriptionTier::pro:
        return 19.99;
    case SubscriptionTier::none:
        break;
    }
    return 0.0;
}

QString PaywallView::titleText() const
{
    return m_title->text();
}

QString PaywallView::contextText() const
{
    // isVisibleTo asks whether the line would show if the view itself were shown, so it also works
    // before the window opens. Hidden parents count too: while loading, the page is hidden and the
    // result is empty.
    return m_context->isVisibleTo(this) ? m_context->text() : QString();
}

QString PaywallView::errorText() const
{
    // The box belongs to the plans content, so this is empty during loading or with a current
    // plan, even if the state holds a message.
    return m_errorBox->isVisibleTo(this) ? m_error->text() : QString();
}

bool PaywallView::isShowingSpinner() const
{
    return m_loading->isVisibleTo(this);
}

bool PaywallView::isShowingOverlay() const
{
    return m_overlay->isVisibleTo(this);
}

PaywallTierCard* PaywallView::tierCard(SubscriptionTier tier) const
{
    // Searches the three cards made in the constructor; the result is null only for a tier value
    // that has no card.
    for (PaywallTierCard* card : m_cards) {
        if (card->tier() == tier)
            return card;
    }
    return nullptr;
}

void PaywallView::paintEvent(QPaintEvent*)
{
    // A widget paints before its children, so this colour forms the ground under the backdrop.
    QPainter(this).fillRect(rect(), PaywallStyle::standard().page);
}

void PaywallView::resizeEvent(QResizeEvent*)
{
    // The view has no layout of its own, so its direct children are placed here. Three of them
    // share the full rectangle and overlap by stacking order.
    m_backdrop->setGeometry(rect());
    m_page->setGeometry(rect());
    m_overlay->setGeometry(rect());
    const QSize spinner = m_loading->sizeHint();
    // Moves the corner back by half the size to centre the spinner: a hint of 36 by 36 starts 18
    // left of the centre and 18 above it.
    m_loading->setGeometry(QRect(rect().center() - QPoint(spinner.width() / 2, spinner.height() / 2), spinner));
}
