/*
 * Drives the sheet that sells more call time. The views read its state through const getters that
 * work out prices, texts and the current view from a few fields, and changeState tells them when
 * to read again. A choice leads to confirm, which branches to a pooled group payment, a one-to-one
 * payment, or straight to success for a free option. The countdown, the group poll and the
 * partner's flags can end the sheet on their own. Each ending copies its callback, closes the
 * sheet and then calls, and each coroutine checks after a wait that the sheet still exists and is
 * shown.
 */
#include "app/features/coins/extension_modal.h"

#include "app/config/feature_flags.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/components/c_snack_bar.h"
#include "app/core/navigation/navigator.h"
#include "app/features/coins/coins_routes.h"
#include "app/features/coins/extension_modal_views.h"
#include "app/features/coins/extension_style.h"
#include "app/services/api/video_chat_api.h"
#include "app/services/coins/coins_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/flag_notifier.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/backdrop_blur.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// These names go to analytics and, through groupShare, to the backend as the extension type, so
// renaming one changes the request as well as the statistics.
QString extensionName(ArcadeExtension extension)
{
    // There is no default case, so a compiler can warn when an enumerator is added without a name.
    // The shortest extension leaves through break and shares the final return.
    switch (extension) {
    case ArcadeExtension::thirtyMinutes:
        return QStringLiteral("thirtyMinutes");
    case ArcadeExtension::unlimited:
        return QStringLiteral("unlimited");
    case ArcadeExtension::fifteenMinutes:
        break;
    }
    return QStringLiteral("fifteenMinutes");
}

// Feeds the user_tier property of the shown event; a tier without a case of its own is reported as
// "none".
QString tierName(SubscriptionTier tier)
{
    switch (tier) {
    case SubscriptionTier::basic:
        return QStringLiteral("basic");
    case SubscriptionTier::pro:
        return QStringLiteral("pro");
    case SubscriptionTier::none:
        break;
    }
    return QStringLiteral("none");
}

// A count of a group status reply: any number, cut to a whole one.
std::optional<int> groupCount(const Json& reply, const char* key)
{
    // An empty result leaves the fallback to the caller: pollGroupStatus puts in 0 or a known
    // size, while handleGroupCoinPayment keeps the count it already has.
    const std::optional<qint64> value = WireJson::wholeNumber(WireJson::valueOr(reply, key, nullptr));
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}

// Only a JSON true counts. Anything else, such as 1 or the string "true", reads as false, so an
// odd reply cannot grant an extension or end the wait.
bool groupFlag(const Json& reply, const char* key)
{
    const Json value = WireJson::valueOr(reply, key, nullptr);
    return value.is_boolean() && value.get<bool>();
}

// Event names are plain ASCII literals; fromLatin1 would garble a name holding UTF-8 characters.
void trackExtension(const char* event, const QVariantMap& properties)
{
    mixpanelAnalytics().track(QString::fromLatin1(event), properties);
}

} // namespace

// The options are moved into m_options, so the body has to read m_options and not the parameter,
// which is left empty or unspecified by the move.
ExtensionModal::ExtensionModal(
    int extensionsSoFar, bool alreadyExtended, ExtensionModalOptions options, QWidget* parent)
    : QWidget(parent)
    , extensionsSoFar(extensionsSoFar)
    , alreadyExtended(alreadyExtended)
    , m_options(std::move(options))
    , m_countdownTimer(new ClockTimer(this))
    , m_groupPollTimer(new ClockTimer(this))
{
    setObjectName(QStringLiteral("extensionModal"));
    // Without a blur m_backdrop stays null, and paintEvent then draws just the panel colour.
    if (const double sigma = ExtensionStyle::current().panelBlurSigma; sigma > 0) {
        m_backdrop = new BackdropBlur(this, sigma);
        connect(m_backdrop, &BackdropBlur::changed, this, qOverload<>(&QWidget::update));
    }
    m_countdownTimer->setInterval(kTickMs);
    connect(m_countdownTimer, &ClockTimer::timeout, this, &ExtensionModal::tick);
    m_groupPollTimer->setInterval(kGroupPollMs);
    connect(m_groupPollTimer, &ClockTimer::timeout, this, [this] { pollGroupStatus(); });
    // A late balance can turn the need-more-coins view into the confirmation or back.
    connect(&coinsService(), &CoinsService::changed, this, &ExtensionModal::stateChanged);

    // Must be set before the ticking starts. With a timeout of 0 the first tick brings it to -1
    // and times the sheet out after one second.
    m_secondsRemaining = m_options.timeoutSeconds;
    startCountdown();
    // The returned task is dropped and the coroutine runs on by itself. Its first part runs right
    // here, before m_views exists, so its first stateChanged reaches no views.
    refreshCoinBalance();
    trackExtension("extension_modal_shown",
        { { QStringLiteral("extension_count"), extensionsSoFar },
            { QStringLiteral("has_already_extended"), alreadyExtended },
            { QStringLiteral("user_tier"), tierName(m_options.userTier) },
            { QStringLiteral("is_private_room"), m_options.isPrivateRoom },
            { QStringLiteral("is_bible_study"), m_options.isBibleStudy },
            { QStringLiteral("is_group_room"), m_options.isGroupRoom },
            { QStringLiteral("is_team_mode"), m_options.isTeamMode },
            { QStringLiteral("timeout_seconds"), m_options.timeoutSeconds } });
    // The notifiers are optional, and connecting does not replay a value: what counts is a change
    // made while the sheet exists.
    if (m_options.partnerExtendedNotifier)
        connect(
            m_options.partnerExtendedNotifier, &FlagNotifier::valueChanged, this, &ExtensionModal::onPartnerExtended);
    if (m_options.partnerCommittedNotifier)
        connect(
            m_options.partnerCommittedNotifier, &FlagNotifier::valueChanged, this, &ExtensionModal::onPartnerCommitted);
    // Until the first reply the progress stands at 0 of the group size, for example 0 of 4.
    if (isGroupMode() && m_options.roomId && m_options.token) {
        m_requiredCount = m_options.groupSize;
        startGroupPolling();
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Built last, so that the state the views can read through the sheet's getters is already in
    // place.
    m_views = new ExtensionModalViews(this);
    layout->addWidget(m_views);
}

ExtensionModal::~ExtensionModal() = default;

void ExtensionModalOptions::setRoom(const ExtensionSheetRoom& room)
{
    // The study flag is tested first, so a room with both flags set gets 120 seconds and not 90.
    timeoutSeconds = room.isBibleStudy ? 120 : room.isTeamMode ? 90 : 70;
    isBibleStudy = room.isBibleStudy;
    isTeamMode = room.isTeamMode;
    isGroupRoom = room.isGroupRoom;
    // At least 1, because coinCost multiplies by these sizes and a 0 would make covering others
    // cost nothing.
    groupSize = std::max(1, room.participants);
    // Adding 1 before the integer division rounds up: 5 people give (5 + 1) / 2 = 3, and 4 people
    // give 5 / 2 = 2.
    myPartySize = room.isTeamMode ? (groupSize + 1) / 2 : groupSize;
}

// Without a context or a navigator the task completes at once, no sheet is made and none of the
// callbacks run.
QCoro::Task<> ExtensionModal::show(
    QWidget* context, int extensionsSoFar, bool alreadyExtended, ExtensionModalOptions options)
{
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    HapticFeedback::mediumImpact();
    auto* sheet = new ExtensionModal(extensionsSoFar, alreadyExtended, std::move(options));
    // Only its own steps close it: Escape would leave the call running past its time, unpaid.
    Navigator::setClosesOnEscape(sheet, false);
    PopupRouteOptions popup;
    popup.placement = PopupRouteOptions::Placement::bottomSheet;
    popup.barrierDismissible = false;
    co_await navigator->pushPopup(sheet, popup, { QStringLiteral("ExtensionModal"), {} });
}

// ---- state

ExtensionModal::View ExtensionModal::view() const
{
    // Success goes first because m_confirming and the selection are still set while it shows.
    if (m_showingSuccess)
        return View::success;
    if (m_confirming && m_selectedExtension) {
        const ArcadeExtension selected = *m_selectedExtension;
        // Worked out on each call, so a new balance or the cover switch moves the view by itself.
        // With 3 coins, unlimited for both costs 5 and needs more coins; with the switch off it
        // costs 3 and can be confirmed.
        return !isFree(selected) && coins() < coinCost(selected) ? View::needMoreCoins : View::confirmation;
    }
    return View::options;
}

bool ExtensionModal::isCountingDown() const
{
    return m_countdownTimer->isActive();
}

bool ExtensionModal::isPollingGroup() const
{
    return m_groupPollTimer->isActive();
}

bool ExtensionModal::isShown() const
{
    // m_closed is never reset, so a sheet instance serves for one showing.
    if (m_closed)
        return false;
    // Standing on its own (a preview) it is shown until it closes itself.
    return !Navigator::of(this) || CoinsRoutes::isOnNavigator(this);
}

// ---- what the views show

QList<ArcadeExtension> ExtensionModal::offeredExtensions() const
{
    if (m_options.isBibleStudy)
        return { ArcadeExtension::thirtyMinutes };
    return { ArcadeExtension::fifteenMinutes, ArcadeExtension::unlimited };
}

double ExtensionModal::coinCost(ArcadeExtension extension) const
{
    // One-to-one prices are fixed: unlimited costs 3, or 5 with cover, and the other options 1, or
    // 2 with cover. handleCoinPayment charges by CoinsAction and does not pass this number on, so
    // a price changed here has to match the cost of that action.
    if (!isGroupMode()) {
        // Covering both costs less than twice the price.
        if (extension == ArcadeExtension::unlimited)
            return m_coverOthers ? 5 : 3;
        return m_coverOthers ? 2 : 1;
    }
    const double own = extension == ArcadeExtension::unlimited ? 3
        : extension == ArcadeExtension::thirtyMinutes          ? 2
                                                               : 1;
    if (!m_coverOthers)
        return own;
    // Covering multiplies the single share. Unlimited for a party of 3 costs 3 * 3 = 9, and thirty
    // minutes for a study group of 5 costs 2 * 5 = 10.
    return own * (m_options.isBibleStudy ? m_options.groupSize : m_options.myPartySize);
}

bool ExtensionModal::isFree(ArcadeExtension extension) const
{
    // Tested before the room and the tier, so a subscriber or a private room still pays a share in
    // a group call.
    if (isGroupMode())
        return false;
    return m_options.isPrivateRoom || ArcadeExtensionDetails::isFreeForTier(extension, m_options.userTier);
}

double ExtensionModal::coins() const
{
    return coinsService().coins();
}

double ExtensionModal::shortfall() const
{
    // Never negative: a cost of 5 against 3.5 coins gives 1.5, and against 8 coins gives 0. It
    // does not look at isFree, so it has a meaning only for an option that must be paid.
    return m_selectedExtension ? std::max(0.0, coinCost(*m_selectedExtension) - coins()) : 0.0;
}

double ExtensionModal::countdownFraction() const
{
    // A countdown of no length is empty, never a division by zero.
    if (m_options.timeoutSeconds <= 0)
        return 0.0;
    // The cast comes before the division; with whole numbers 35 of 70 would give 0 instead of 0.5.
    return std::clamp(double(m_secondsRemaining) / m_options.timeoutSeconds, 0.0, 1.0);
}

QString ExtensionModal::formattedTimeRemaining() const
{
    const int seconds = std::max(0, m_secondsRemaining);
    // The seconds are padded to two digits: 70 shows as 1:10 and 65 as 1:05. The clamp above keeps
    // a count below zero at 0:00.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ExtensionModal::title() const
{
    return m_options.isBibleStudy ? QStringLiteral("Keep Studying?") : QStringLiteral("Keep Talking?");
}

QString ExtensionModal::coverScopeLabel() const
{
    if (m_options.isBibleStudy)
        return QStringLiteral("Cover Group");
    if (m_options.isTeamMode)
        return QStringLiteral("Cover Your Party");
    return QStringLiteral("Cover Both");
}

QString ExtensionModal::coverSwitchText() const
{
    if (!m_coverOthers)
        return coverScopeLabel();
    return QStringLiteral("Covering ") + (isGroupMode() ? QStringLiteral("all") : QStringLiteral("both"));
}

QString ExtensionModal::coveringText() const
{
    if (m_options.isBibleStudy)
        return QStringLiteral("Covering the group");
    if (m_options.isTeamMode)
        return QStringLiteral("Covering your party");
    return QStringLiteral("Covering both of you");
}

// Offered to users without a subscription, and only while the feature flag is on.
bool ExtensionModal::showsSubscribe() const
{
    return FeatureFlags::isMonetizationFullUiEnabled() && m_options.userTier == SubscriptionTier::none;
}

QString ExtensionModal::priceText() const
{
    // With nothing selected the text reads "for 0 coins" instead of dereferencing an empty option.
    const double cost = m_selectedExtension ? coinCost(*m_selectedExtension) : 0.0;
    return QStringLiteral("for %1 %2").arg(formatCoinCost(cost), coinWord(cost));
}

QString ExtensionModal::shortfallText() const
{
    const double missing = shortfall();
    // The word follows the missing amount and not the price: a cost of 5 with 4 coins gives "You
    // need 1 more coin for this extension."
    return QStringLiteral("You need %1 more %2 for this extension.").arg(formatCoinCost(missing), coinWord(missing));
}

QString ExtensionModal::label(ArcadeExtension extension)
{
    switch (extension) {
    case ArcadeExtension::thirtyMinutes:
        return QStringLiteral("+30 minutes");
    case ArcadeExtension::unlimited:
        return QStringLiteral("Unlimited + Friend Request");
    case ArcadeExtension::fifteenMinutes:
        break;
    }
    return QStringLiteral("+15 minutes");
}

QString ExtensionModal::formatCoinCost(double cost)
{
    // Infinity equals its own floor, so it needs the finite check: converting it to qint64 is
    // undefined behaviour.
    if (cost == std::floor(cost) && std::isfinite(cost))
        return QString::number(qint64(cost));
    // Two fixed decimals guarantee a point at which the trimming of zeros stops. 2.5 goes from
    // "2.50" to "2.5", and 9.999 from "10.00" through "10." to "10", keeping the zero before the
    // point.
    QString text = QString::number(cost, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString ExtensionModal::coinWord(double amount)
{
    return amount == 1 ? QStringLiteral("coin") : QStringLiteral("coins");
}

// ---- what the user does

bool ExtensionModal::isLocked() const
{
    // A payment under way, and its success view, keep the choice as it was when it started.
    return m_paying || m_showingSuccess;
}

void ExtensionModal::selectExtension(ArcadeExtension extension)
{
    if (isLocked())
        return;
    HapticFeedback::selectionClick();
    // has_enough_coins compares the balance with the price alone, so it can be false for an option
    // that is_free reports as free.
    trackExtension("extension_option_selected",
        { { QStringLiteral("option"), extensionName(extension) }, { QStringLiteral("option_label"), label(extension) },
            { QStringLiteral("coin_cost"), coinCost(extension) }, { QStringLiteral("is_free"), isFree(extension) },
            { QStringLiteral("has_enough_coins"), canAfford(extension) },
            { QStringLiteral("cover_both"), m_coverOthers },
            { QStringLiteral("seconds_remaining"), m_secondsRemaining } });
    // Both fields change before the one signal, so a view never sees the confirming state with the
    // previous choice.
    changeState([&] {
        m_selectedExtension = extension;
        m_confirming = true;
    });
}

void ExtensionModal::back()
{
    if (isLocked())
        return;
    HapticFeedback::lightImpact();
    // The cover switch is left as it is, so the next option picked is priced with it.
    changeState([&] {
        m_selectedExtension.reset();
        m_confirming = false;
    });
}

void ExtensionModal::toggleCover()
{
    if (isLocked())
        return;
    HapticFeedback::selectionClick();
    changeState([&] { m_coverOthers = !m_coverOthers; });
    // Sent after the change, so that the event carries the new position of the switch.
    trackExtension("extension_cover_both_toggled",
        { { QStringLiteral("cover_both"), m_coverOthers }, { QStringLiteral("is_group_mode"), isGroupMode() } });
}

void ExtensionModal::confirm()
{
    // Blocks a second tap. Each payment path sets m_paying, and the free path m_showingSuccess,
    // before its first wait, so the next confirm already finds the flag.
    if (!m_selectedExtension || m_paying || m_showingSuccess || !isShown())
        return;
    const ArcadeExtension selected = *m_selectedExtension;
    HapticFeedback::mediumImpact();
    trackExtension("extension_confirmed",
        { { QStringLiteral("option"), extensionName(selected) }, { QStringLiteral("option_label"), label(selected) },
            { QStringLiteral("coin_cost"), coinCost(selected) }, { QStringLiteral("is_free"), isFree(selected) },
            { QStringLiteral("cover_both"), m_coverOthers }, { QStringLiteral("is_group_mode"), isGroupMode() },
            { QStringLiteral("seconds_remaining"), m_secondsRemaining },
            { QStringLiteral("extension_count"), extensionsSoFar } });
    // Group mode is decided first, as its shares are charged by amount and then requested from the
    // backend. The free path passes the choice by value, so it reports what was confirmed.
    if (isGroupMode())
        handleGroupCoinPayment();
    else if (!isFree(selected))
        handleCoinPayment();
    else
        showSuccessAndComplete(false, selected, m_coverOthers);
}

void ExtensionModal::endCall()
{
    if (!isShown())
        return;
    HapticFeedback::lightImpact();
    trackExtension("extension_end_call",
        { { QStringLiteral("seconds_remaining"), m_secondsRemaining },
            { QStringLiteral("extension_count"), extensionsSoFar },
            { QStringLiteral("had_selection"), m_selectedExtension.has_value() } });
    // Copied before closing, so that the callback survives even if taking the sheet down destroys
    // it and m_options with it.
    const auto callback = m_options.onEndCall ? m_options.onEndCall : m_options.onTimeout;
    closeSheet();
    if (callback)
        callback();
}

// Leaves the sheet open and the countdown running while the paywall is handled by the room.
void ExtensionModal::subscribe()
{
    HapticFeedback::selectionClick();
    if (m_options.onShowPaywall)
        m_options.onShowPaywall();
}

// ---- countdown and outcomes

void ExtensionModal::startCountdown()
{
    // Starts only the ticking and leaves m_secondsRemaining alone, so after a stop it resumes
    // where it was: a payment begun at 0:42 goes on from 42 seconds.
    m_countdownTimer->start();
}

void ExtensionModal::tick()
{
    // A sheet taken off its navigator from outside never went through closeSheet, so its timer is
    // stopped here.
    if (!isShown()) {
        m_countdownTimer->stop();
        return;
    }
    // The signal goes out before the check for zero, so the views get to see 0:00 before the sheet
    // times out.
    changeState([&] { --m_secondsRemaining; });
    if (m_secondsRemaining <= 0) {
        m_countdownTimer->stop();
        handleTimeout();
    }
}

// Reached from the countdown at zero and from a group reply that says the wait timed out.
void ExtensionModal::handleTimeout()
{
    if (!isShown())
        return;
    // selected_option is an invalid QVariant when nothing was picked, so the key is present in
    // both cases.
    trackExtension("extension_timeout",
        { { QStringLiteral("extension_count"), extensionsSoFar },
            { QStringLiteral("had_selection"), m_selectedExtension.has_value() },
            { QStringLiteral("selected_option"),
                m_selectedExtension ? QVariant(extensionName(*m_selectedExtension)) : QVariant() } });
    HapticFeedback::heavyImpact();
    const auto callback = m_options.onTimeout;
    closeSheet();
    if (callback)
        callback();
}

QCoro::Task<> ExtensionModal::refreshCoinBalance()
{
    // The sheet can be deleted while the coroutine waits. The QPointer then turns null, and it has
    // to be tested before any member is touched.
    QPointer<ExtensionModal> self(this);
    changeState([&] { m_balanceLoading = true; });
    // A failed load is only logged: execution goes on below, so the loading flag is cleared after
    // a failure too.
    try {
        co_await coinsService().loadBalance();
    } catch (...) {
        qDebug().noquote() << "Error refreshing coin balance: " + exceptionText(std::current_exception());
    }
    if (self && self->isShown())
        self->changeState([&] { self->m_balanceLoading = false; });
}

QCoro::Task<> ExtensionModal::handleCoinPayment()
{
    QPointer<ExtensionModal> self(this);
    // Safe to dereference because confirm, the caller, returns early without a selection.
    const ArcadeExtension selected = *m_selectedExtension;
    // Stopped for the whole payment, so that the timeout cannot close the sheet while the charge
    // is under way.
    m_countdownTimer->stop();
    changeState([&] { m_paying = true; });
    const bool unlimited = selected == ArcadeExtension::unlimited;
    // Any option other than unlimited is charged as fifteen minutes. That fits because group
    // calls, the study room's thirty minutes included, are paid in handleGroupCoinPayment.
    const CoinsAction action = unlimited
        ? (m_coverOthers ? CoinsAction::extendUnlimitedCoverBoth : CoinsAction::extendUnlimited)
        : (m_coverOthers ? CoinsAction::extend15MinCoverBoth : CoinsAction::extend15Min);
    const bool coverBoth = m_coverOthers;
    const bool paid = co_await coinsService().spend(action);
    if (!self || !self->isShown())
        co_return;
    if (paid) {
        trackExtension("extension_coin_payment_success",
            { { QStringLiteral("option"), extensionName(selected) },
                { QStringLiteral("coin_cost"), CoinsActionDetails::cost(action) },
                { QStringLiteral("cover_both"), coverBoth } });
        showSuccessAndComplete(true, selected, coverBoth);
        co_return;
    }
    trackExtension("extension_coin_payment_failed",
        { { QStringLiteral("option"), extensionName(selected) }, { QStringLiteral("error"), coinsService().error() } });
    paymentFailed();
}

// Shared by both payment paths. The selection and the confirming flag stay, so the user is back at
// the same choice and can try again.
void ExtensionModal::paymentFailed()
{
    changeState([&] { m_paying = false; });
    startCountdown();
    const QString error = coinsService().error();
    CSnackBar::error(this, error.isEmpty() ? QStringLiteral("Payment failed") : error);
}

QCoro::Task<> ExtensionModal::showSuccessAndComplete(bool paidWithCoins, ArcadeExtension selected, bool coverOthers)
{
    QPointer<ExtensionModal> self(this);
    // Already stopped after a payment, but still running when a free option was confirmed; without
    // the stop it could time out during the success view.
    m_countdownTimer->stop();
    changeState([&] { m_showingSuccess = true; });
    HapticFeedback::heavyImpact();
    co_await Clock::delay(kSuccessMs);
    // If something else closed the sheet during the wait, that ending has made its own callback,
    // and a second one must not follow.
    if (!self || !self->isShown())
        co_return;
    // A paid extension in a room without onExtendWithCoins falls through to callExtendCallback, so
    // it is still reported.
    if (paidWithCoins && m_options.onExtendWithCoins) {
        const auto callback = m_options.onExtendWithCoins;
        closeSheet();
        callback(selected, coverOthers);
        co_return;
    }
    callExtendCallback(selected, coverOthers);
}

void ExtensionModal::callExtendCallback(ArcadeExtension selected, bool coverOthers)
{
    // The whole set is copied because closing comes first and any of three callbacks may follow.
    // The first one present is used and the others are skipped.
    const ExtensionModalOptions options = m_options;
    closeSheet();
    if (options.onExtend)
        options.onExtend(selected, coverOthers);
    else if (options.onExtendLegacy)
        options.onExtendLegacy();
    // A room that only applies paid extensions still gets the free one it was given.
    else if (options.onExtendWithCoins)
        options.onExtendWithCoins(selected, coverOthers);
}

// Reacts to true only. The mark is never taken back, and the sheet stays open because the user's
// own share is still to be decided.
void ExtensionModal::onPartnerCommitted(bool value)
{
    if (!value || !isShown())
        return;
    changeState([&] { m_partnerCommitted = true; });
    HapticFeedback::mediumImpact();
    qDebug().noquote() << QStringLiteral("💪 Partner committed! Showing indicator");
}

void ExtensionModal::onPartnerExtended(bool value)
{
    // A reset of the flag to false is ignored; true ends the sheet from whichever view it is in.
    if (!value || !isShown())
        return;
    qDebug().noquote() << QStringLiteral("🎉 Partner extended! Auto-closing extension modal");
    const auto callback = m_options.onPartnerExtended;
    closeSheet();
    if (callback)
        callback();
}

void ExtensionModal::closeSheet()
{
    // Set before the pop, so that anything the pop sets off already finds isShown() false and
    // returns.
    m_closed = true;
    m_countdownTimer->stop();
    m_groupPollTimer->stop();
    CoinsRoutes::popIfTop(this);
}

// Runs the change at once, so lambdas may capture locals by reference. Fields that belong together
// should go into one call, since listeners are told once, after all of them are written.
void ExtensionModal::changeState(const std::function<void()>& change)
{
    change();
    emit stateChanged();
}

// ---- group extension

void ExtensionModal::startGroupPolling()
{
    // The first request goes out at the first timeout, 2 seconds from now, and not immediately.
    m_groupPollTimer->start();
}

QCoro::Task<> ExtensionModal::pollGroupStatus()
{
    if (!isShown() || !m_options.roomId || !m_options.token)
        co_return;
    QPointer<ExtensionModal> self(this);
    const std::optional<Json> reply
        = co_await VideoChatApi::getGroupExtensionStatus(*m_options.roomId, *m_options.token);
    // Without a reply the old counts stay until the next poll. The timer does not wait for an
    // answer, so two requests can overlap; once one has ended the sheet, the later one stops here.
    if (!reply || !self || !self->isShown())
        co_return;
    changeState([&] {
        m_coveredCount = groupCount(*reply, "total_covered").value_or(0);
        m_requiredCount = groupCount(*reply, "total_required").value_or(m_options.groupSize);
        m_groupGranted = groupFlag(*reply, "extension_granted");
        // Outside team mode the party counts stay 0. The fallback for the other party's size is 0
        // because the options hold only the user's own party size.
        if (m_options.isTeamMode) {
            m_myPartyCovered = groupCount(*reply, "my_team_covered").value_or(0);
            m_myPartyRequired = groupCount(*reply, "my_team_required").value_or(m_options.myPartySize);
            m_otherPartyCovered = groupCount(*reply, "opp_team_covered").value_or(0);
            m_otherPartyRequired = groupCount(*reply, "opp_team_required").value_or(0);
        }
    });
    // The grant is tested first, so a reply carrying both flags counts as granted and not as timed
    // out.
    if (m_groupGranted) {
        finishWithGrant();
    } else if (groupFlag(*reply, "timed_out")) {
        m_groupPollTimer->stop();
        handleTimeout();
    }
}

ExtensionModal::GroupShare ExtensionModal::groupShare() const
{
    // Needs a selection; handleGroupCoinPayment checks for one before it calls.
    const ArcadeExtension selected = *m_selectedExtension;
    GroupShare share;
    share.price = coinCost(selected);
    share.extensionType = extensionName(selected);
    // Unlimited for a party of 3 gives price 9, scope "party" and code "group_cover_party"; thirty
    // minutes for a whole study group gives scope "group" and code "group_cover_all".
    if (m_coverOthers) {
        share.coverScope = m_options.isBibleStudy ? QStringLiteral("group") : QStringLiteral("party");
        share.productCode = QStringLiteral("group_cover_")
            + (m_options.isBibleStudy ? QStringLiteral("all") : QStringLiteral("party"));
        return share;
    }
    share.coverScope = QStringLiteral("self");
    // The study room is tested first and has one code, matching the single option it offers.
    share.productCode = CoinsActionDetails::productCode(m_options.isBibleStudy ? CoinsAction::bibleExtend30Min
            : selected == ArcadeExtension::unlimited                           ? CoinsAction::partyExtendUnlimited
                                                                               : CoinsAction::partyExtend15Min);
    return share;
}

QCoro::Task<> ExtensionModal::handleGroupCoinPayment()
{
    // Returns before m_paying is set, so without a room or token the sheet stays as it was, with
    // its countdown running.
    if (!m_selectedExtension || !m_options.roomId || !m_options.token)
        co_return;
    QPointer<ExtensionModal> self(this);
    m_countdownTimer->stop();
    changeState([&] { m_paying = true; });
    // Built once, so the charge and the request that follows carry the same scope, type and code.
    const GroupShare share = groupShare();
    // A share already paid is only asked for again: the backend keeps what it was paid.
    if (m_paidShare != share) {
        const bool paid = co_await coinsService().spendAmount(share.productCode, share.price);
        if (!self || !self->isShown())
            co_return;
        if (!paid) {
            paymentFailed();
            co_return;
        }
        // Remembered only after a successful charge. If the request then gets no reply, confirming
        // the same choice skips the charge and asks again, while another option or scope compares
        // unequal and is charged.
        m_paidShare = share;
    }
    const std::optional<Json> reply = co_await VideoChatApi::requestGroupExtension(
        share.coverScope, share.extensionType, share.productCode, *m_options.roomId, *m_options.token);
    if (!self || !self->isShown())
        co_return;
    changeState([&] { m_paying = false; });
    // The confirmation stays up with its selection, so the user can confirm again while the
    // countdown goes on.
    if (!reply) {
        startCountdown();
        co_return;
    }
    // The last missing share can complete the group at once, so the sheet ends here instead of
    // waiting for the next poll.
    if (groupFlag(*reply, "extension_granted")) {
        changeState([&] { m_groupGranted = true; });
        finishWithGrant();
        co_return;
    }
    // Clearing m_confirming brings view() back to the options although the selection is kept.
    // Unlike the poll, a count absent from this reply leaves the previous one standing.
    changeState([&] {
        m_committed = true;
        m_showGroupProgress = true;
        m_confirming = false;
        if (const auto covered = groupCount(*reply, "total_covered"))
            m_coveredCount = *covered;
        if (const auto required = groupCount(*reply, "total_required"))
            m_requiredCount = *required;
    });
    // Others may still have to pay: the countdown resumes, and the poll, which kept running during
    // the payment, watches for the grant.
    startCountdown();
}

// Reached from the poll and from the payment, both behind an isShown check, so the callback runs
// once. A group grant closes directly, without the success view.
void ExtensionModal::finishWithGrant()
{
    const auto callback = m_options.onGroupExtensionGranted;
    closeSheet();
    if (callback)
        callback();
}

// ---- layout

QSize ExtensionModal::sizeHint() const
{
    return QSize(480, heightForWidth(480));
}

int ExtensionModal::heightForWidth(int width) const
{
    // Valid once the constructor has created m_views. The layout has no margins, so the height of
    // the views is the height of the sheet.
    return m_views->heightForWidth(width);
}

void ExtensionModal::paintEvent(QPaintEvent*)
{
    // The panel, rounded at the top only.
    const ExtensionStyle& style = ExtensionStyle::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = style.panelRadius;
    QPainterPath panel;
    // The shape reaches r below the widget, which pushes the lower round corners out of sight.
    // With a height of 300 and r of 20 it ends at 320, and its lower curves lie between 300 and
    // 320, where the clip cuts them off.
    panel.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
    painter.setClipRect(rect());
    // The blurred image is drawn first and the panel colour over it, so the blur shows only as far
    // as that colour is translucent. Until an image is ready the colour stands alone.
    if (m_backdrop && !m_backdrop->image().isNull()) {
        painter.save();
        painter.setClipPath(panel, Qt::IntersectClip);
        painter.drawImage(QPointF(0, 0), m_backdrop->image());
        // Drops the clip to the panel's outline, so the fill below is limited by the widget's
        // rectangle and its own path alone.
        painter.restore();
    }
    painter.fillPath(panel, style.panel);
}
