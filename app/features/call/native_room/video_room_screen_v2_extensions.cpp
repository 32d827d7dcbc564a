// The native room's round: its countdown, the times-up sheet with the camera paused, the user's
// own extensions with their refund grace period, and the partner's.

#include "app/features/call/native_room/video_room_screen_v2.h"

#include "app/config/feature_flags.h"
#include "app/core/navigation/navigator.h"
#include "app/features/call/video_room_controller.h"
#include "app/features/coins/extension_modal.h"
#include "app/features/coins/subscription_paywall_screen.h"
#include "app/services/call/chime_service.h"
#include "app/utils/flag_notifier.h"
#include "packages/core/clock/clock.h"

#include <QDebug>

#include <algorithm>

namespace {

// The noquote call keeps QDebug from wrapping the line in quotation marks, so the log shows the
// text as it was built.
void roomExtensionLog(const QString& line)
{
    qDebug().noquote() << line;
}

QString roomExtensionFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The switch has no default, so a compiler that checks enum switches can warn when a choice is
// added without a name. A value outside the enum falls through to the null string at the end.
QString roomExtensionName(ArcadeExtension choice)
{
    switch (choice) {
    case ArcadeExtension::fifteenMinutes:
        return QStringLiteral("fifteenMinutes");
    case ArcadeExtension::thirtyMinutes:
        return QStringLiteral("thirtyMinutes");
    case ArcadeExtension::unlimited:
        return QStringLiteral("unlimited");
    }
    return {};
}

} // namespace

// The extension paths below call this after setCallDuration, so that the countdown starts from the
// new length and not from the one that has run out.
void VideoRoomScreenV2::startCallTimer()
{
    m_controller->startCallTimer();
}

// ---- times up ----

void VideoRoomScreenV2::showTimesUpModal()
{
    // A call that is already ending gets no sheet: its choices would extend a round that is being
    // torn down.
    if (!mounted() || m_isEndingCall)
        return;
    if (!m_controller->canShowExtensionModal()) {
        roomExtensionLog(QStringLiteral("⚠️ VideoRoomV2: Times up but extension modal not allowed - "
                                        "modalOpen=%1, joining=%2, error=%3, reconnecting=%4, quality=%5")
                             .arg(roomExtensionFlag(m_controller->isExtensionModalOpen),
                                 roomExtensionFlag(m_controller->isJoiningChime()),
                                 roomExtensionFlag(m_controller->chimeError().has_value()),
                                 roomExtensionFlag(m_controller->isReconnecting()))
                             .arg(int(m_controller->connectionQuality())));
        return;
    }
    // The task is not awaited. A QCoro task runs at once up to its first wait, so
    // isExtensionModalOpen is already true when this call returns.
    openTimesUpSheet();
}

// The task lasts as long as the sheet is open. It marks the sheet as open, pauses the camera,
// hands the sheet one callback per outcome and then waits for it to close. The outcome itself is
// handled in those callbacks, not after the wait.
QCoro::Task<> VideoRoomScreenV2::openTimesUpSheet()
{
    QPointer<VideoRoomScreenV2> self(this);
    m_controller->isExtensionModalOpen = true;
    // Both notifiers live in the controller and outlast a single sheet. They are reset before the
    // sheet gets them, or a partner's extension from the previous round would still read as true
    // in this one.
    m_controller->partnerExtendedNotifier().setValue(false);
    m_controller->partnerCommittedNotifier().setValue(false);
    // Not awaited, so the sheet does not have to wait for the camera to switch off.
    pauseVideoForTimesUp();
    ExtensionModalOptions options;
    options.userTier = m_userTier;
    options.setRoom(extensionSheetRoom());
    options.roomId = m_args.roomId;
    options.token = m_args.token;
    // This callback and the ones after it hold a QPointer and not a plain this, because the sheet
    // may call back after the room has been destroyed; the call is then dropped.
    options.onGroupExtensionGranted = [self] {
        if (self)
            self->handleGroupExtensionGranted();
    };
    options.onExtend = [self](ArcadeExtension choice, bool coverBoth) {
        if (self)
            self->handleArcadeExtension(choice, coverBoth);
    };
    options.onExtendWithCoins = [self](ArcadeExtension choice, bool coverBoth) {
        if (self)
            self->handleCoinExtension(choice, coverBoth);
    };
    options.onShowPaywall = [self] {
        if (self)
            self->showPaywall();
    };
    options.onTimeout = [self] {
        if (self)
            self->handleTimesUpTimeout();
    };
    options.onEndCall = [self] {
        if (self)
            self->handleExplicitEndCall();
    };
    options.onPartnerExtended = [self] {
        if (self)
            self->handlePartnerExtended();
    };
    // The sheet gets the addresses of notifiers that the controller owns, so the controller has to
    // outlive the open sheet.
    options.partnerExtendedNotifier = &m_controller->partnerExtendedNotifier();
    options.partnerCommittedNotifier = &m_controller->partnerCommittedNotifier();
    co_await ExtensionModal::show(this, m_controller->extensionCount, m_controller->wasExtended, std::move(options));
    // The room may have gone during the wait, so members are touched only after this check.
    // Several handlers have cleared the flag earlier; clearing it again here covers the remaining
    // ways the sheet can close.
    if (stillShown(self))
        m_controller->isExtensionModalOpen = false;
}

// Switches the camera off and leaves in videoWasEnabledBeforeTimesUp whether
// resumeVideoAfterTimesUp has to switch it on again. In a real call with a running camera the
// engine does the switching; otherwise only the controller's flag changes.
QCoro::Task<> VideoRoomScreenV2::pauseVideoForTimesUp()
{
    QPointer<VideoRoomScreenV2> self(this);
    const QPointer<ChimeService> engine = m_controller->chimeService();
    if (m_isRealMode && engine && engine->isVideoEnabled()) {
        // Stored before the wait, because a choice on the sheet can start the resume while the
        // engine is still switching.
        m_controller->videoWasEnabledBeforeTimesUp = true;
        co_await engine->toggleVideo();
        if (stillShown(self))
            m_controller->setVideoEnabled(false);
        co_return;
    }
    // The microphone stays on: the two can still talk while the sheet is open.
    m_controller->videoWasEnabledBeforeTimesUp = m_controller->isVideoEnabled();
    if (m_controller->isVideoEnabled())
        m_controller->setVideoEnabled(false);
}

QCoro::Task<> VideoRoomScreenV2::resumeVideoAfterTimesUp()
{
    QPointer<VideoRoomScreenV2> self(this);
    // The camera was off before the sheet, so it stays off. A real call still raises the partner's
    // refresh key after 300 ms.
    if (!m_controller->videoWasEnabledBeforeTimesUp) {
        if (m_isRealMode && mounted()) {
            co_await Clock::delay(300);
            if (stillShown(self))
                m_controller->setPartnerVideoRefreshKey(m_controller->partnerVideoRefreshKey() + 1);
        }
        co_return;
    }
    // Cleared before any wait, so that a second resume does not switch the camera again.
    m_controller->videoWasEnabledBeforeTimesUp = false;
    if (!m_isRealMode) {
        m_controller->setVideoEnabled(true);
        co_return;
    }
    const QPointer<ChimeService> engine = m_controller->chimeService();
    // The engine offers a toggle and not a set: if the camera is already on again, toggling would
    // switch it off.
    if (!engine || engine->isVideoEnabled())
        co_return;
    co_await engine->toggleVideo();
    // Both pointers are checked again, since the room or the engine can be destroyed during the
    // wait.
    if (!stillShown(self) || !engine)
        co_return;
    // The state is read back from the engine and not assumed to be on, so a toggle that did not
    // take effect is not shown as a running camera.
    m_controller->setVideoEnabled(engine->isVideoEnabled());
    co_await Clock::delay(500);
    if (stillShown(self))
        m_controller->setPartnerVideoRefreshKey(m_controller->partnerVideoRefreshKey() + 1);
}

// ---- the user's own extension ----

void VideoRoomScreenV2::handleCoinExtension(ArcadeExtension choice, bool coverBoth)
{
    roomExtensionLog(QStringLiteral("🪙 VideoRoomV2: Coin extension - %1, coverBoth=%2")
                         .arg(roomExtensionName(choice), roomExtensionFlag(coverBoth)));
    // The coins have been taken by the time this runs, so the choice goes through the paid path,
    // which passes true for paidWithCoins.
    onExtensionPurchaseComplete(choice, coverBoth);
}

void VideoRoomScreenV2::handleArcadeExtension(ArcadeExtension choice, bool coverBoth)
{
    // The sheet grants this choice without payment: it is applied at once, with no coins to refund.
    roomExtensionLog(QStringLiteral("🎮 VideoRoomV2: Free extension - %1, coverBoth=%2")
                         .arg(roomExtensionName(choice), roomExtensionFlag(coverBoth)));
    applyOwnExtension(choice, coverBoth, false);
}

void VideoRoomScreenV2::onExtensionPurchaseComplete(ArcadeExtension choice, bool coverBoth)
{
    applyOwnExtension(choice, coverBoth, true);
}

// Free and paid choices meet here. The order is: record the payment, change the round, show the
// success overlay, tell the partner through the engine, and bring the camera back. The free path
// differs only in paidWithCoins.
void VideoRoomScreenV2::applyOwnExtension(ArcadeExtension choice, bool coverBoth, bool paidWithCoins)
{
    if (!mounted())
        return;
    VideoRoomController& c = *m_controller;
    const bool unlimited = choice == ArcadeExtension::unlimited;
    // The test reads as (not paid, or unlimited) ? 0 : price. A paid timed choice counts 2 when it
    // covers both and 1 otherwise; a free or an unlimited one counts 0 and so opens no grace
    // period below.
    const double coinsPaid = !paidWithCoins || unlimited ? 0 : (coverBoth ? 2 : 1);
    c.wasExtended = true;
    if (coinsPaid > 0) {
        c.extensionConfirmedAt = Clock::instance().now();
        c.extensionCoinsPaid = coinsPaid;
        c.isInGracePeriod = true;
    }
    if (unlimited) {
        c.isUnlimited = true;
        // Without this the old countdown would go on running in a call that no longer has a limit.
        c.cancelCallTimer();
        // Kept for later: handleExtensionMessage reads it when the partner's own unlimited message
        // arrives.
        c.paidForUnlimited = true;
        c.extensionSuccessMessage = c.partnerPaidForUnlimited ? QStringLiteral("You're now friends!")
                                                              : QStringLiteral("Friend request sent!");
        createFriendConnection();
    } else {
        ++c.extensionCount;
        c.setCallDuration(std::chrono::minutes(15));
        // Takes back the true set above, so the next times-up sheet is opened with wasExtended
        // false. An unlimited choice keeps it true.
        c.wasExtended = false;
        startCallTimer();
        c.extensionSuccessMessage = QStringLiteral("+15 minutes added");
    }
    c.showExtensionSuccess = true;
    c.extensionSuccessIsUnlimited = unlimited;
    // Called after the message and both overlay flags are set, because it rebuilds the screen at
    // once.
    scheduleExtensionSuccessClear();
    if (ChimeService* engine = c.chimeService()) {
        // These two strings are the ones handleExtensionMessage compares against, so both places
        // have to change together.
        const QString type = unlimited ? QStringLiteral("unlimited") : QStringLiteral("fifteenMinutes");
        engine->sendExtensionNotification(coverBoth, type);
        roomExtensionLog(QStringLiteral("📤 VideoRoomV2: Sent extension notification - %1, coverBoth=%2")
                             .arg(type, roomExtensionFlag(coverBoth)));
    }
    resumeVideoAfterTimesUp();
}

// Shows the overlay whose fields the caller has just filled, and takes it down later. Take two
// overlays one second apart: the first timer fires at 2.5 s with serial 1 while the member holds
// 2, and does nothing; the second clears the overlay at 3.5 s.
void VideoRoomScreenV2::scheduleExtensionSuccessClear()
{
    rebuild();
    const quint64 shown = ++m_extensionSuccessSerial;
    Clock::instance().schedule(kExtensionSuccessMs, this, [this, shown] {
        // A later overlay keeps its own 2.5 s.
        if (!mounted() || shown != m_extensionSuccessSerial)
            return;
        m_controller->showExtensionSuccess = false;
        rebuild();
    });
}

void VideoRoomScreenV2::createFriendConnection()
{
    roomExtensionLog(QStringLiteral("⚠️ Cannot create friend connection: missing matchedUserId or token"));
}

// ---- the partner's extension ----

void VideoRoomScreenV2::handlePartnerExtended()
{
    if (!mounted())
        return;
    roomExtensionLog(QStringLiteral("🎉 VideoRoomV2: Partner paid for both - extending"));
    // Tells handleExtensionMessage that the sheet has already applied this cover. Without the
    // increment the same message could add a second extension.
    ++m_partnerCoversApplied;
    VideoRoomController& c = *m_controller;
    c.isExtensionModalOpen = false;
    ++c.extensionCount;
    // 900 seconds are the same 15 minutes that the other path, applyExtension(15), would give.
    c.setCallDuration(std::chrono::seconds(900));
    c.showExtensionSuccess = true;
    c.extensionSuccessIsUnlimited = false;
    c.extensionSuccessMessage = QStringLiteral("Your match paid for you!\n2 min grace period applies");
    resumeVideoAfterTimesUp();
    startCallTimer();
    scheduleExtensionSuccessClear();
}

void VideoRoomScreenV2::handleExtensionMessage(const Json& data)
{
    const auto [extensionType, coverBoth] = VideoRoomController::readExtensionMessage(data);
    roomExtensionLog(QStringLiteral("📥 VideoRoomV2: Extension message - type=%1, coverBoth=%2")
                         .arg(extensionType.value_or(QStringLiteral("null")), roomExtensionFlag(coverBoth)));
    if (!extensionType)
        return;
    // An open times-up sheet applies a cover-both itself (it closes and hands over); then the
    // cover is not applied a second time here.
    const quint64 coversBefore = m_partnerCoversApplied;
    // The controller may reach handlePartnerExtended through the open sheet during this call. If
    // the counter was 0 and is now 1, the cover has been applied and applyExtension is skipped; if
    // it is still 0, it is applied below. The notice is shown in both cases.
    m_controller->handleExtensionMessage(data);
    if (!mounted())
        return;
    if (*extensionType == QLatin1String("unlimited") && m_controller->paidForUnlimited)
        createFriendConnection();
    // A partner who paid for themselves alone changes nothing more here: no time is added and no
    // notice appears.
    if (!coverBoth)
        return;
    if (m_partnerCoversApplied == coversBefore) {
        if (*extensionType == QLatin1String("fifteenMinutes"))
            applyExtension(15);
        else if (*extensionType == QLatin1String("unlimited"))
            applyExtension(kUnlimitedMinutes);
    }
    showNotice({ .text = *extensionType == QLatin1String("unlimited")
            ? QStringLiteral("Your match sent you a friend request!")
            : QStringLiteral("Your match covered your extension fee!"),
        .tone = Notice::Tone::pink,
        .durationMs = 3000,
        .icon = Notice::Icon::heart });
}

void VideoRoomScreenV2::applyExtension(int minutes)
{
    if (!mounted())
        return;
    VideoRoomController& c = *m_controller;
    // kUnlimitedMinutes is a threshold and not a length: 15 takes the timed branch and gives "+15
    // min", while kUnlimitedMinutes or more stops the countdown altogether.
    if (minutes < kUnlimitedMinutes) {
        applyTimedExtension(minutes,
            QStringLiteral("Your match covered your fee! +") + QString::number(minutes) + QStringLiteral(" min"));
    } else {
        c.isUnlimited = true;
        c.cancelCallTimer();
        c.showExtensionSuccess = true;
        c.extensionSuccessIsUnlimited = true;
        c.extensionSuccessMessage = QStringLiteral("Friend request received!");
        scheduleExtensionSuccessClear();
    }
    resumeVideoAfterTimesUp();
}

// Shared by the partner's cover and the group grant, which differ in minutes and message. It does
// not check mounted itself; both callers do so first. The duration is set before the timer starts,
// and the overlay fields before the rebuild.
void VideoRoomScreenV2::applyTimedExtension(int minutes, const QString& message)
{
    VideoRoomController& c = *m_controller;
    ++c.extensionCount;
    c.setCallDuration(std::chrono::minutes(minutes));
    c.wasExtended = false;
    startCallTimer();
    c.showExtensionSuccess = true;
    c.extensionSuccessIsUnlimited = false;
    c.extensionSuccessMessage = message;
    scheduleExtensionSuccessClear();
}

ExtensionSheetRoom VideoRoomScreenV2::extensionSheetRoom() const
{
    const ChimeService* engine = m_controller->chimeService();
    // The meeting's people when there is one (the user is among them), else the room's own list.
    const int people
        = engine && !engine->participants().isEmpty() ? int(engine->participants().size()) : int(m_participants.size());
    // The count is never below two. A meeting with 3 people gives 3; with no meeting and a list of
    // one person, max(2, 1) gives 2.
    return { .isBibleStudy = m_args.isBibleStudy,
        .isTeamMode = m_args.isTeamMode,
        .isGroupRoom = false,
        .participants = std::max(2, people) };
}

void VideoRoomScreenV2::handleGroupExtensionGranted()
{
    if (!mounted())
        return;
    // A Bible study round gets 30 minutes and any other room 15; the same number goes into the
    // countdown and the message.
    const int minutes = m_args.isBibleStudy ? 30 : 15;
    roomExtensionLog(QStringLiteral("👥 VideoRoomV2: Group extension granted - %1 minutes").arg(minutes));
    m_controller->isExtensionModalOpen = false;
    applyTimedExtension(minutes, QStringLiteral("+%1 minutes added").arg(minutes));
    resumeVideoAfterTimesUp();
}

// ---- how the sheet ends ----

void VideoRoomScreenV2::handleTimesUpTimeout()
{
    // Forgets that the camera was on, so a resume that still follows does not switch it back on
    // after the round is over.
    m_controller->videoWasEnabledBeforeTimesUp = false;
    m_controller->isExtensionModalOpen = false;
    requeueForMatchmaking(false);
}

void VideoRoomScreenV2::handleExplicitEndCall()
{
    // As on a timeout, the sheet's state is cleared before the call is ended.
    m_controller->videoWasEnabledBeforeTimesUp = false;
    m_controller->isExtensionModalOpen = false;
    endCall(SessionEndReason::completed);
}

void VideoRoomScreenV2::showPaywall()
{
    if (!FeatureFlags::isMonetizationFullUiEnabled())
        return;
    // The screen is created only when there is a navigator to push it to, so none is left without
    // an owner.
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new SubscriptionPaywallScreen);
}

// ---- the heart's sheet ----

void VideoRoomScreenV2::showExtensionModal()
{
    // Keeps a second sheet from opening on top of the times-up sheet, and any sheet from opening
    // during the end of the call.
    if (m_controller->isExtensionModalOpen || m_isEndingCall)
        return;
    QPointer<VideoRoomScreenV2> self(this);
    ExtensionModalOptions options;
    options.onExtendLegacy = [self] {
        if (self)
            self->handleUserExtendChoice(CoinsAction::extend15Min);
    };
    // The sheet has taken the coins for a paid choice: it is applied as on the times-up sheet.
    options.onExtendWithCoins = [self](ArcadeExtension choice, bool coverBoth) {
        if (self)
            self->handleCoinExtension(choice, coverBoth);
    };
    ExtensionModal::show(this, m_controller->extensionCount, m_controller->wasExtended, std::move(options));
}

void VideoRoomScreenV2::handleUserExtendChoice(CoinsAction action)
{
    if (!mounted())
        return;
    const double cost = CoinsActionDetails::cost(action);
    // A balance equal to the cost is enough: with 1 against a cost of 1 the test passes and 0 is
    // left. A smaller balance leads to the hearts screen with nothing deducted.
    if (m_heartsBalance < cost) {
        showGetHeartsScreen();
        return;
    }
    m_heartsBalance -= cost;
    m_controller->wasExtended = true;
    rebuild();
    showNotice({ .text = QStringLiteral("You want more time!"),
        .tone = Notice::Tone::success,
        .durationMs = 2000,
        .icon = Notice::Icon::check });
}
