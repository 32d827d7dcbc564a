/*
 * Holds the state of the Connect home and runs a search from the tap to the waiting screen.
 * startMatchFlow is the spine: it passes the gates in order (first questions, second questions,
 * photo, permissions, guidelines), goes on to solo matchmaking or the party lobby, and resets the
 * tab. Screens and camera are reached through the callbacks in m_ui, and changed() announces new
 * state. The work runs in coroutines that can outlive this object, so members are touched after an
 * await only once a QPointer has shown it is still there. The video chat flag tells whether the
 * camera belongs to a search or a room.
 */
#include "app/features/connect/home/connect_home_controller.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/async/completion.h"
#include "app/core/session/user_session.h"
#include "app/features/connect/matchmaking_waiting_controller.h"
#include "app/services/api/intake/intake_service.h"
#include "app/services/api/matching_api.h"
#include "app/services/api/user_service.h"
#include "app/services/api/video_chat_api.h"
#include "app/services/auth_service.h"
#include "app/services/call/video_permissions_helper.h"
#include "app/services/connect/video_chat_flow.h"
#include "app/services/profile/profile_image_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/matching_preferences.h"
#include "app/utils/platform_checker.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/animation_controller.h"

#include <QDebug>
#include <QPointer>

namespace {

void connectHomeLog(const QString& message)
{
    qDebug().noquote() << "[ConnectHome]" << message;
}

// Keeps the answers of several accounts on one machine apart: the prefix "intake_gender_" and the
// id "42" give "intake_gender_42".
QString perUserKey(const char* prefix, const QString& userId)
{
    return QString::fromLatin1(prefix) + userId;
}

// Lets joinOptions leave a blank field unset instead of passing an empty text.
std::optional<QString> unlessEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Any photo address is a photo, one kept on this machine too: the backend took that photo inline.
bool isUsablePhotoAddress(const std::optional<QString>& address)
{
    return address && !address->isEmpty();
}

// The keys of the onboarding signals passed with every join.
const QStringList& onboardingSignalKeys()
{
    // joinOptions looks the signals up by these same strings, so a change here has to be made
    // there too.
    static const QStringList keys { QStringLiteral("vibe_preference"), QStringLiteral("life_stage"),
        QStringLiteral("faith_journey"), QStringLiteral("church_place_id"), QStringLiteral("denomination"),
        QStringLiteral("city") };
    return keys;
}

// A search's interests: the intention alone.
QStringList interestsOf(const QString& intentId)
{
    return QStringList { intentId };
}

// Waits until the controller's run has come to rest at either end.
QCoro::Task<> animationSettled(AnimationController* controller)
{
    // At rest already: no status change would follow, and the wait would not end.
    if (!controller->isAnimating())
        co_return;
    Completion settled;
    auto connection = QObject::connect(controller, &AnimationController::statusChanged, controller,
        [settled](AnimationController::Status status) mutable {
            if (status == AnimationController::Status::dismissed || status == AnimationController::Status::completed)
                settled.complete();
        });
    // Ends the wait when the controller is destroyed in the middle of a run. It is a child of the
    // home controller, so this is how transitionTo gets to finish when the tab goes away during a
    // fade.
    QObject::connect(controller, &QObject::destroyed, [settled]() mutable { settled.complete(); });
    co_await settled;
    // The controller lives on, and without this each transition would leave another handler on it.
    QObject::disconnect(connection);
}

} // namespace

// The order matters: m_selectedIndex is a position in this list.
const QStringList& ConnectHomeController::intentionIds()
{
    static const QStringList ids { QStringLiteral("make_friends"), QStringLiteral("emotional_support"),
        QStringLiteral("bible_study") };
    return ids;
}

ConnectHomeController::ConnectHomeController(ConnectHomeUi ui, QObject* parent)
    : QObject(parent)
    , m_ui(std::move(ui))
    , m_phaseController(new AnimationController(kPhaseTransitionMs, this))
{
    // 1 means the current phase is fully shown. The first phase appears without a fade.
    m_phaseController->setValue(1.0);
}

ConnectHomeController::~ConnectHomeController() = default;

// ---- loading ----

QCoro::Task<> ConnectHomeController::loadPreferences()
{
    // Turns null when this object is destroyed during an await, after which no member may be
    // touched.
    QPointer<ConnectHomeController> self(this);
    MatchingPreferences& matching = MatchingPreferences::instance();
    Preferences& preferences = Preferences::instance();
    // Everything is read into locals and stored after the possible await, so listeners get one
    // changed() with the complete set.
    const std::optional<MatchingPreferences::LocalPin> pin = matching.getLocalPin();
    const double radius = matching.getLocalRadiusMiles();
    const bool guidelines = preferences.getBool(QString::fromLatin1(kGuidelinesKey)).value_or(false);
    const QString genderPreference = matching.getGenderPreference();
    QString userGender = matching.getUserGender();
    const QString intentionText = matching.getIntentionText();
    const qint64 ageMin = matching.getPreferredAgeMin();
    const qint64 ageMax = matching.getPreferredAgeMax();
    const QString language = matching.getPreferredLanguage();
    // With no gender saved, the intake answer stored for this account is used: "Male" and "Female"
    // map to their lower-case forms, another answer to "other". The result is saved, so the next
    // load finds it directly.
    if (userGender.isEmpty()) {
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        if (!self)
            co_return;
        if (userId && !userId->isEmpty()) {
            const QString answered = preferences.getString(perUserKey("intake_gender_", *userId)).value_or(QString());
            if (!answered.isEmpty()) {
                userGender = answered == QLatin1String("Male") ? QStringLiteral("male")
                    : answered == QLatin1String("Female")      ? QStringLiteral("female")
                                                               : QStringLiteral("other");
                matching.saveUserGender(userGender);
            }
        }
    }
    m_guidelinesAcknowledged = guidelines;
    m_localRadiusMiles = radius;
    if (pin) {
        // A stored pin fills in the place but does not switch local mode on; setLocalPin and
        // setLocalMode do that.
        m_localLatitude = pin->lat;
        m_localLongitude = pin->lng;
        m_localPinName = pin->name.isEmpty() ? QStringLiteral("Saved location") : pin->name;
    }
    m_genderPreference = genderPreference;
    m_userGender = userGender;
    m_intentionText = intentionText;
    m_ageMin = int(ageMin);
    m_ageMax = int(ageMax);
    m_preferredLanguage = language;
    emit changed();
    // Not awaited: the preferences show at once, and the signals follow with a changed() of their
    // own. Errors are caught inside, so none is lost in the dropped task.
    loadOnboardingSignals();
}

QCoro::Task<> ConnectHomeController::loadOnboardingSignals()
{
    QPointer<ConnectHomeController> self(this);
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self || !token || token->isEmpty())
            co_return;
        const QMap<QString, QString> answer = co_await MatchingApi::getOnboardingSignals(*token);
        if (!self || answer.isEmpty())
            co_return;
        // A key missing from the answer is stored as empty text, which clears an older value and
        // is later left out of the join.
        for (const QString& key : onboardingSignalKeys())
            m_signals.insert(key, answer.value(key));
        emit changed();
    } catch (...) {
        // A failure is only logged, as a search can run without the signals.
        connectHomeLog("Onboarding signals not loaded: " + exceptionText(std::current_exception()));
    }
}

// ---- phases and keys ----

void ConnectHomeController::setSelectedIndex(int index)
{
    index = std::clamp(index, 0, int(intentionIds().size()) - 1);
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit changed();
}

void ConnectHomeController::selectIntent(const QString& intentId)
{
    if (isBusy() || m_phase != Phase::categories || !intentionIds().contains(intentId))
        return;
    // Set at once, while m_phase changes only after the fade-out. In between, the phase is still
    // categories although a category is chosen.
    m_selectedCategory = intentId;
    QVariantMap properties;
    properties.insert(QStringLiteral("category"), intentId);
    MixpanelAnalyticsService::instance().track(QStringLiteral("connect_category_selected"), properties);
    emit changed();
    transitionTo(Phase::subOptions);
}

void ConnectHomeController::backToCategories()
{
    if (m_phase != Phase::subOptions)
        return;
    // Cleared before the fade-out ends, so the sub-options are on their way out with no category
    // set.
    m_selectedCategory.reset();
    emit changed();
    transitionTo(Phase::categories);
}

QCoro::Task<> ConnectHomeController::transitionTo(Phase phase)
{
    QPointer<ConnectHomeController> self(this);
    // Numbers the transitions so that the last one wins: if run 5 is still fading out when run 6
    // starts, run 5 finds the number changed after its wait and leaves the phase alone.
    const quint64 run = ++m_transitionRun;
    // Fades out, swaps the phase while nothing shows, then fades in. Setting the phase earlier
    // would switch the content in full view.
    m_phaseController->reverse();
    co_await animationSettled(m_phaseController);
    // A later transition or a reset took over meanwhile.
    if (!self || run != m_transitionRun)
        co_return;
    m_phase = phase;
    emit changed();
    m_phaseController->forward();
}

// Returns true when the key was used. Up and Down move the wheel in the categories phase alone;
// Return picks the intent there and starts a solo search among the sub-options.
bool ConnectHomeController::handleGlobalKey(int key, bool routeIsCurrent)
{
    if (!routeIsCurrent || isBusy())
        return false;
    const int last = int(intentionIds().size()) - 1;
    if (m_phase == Phase::categories && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        // Consumed also at either end of the wheel.
        setSelectedIndex(std::clamp(m_selectedIndex + (key == Qt::Key_Up ? -1 : 1), 0, last));
        return true;
    }
    if (key != Qt::Key_Return)
        return false;
    if (m_phase == Phase::categories) {
        selectIntent(intentionIds().at(m_selectedIndex));
    } else if (m_selectedCategory) {
        // The keyboard takes the intent's default mode: group for bible_study, 1on1 for the
        // others.
        startMatchFlow(true, enterMatchMode(*m_selectedCategory));
    }
    return true;
}

QString ConnectHomeController::enterMatchMode(const QString& intentId)
{
    return intentId == QLatin1String("bible_study") ? QStringLiteral("group") : QStringLiteral("1on1");
}

namespace {

std::optional<bool>& appleGroupOnlyOverride()
{
    // One value for the whole process; while it is unset, isGroupOnly asks the platform.
    static std::optional<bool> appleGroupOnly;
    return appleGroupOnly;
}

} // namespace

// bible_study is group only everywhere. The other two intents are so on Apple systems alone, or
// where the override says so, and an unknown id is not.
bool ConnectHomeController::isGroupOnly(const QString& intentId)
{
    if (intentId == QLatin1String("bible_study"))
        return true;
    const bool blocked = intentId == QLatin1String("make_friends") || intentId == QLatin1String("emotional_support");
    const bool apple = appleGroupOnlyOverride().value_or(PlatformChecker::isMacOS() || PlatformChecker::isIOS());
    return blocked && apple;
}

void ConnectHomeController::setAppleGroupOnlyPlatformOverride(std::optional<bool> appleGroupOnly)
{
    appleGroupOnlyOverride() = appleGroupOnly;
}

void ConnectHomeController::saveLastMode(const QString& intentId, const QString& mode)
{
    Preferences::instance().setString(QString::fromLatin1(kLastModePrefix) + intentId, mode);
}

// Like the setters after it, changes the state in memory for the next search and writes nothing to
// the preferences.
void ConnectHomeController::setGenderPreference(const QString& preference)
{
    m_genderPreference = preference;
    emit changed();
}

void ConnectHomeController::setUserGender(const QString& gender)
{
    m_userGender = gender;
    emit changed();
}

void ConnectHomeController::setAgeRange(int minimum, int maximum)
{
    m_ageMin = minimum;
    m_ageMax = maximum;
    emit changed();
}

void ConnectHomeController::setPreferredLanguage(const QString& language)
{
    m_preferredLanguage = language;
    emit changed();
}

void ConnectHomeController::setIntentionText(const QString& text)
{
    m_intentionText = text;
    emit changed();
}

void ConnectHomeController::setLocalPin(double latitude, double longitude, const QString& name, double radiusMiles)
{
    // Choosing a place also turns local mode on. setLocalMode(false) keeps the place, so it can be
    // turned on again without a new choice.
    m_isLocalMode = true;
    m_localLatitude = latitude;
    m_localLongitude = longitude;
    m_localPinName = name;
    m_localRadiusMiles = radiusMiles;
    emit changed();
}

void ConnectHomeController::setLocalMode(bool local)
{
    if (m_isLocalMode == local)
        return;
    m_isLocalMode = local;
    emit changed();
}

// ---- the search ----

QCoro::Task<> ConnectHomeController::startMatchFlow(bool solo, std::optional<QString> matchMode)
{
    if (isBusy())
        co_return;
    QPointer<ConnectHomeController> self(this);
    // A copy, so the whole flow keeps one intent even if the selection changes during an await.
    const QString intentId = m_selectedCategory.value_or(QString());
    m_matchMode = matchMode;
    trackFlowStarted(intentId, solo, matchMode);
    // Set before the first await, so the flow counts as running while the gates are open.
    m_isMatchFlowRunning = true;
    emit changed();

    // A gate stopped the search: the selfie comes back, whatever had let the camera go.
    const auto stop = [this] {
        m_isMatchFlowRunning = false;
        emit changed();
        m_ui.startCamera();
    };

    // False means either a gate that was not passed or an object that is gone. stop() uses this
    // object, so it may run in the first case only. The photo and permission gates below follow
    // the same pattern.
    if (!co_await checkPhase1OrShowGate()) {
        if (self)
            stop();
        co_return;
    }
    if (!self)
        co_return;

    if (co_await shouldShowPhase2Gate()) {
        if (!self)
            co_return;
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        if (!self)
            co_return;
        // Written before the wizard opens, so a skipped wizard counts as a prompt too and the user
        // is left alone for kPhase2EveryDays.
        Preferences::instance().setString(
            perUserKey("phase2_last_prompted_", userId.value_or(QString())), IsoDateTime::now().toString());
        // Finished or skipped, the search goes on.
        co_await m_ui.pushIntakeWizard(2);
    }
    if (!self)
        co_return;

    if (!co_await passPhotoGate()) {
        if (self)
            stop();
        co_return;
    }
    if (!self)
        co_return;
    if (!co_await passPermissionGate()) {
        if (self)
            stop();
        co_return;
    }
    if (!self)
        co_return;

    // The search's screens take the camera over.
    m_ui.releaseCamera();
    // From here on the camera counts as taken. Declined guidelines, the end of the party lobby and
    // a failed solo search lower the flag again.
    setVideoChatFlowActive(true);
    co_await Clock::delay(kBeforeSearchMs);
    if (!self)
        co_return;
    const bool mockMode = MatchingPreferences::instance().getMockMatchingMode();

    if (!m_guidelinesAcknowledged) {
        const bool accepted = co_await m_ui.showGuidelines();
        if (!self)
            co_return;
        if (!accepted) {
            // Lowered before stop(), which starts the tab's camera.
            setVideoChatFlowActive(false);
            stop();
            co_return;
        }
        // The member covers this session and the preference the later ones, so an accepted text is
        // not shown again.
        m_guidelinesAcknowledged = true;
        Preferences::instance().setBool(QString::fromLatin1(kGuidelinesKey), true);
    }

    if (solo) {
        co_await m_ui.playPing();
        if (!self)
            co_return;
        co_await startSoloMatchmaking(intentId, mockMode);
    } else {
        co_await m_ui.pushPartyLobby(intentId);
        // No party flow on this desktop ends in a room of this tab's: the camera is free again.
        setVideoChatFlowActive(false);
    }
    if (!self)
        co_return;
    // Runs however the search ended, so the tab is back at the categories before the camera
    // question is settled.
    resetAfterFlow();
    if (isVideoChatFlowActive())
        co_return; // a video room holds the camera; the tab starts it when the flag clears
    co_await Clock::delay(kCameraRestartMs);
    // Asked again because a room may have taken the camera during the pause.
    if (self && !isVideoChatFlowActive())
        m_ui.startCamera();
}

void ConnectHomeController::trackFlowStarted(
    const QString& intentId, bool solo, const std::optional<QString>& matchMode) const
{
    // Records the filters as they stand at the start; a flow without a mode is counted as
    // "default".
    MixpanelAnalyticsService::instance().track(QStringLiteral("matchmaking_flow_started"),
        QVariantMap { { QStringLiteral("category"), intentId }, { QStringLiteral("is_solo"), solo },
            { QStringLiteral("match_mode"), matchMode.value_or(QStringLiteral("default")) },
            { QStringLiteral("is_local_mode"), m_isLocalMode },
            { QStringLiteral("gender_preference"), m_genderPreference },
            { QStringLiteral("preferred_language"), m_preferredLanguage }, { QStringLiteral("age_min"), m_ageMin },
            { QStringLiteral("age_max"), m_ageMax } });
}

void ConnectHomeController::resetAfterFlow()
{
    // Makes a transition that is still fading out stale, so it cannot set its phase over this
    // reset.
    ++m_transitionRun;
    m_isMatchFlowRunning = false;
    m_selectedCategory.reset();
    m_phase = Phase::categories;
    m_selectedIndex = 0;
    // Jumps to fully shown; the reset has no fade.
    m_phaseController->setValue(1.0);
    // Announces the camera ahead of time, since startMatchFlow starts it only after a pause.
    m_ui.setCameraStarting(true);
    emit changed();
}

// Asks the nearest source first: the flag stored for this account, then the backend, then the user
// through the wizard. A missing user id or token ends in false without opening the wizard.
QCoro::Task<bool> ConnectHomeController::checkPhase1OrShowGate()
{
    QPointer<ConnectHomeController> self(this);
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (!self)
        co_return false;
    const QString flagKey = perUserKey("intake_phase1_complete_", userId.value_or(QString()));
    if (userId && Preferences::instance().getBool(flagKey).value_or(false))
        co_return true;
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !userId || userId->isEmpty() || !token || token->isEmpty())
        co_return false;
    bool complete = false;
    try {
        complete = co_await IntakeService::checkPhase1Completed(*token, *userId);
    } catch (...) {
        // A check that failed counts as not complete: the questions come next.
        qDebug().noquote() << QStringLiteral("⚠️ [ConnectHome] Phase 1 check failed: ")
                + exceptionText(std::current_exception());
    }
    if (!self)
        co_return false;
    if (complete) {
        // Stored so that later searches pass without asking the backend.
        Preferences::instance().setBool(flagKey, true);
        co_return true;
    }
    const bool finished = co_await m_ui.pushIntakeWizard(1);
    // No member is used from here on, so this await needs no check that the object still exists.
    if (!finished)
        co_return false;
    UserService::retryHandleAutoGenIfNeeded();
    co_return true;
}

// The second questions are due when they are not complete, the user has had more than
// kPhase2ConnectsAbove successful connections, and the last prompt is at least kPhase2EveryDays
// old. Backend errors are logged and the stored values decide, so a bad connection does not stop
// the search.
QCoro::Task<bool> ConnectHomeController::shouldShowPhase2Gate()
{
    QPointer<ConnectHomeController> self(this);
    Preferences& preferences = Preferences::instance();
    const QString userId = (co_await UserSession::instance().userId()).value_or(QString());
    if (!self || preferences.getBool(perUserKey("intake_phase2_complete_", userId)).value_or(false))
        co_return false;
    const QString connectsKey = perUserKey("successful_connects_", userId);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return false;
    if (token && !token->isEmpty() && !userId.isEmpty()) {
        bool complete = false;
        try {
            complete = co_await IntakeService::hasCompletedPhase2(*token, userId);
        } catch (...) {
            qDebug().noquote() << QStringLiteral("⚠️ [ConnectHome] Phase 2 server check failed: ")
                    + exceptionText(std::current_exception());
        }
        if (!self)
            co_return false;
        if (complete) {
            // The next call then ends at the first check.
            preferences.setBool(perUserKey("intake_phase2_complete_", userId), true);
            co_return false;
        }
        try {
            const std::optional<qint64> counted = co_await VideoChatApi::getSuccessfulConnectionCount(*token);
            if (!self)
                co_return false;
            if (counted)
                preferences.setInt(connectsKey, std::max(preferences.getInt(connectsKey).value_or(0), *counted));
        } catch (...) {
            qDebug().noquote() << QStringLiteral("⚠️ [ConnectHome] Server connection count reconciliation failed: ")
                    + exceptionText(std::current_exception());
        }
        if (!self)
            co_return false;
    }
    // A count equal to the limit is not enough yet.
    if (preferences.getInt(connectsKey).value_or(0) <= kPhase2ConnectsAbove)
        co_return false;
    const std::optional<QString> stored = preferences.getString(perUserKey("phase2_last_prompted_", userId));
    const std::optional<IsoDateTime> prompted = stored ? IsoDateTime::parse(*stored) : std::nullopt;
    // Not prompted before, or the stored date cannot be read: the prompt is due now.
    if (!prompted)
        co_return true;
    // Whole days, rounded down: 6 days and 23 hours count as 6.
    const qint64 days = (IsoDateTime::now().microsecondsSinceEpoch() - prompted->microsecondsSinceEpoch())
        / (24LL * 60 * 60 * 1000 * 1000);
    co_return days >= kPhase2EveryDays;
}

QCoro::Task<bool> ConnectHomeController::passPhotoGate()
{
    // Fails closed: a photo that cannot be read counts as none, and the sheet asks for one.
    std::optional<QString> address;
    try {
        address = Preferences::instance().getString(QString::fromLatin1(ProfileImageService::kProfileImageUrlKey));
    } catch (...) {
        connectHomeLog("Profile photo check failed: " + exceptionText(std::current_exception()));
    }
    if (isUsablePhotoAddress(address))
        co_return true;
    // The sheet's answer decides; the address is not read a second time.
    co_return co_await m_ui.showProfilePhotoGate();
}

QCoro::Task<bool> ConnectHomeController::passPermissionGate()
{
    QPointer<ConnectHomeController> self(this);
    // Fails closed: a check that fails counts as refused.
    bool granted = false;
    bool permanentlyDenied = false;
    try {
        // Looks first without asking, then asks, and finds out whether the refusal is permanent
        // only after a refusal.
        granted = co_await VideoPermissionsHelper::areAllPermissionsGranted();
        if (!granted)
            granted = co_await VideoPermissionsHelper::requestVideoPermissions();
        if (!granted)
            permanentlyDenied = co_await VideoPermissionsHelper::isPermanentlyDenied();
    } catch (...) {
        connectHomeLog("Permission check failed: " + exceptionText(std::current_exception()));
        granted = false;
    }
    if (granted)
        co_return true;
    // Comes after the granted case, which needs nothing from this object; the messages below do.
    if (!self)
        co_return false;
    // After a permanent refusal the system does not ask again, so a dialog takes over. Otherwise a
    // short message is enough, as the next search asks anew.
    if (permanentlyDenied)
        m_ui.showPermissionsDialog();
    else
        m_ui.showSnackBar(QStringLiteral("Camera and microphone are required for video chat."), kSnackBarMs);
    co_return false;
}

// Builds the filters of a join from the current state. A filter at its widest setting ("everyone",
// "any", 18 to 65) is left unset, and so is a blank text.
MatchmakingJoinOptions ConnectHomeController::joinOptions(bool force) const
{
    MatchmakingJoinOptions options;
    // A stored pin stays out of the join unless local mode is on.
    if (m_isLocalMode) {
        options.latitude = m_localLatitude;
        options.longitude = m_localLongitude;
        options.radiusMiles = m_localRadiusMiles;
    }
    if (m_genderPreference != QLatin1String("everyone"))
        options.genderPreference = m_genderPreference;
    options.userGender = unlessEmpty(m_userGender);
    options.intentionText = unlessEmpty(m_intentionText);
    // One changed bound sends both: 18 to 40 passes 18 as well as 40.
    if (m_ageMin != 18 || m_ageMax != 65) {
        options.preferredAgeMin = m_ageMin;
        options.preferredAgeMax = m_ageMax;
    }
    if (m_preferredLanguage != QLatin1String("any"))
        options.preferredLanguage = m_preferredLanguage;
    options.vibePreference = unlessEmpty(m_signals.value(QStringLiteral("vibe_preference")));
    options.lifeStage = unlessEmpty(m_signals.value(QStringLiteral("life_stage")));
    options.faithJourney = unlessEmpty(m_signals.value(QStringLiteral("faith_journey")));
    options.churchPlaceId = unlessEmpty(m_signals.value(QStringLiteral("church_place_id")));
    options.denomination = unlessEmpty(m_signals.value(QStringLiteral("denomination")));
    options.city = unlessEmpty(m_signals.value(QStringLiteral("city")));
    options.force = force;
    // Read from the member, so the fallback to a group in startSoloMatchmaking reaches the next
    // join.
    options.matchMode = m_matchMode;
    return options;
}

MatchmakingWaitingOptions ConnectHomeController::waitingOptions(
    const QString& token, const QString& intentId, bool mock) const
{
    return MatchmakingWaitingOptions { .token = token,
        .interests = interestsOf(intentId),
        .isMockMode = mock,
        .isLocalMode = m_isLocalMode,
        .showRequeueMessage = false };
}

// Runs one solo search with at most one second try, either as a group or with a fresh token. The
// intent comes by value because a coroutine's reference parameters may dangle once it has been
// suspended.
QCoro::Task<> ConnectHomeController::startSoloMatchmaking(QString intentId, bool mockMode)
{
    if (m_isSearching)
        co_return;
    QPointer<ConnectHomeController> self(this);
    m_isSearching = true;
    emit changed();
    // Uses this object, so after an await it may be called only when self is still set.
    const auto finish = [this] {
        m_isSearching = false;
        emit changed();
    };

    if (mockMode) {
        // Canned partners: nothing goes to the backend.
        co_await m_ui.pushWaitingScreen(waitingOptions(QStringLiteral("mock_token"), intentId, true), nullptr);
        if (self)
            finish();
        co_return;
    }

    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (!token || token->isEmpty()) {
        // Ends the searching state first, so the tab is not left searching behind the message.
        finish();
        setVideoChatFlowActive(false);
        co_await m_ui.showSessionExpired();
        co_return;
    }

    // On success this returns only after pushWaitingScreen has finished, so the tab counts as
    // searching for as long as that lasts.
    MatchmakingJoinResult result = co_await attemptMatchmaking(*token, intentId);
    if (!self)
        co_return;
    if (result == MatchmakingJoinResult::soloUnavailable) {
        // No solo match is on offer: the same search is tried once more as a group. The mode is
        // set before the call because joinOptions reads it there.
        m_matchMode = QStringLiteral("group");
        result = co_await attemptMatchmaking(*token, intentId);
    } else if (result == MatchmakingJoinResult::failed) {
        // The failure may come from an expired token, so one more try follows with a new one. If
        // the refresh fails too, the result stays failed and the message below appears.
        const ChatServiceResult<QString> refreshed = co_await AuthService::instance().refreshToken();
        if (!self)
            co_return;
        if (refreshed.isSuccess() && refreshed.data() && !refreshed.data()->isEmpty())
            result = co_await attemptMatchmaking(*refreshed.data(), intentId);
        else
            connectHomeLog("Token refresh failed: " + refreshed.errorMessage().value_or(QString()));
    }
    if (!self)
        co_return;
    if (result != MatchmakingJoinResult::success) {
        // No waiting screen took the camera over: it is the tab's again.
        setVideoChatFlowActive(false);
    }
    // alreadyInQueue gets no message here; attemptMatchmaking has put that question to the user.
    if (result == MatchmakingJoinResult::failed) {
        // Called before the message opens, for the same reason as above. The call at the end then
        // just repeats it.
        finish();
        co_await m_ui.showMatchmakingUnavailable();
        if (!self)
            co_return;
    }
    finish();
}

// Makes one join and, when it succeeds, shows the waiting screen. The service belongs to this
// method until it is handed over, so each earlier way out disposes of it or releases it. The token
// comes by value because callers pass one held in their own locals.
QCoro::Task<MatchmakingJoinResult> ConnectHomeController::attemptMatchmaking(QString token, QString intentId)
{
    QPointer<ConnectHomeController> self(this);
    auto* service = new MatchmakingService;
    MatchmakingJoinResult result = co_await service->startMatchmaking(interestsOf(intentId), token, joinOptions(false));
    // With the tab gone there is nobody to ask, and the service is disposed of below like after a
    // failure.
    if (result == MatchmakingJoinResult::alreadyInQueue && self) {
        const bool continueHere = co_await m_ui.askAlreadySearching();
        // The first service is finished with whatever the answer is; a forced join gets a new one.
        service->dispose();
        service->deleteLater();
        if (!self || !continueHere)
            co_return MatchmakingJoinResult::alreadyInQueue;
        service = new MatchmakingService;
        // force is true only here, after the user chose to continue in this place.
        result = co_await service->startMatchmaking(interestsOf(intentId), token, joinOptions(true));
    }
    if (result != MatchmakingJoinResult::success) {
        service->dispose();
        // Deleted from the event loop and not at once, since this coroutine may have been resumed
        // from within the service's own code.
        service->deleteLater();
        co_return result;
    }
    if (!self) {
        // Queued with no tab left to show it: leave again rather than stay queued unseen.
        MatchmakingService::release(service, QStringLiteral("screen_disposed"), token);
        co_return result;
    }
    // The waiting screen owns the service from here on.
    co_await m_ui.pushWaitingScreen(waitingOptions(token, intentId, false), service);
    co_return MatchmakingJoinResult::success;
}
