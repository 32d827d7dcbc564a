#pragma once

#include "app/services/connect/matchmaking_service.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AnimationController;
struct MatchmakingWaitingOptions;

// What the Connect tab's logic asks of its screen: the screens, sheets and dialogs it opens and
// the selfie camera. Each awaited entry completes when what it showed has closed.
struct ConnectHomeUi {
    // Pushes the intake questionnaire of a phase (1 or 2) and gives its result (true once its
    // answers are saved).
    std::function<QCoro::Task<bool>(int phase)> pushIntakeWizard;
    // The profile photo sheet; true only when it closed after a successful upload.
    std::function<QCoro::Task<bool>()> showProfilePhotoGate;
    // The community guidelines; true only on "I Understand".
    std::function<QCoro::Task<bool>()> showGuidelines;
    // "Permissions Required", not awaited.
    std::function<void()> showPermissionsDialog;
    std::function<void(QString text, qint64 durationMs)> showSnackBar;
    // The short sound before a solo search; completes once it plays.
    std::function<QCoro::Task<>()> playPing;
    // Pushes the waiting screen (owning service, when given) and completes when it has left.
    std::function<QCoro::Task<>(MatchmakingWaitingOptions, MatchmakingService*)> pushWaitingScreen;
    // Pushes a new party's lobby and completes when it has left.
    std::function<QCoro::Task<>(QString intent)> pushPartyLobby;
    // "Matchmaking Unavailable" with its "OK".
    std::function<QCoro::Task<>()> showMatchmakingUnavailable;
    // "Already Searching": true on "Continue Here".
    std::function<QCoro::Task<bool>()> askAlreadySearching;
    // "Session Expired"; once closed, the sign-in screen in place of every route.
    std::function<QCoro::Task<>()> showSessionExpired;
    // The selfie camera: release it, start it when allowed, show that a start is coming.
    std::function<void()> releaseCamera;
    std::function<void()> startCamera;
    std::function<void(bool)> setCameraStarting;
};

// The logic of the Connect tab: the match filters and onboarding signals it loads, the two
// phases (pick an intention, pick how to match) with their 400 ms transition, its keys, and every
// search it starts, through the gates (intake phases 1 and 2, profile photo, camera and
// microphone, community guidelines) to the waiting screen or a party's lobby. It holds no widget:
// the screen renders it on changed() and carries out its ConnectHomeUi.
class ConnectHomeController : public QObject {
    Q_OBJECT
public:
    enum class Phase { categories, subOptions };

    static constexpr qint64 kPhaseTransitionMs = 400;
    static constexpr qint64 kBeforeSearchMs = 300;
    static constexpr qint64 kCameraRestartMs = 500;
    static constexpr qint64 kSnackBarMs = 4000;
    // The phase-2 questions are due from the fifth successful connection on, once a week.
    static constexpr qint64 kPhase2ConnectsAbove = 4;
    static constexpr qint64 kPhase2EveryDays = 7;
    static constexpr auto kGuidelinesKey = "general_guidelines_acknowledged";

    // The intentions in the wheel's order.
    static const QStringList& intentionIds();

    explicit ConnectHomeController(ConnectHomeUi ui, QObject* parent = nullptr);
    ~ConnectHomeController() override;

    // ---- loading ----
    QCoro::Task<> loadPreferences();
    QCoro::Task<> loadOnboardingSignals();

    // ---- phases and keys ----
    Phase phase() const { return m_phase; }
    // 0 to 1: how far the phase's content has come in.
    AnimationController* phaseAnimation() const { return m_phaseController; }
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    const std::optional<QString>& selectedCategory() const { return m_selectedCategory; }
    void selectIntent(const QString& intentId);
    // The back button of the sub-options.
    void backToCategories();
    // A key pressed while the tab is the shell's page; true when used. routeIsCurrent: nothing
    // (dialog, sheet, screen) lies above the tab.
    bool handleGlobalKey(int key, bool routeIsCurrent);

    // ---- the search ----
    // The match mode of the intention's Enter key: "group" for Bible study, else "1on1".
    static QString enterMatchMode(const QString& intentId);
    // Matched only in groups: Bible study everywhere; every intention on Apple platforms, where
    // one-to-one matching is closed. The override stands in for another platform in tests.
    static bool isGroupOnly(const QString& intentId);
    static void setAppleGroupOnlyPlatformOverride(std::optional<bool> appleGroupOnly);
    // Remembers how the user last matched for an intention ("group", "1on1" or "party").
    static void saveLastMode(const QString& intentId, const QString& mode);
    static constexpr auto kLastModePrefix = "connect_last_mode_";
    QCoro::Task<> startMatchFlow(bool solo, std::optional<QString> matchMode);
    bool isMatchFlowRunning() const { return m_isMatchFlowRunning; }
    bool isSearching() const { return m_isSearching; }
    bool isBusy() const { return m_isMatchFlowRunning || m_isSearching; }
    const std::optional<QString>& matchMode() const { return m_matchMode; }

    QCoro::Task<bool> checkPhase1OrShowGate();
    QCoro::Task<bool> shouldShowPhase2Gate();

    // ---- loaded values ----
    bool guidelinesAcknowledged() const { return m_guidelinesAcknowledged; }
    QString userGender() const { return m_userGender; }
    QString genderPreference() const { return m_genderPreference; }
    QString preferredLanguage() const { return m_preferredLanguage; }
    QString intentionText() const { return m_intentionText; }
    int ageMin() const { return m_ageMin; }
    int ageMax() const { return m_ageMax; }
    double localRadiusMiles() const { return m_localRadiusMiles; }
    std::optional<QString> localPinName() const { return m_localPinName; }
    bool isLocalMode() const { return m_isLocalMode; }
    void setLocalMode(bool local);
    std::optional<double> localLatitude() const { return m_localLatitude; }
    std::optional<double> localLongitude() const { return m_localLongitude; }

    // ---- the filters the preferences sheet edits (the sheet stores them) ----
    void setGenderPreference(const QString& preference);
    void setUserGender(const QString& gender);
    void setAgeRange(int minimum, int maximum);
    void setPreferredLanguage(const QString& language);
    void setIntentionText(const QString& text);
    // A place picked on the map: local matching turns on around it.
    void setLocalPin(double latitude, double longitude, const QString& name, double radiusMiles);
    QString onboardingSignal(const QString& key) const { return m_signals.value(key); }

signals:
    void changed();

private:
    QCoro::Task<> transitionTo(Phase phase);
    void resetAfterFlow();
    void trackFlowStarted(const QString& intentId, bool solo, const std::optional<QString>& matchMode) const;
    QCoro::Task<bool> passPhotoGate();
    QCoro::Task<bool> passPermissionGate();
    QCoro::Task<> startSoloMatchmaking(QString intentId, bool mockMode);
    QCoro::Task<MatchmakingJoinResult> attemptMatchmaking(QString token, QString intentId);
    MatchmakingJoinOptions joinOptions(bool force) const;
    MatchmakingWaitingOptions waitingOptions(const QString& token, const QString& intentId, bool mock) const;

    ConnectHomeUi m_ui;
    AnimationController* m_phaseController = nullptr;
    Phase m_phase = Phase::categories;
    int m_selectedIndex = 0;
    std::optional<QString> m_selectedCategory;
    bool m_isMatchFlowRunning = false;
    bool m_isSearching = false;
    std::optional<QString> m_matchMode;
    bool m_guidelinesAcknowledged = false;
    bool m_isLocalMode = false;
    std::optional<double> m_localLatitude;
    std::optional<double> m_localLongitude;
    std::optional<QString> m_localPinName;
    double m_localRadiusMiles = 10.0;
    QString m_genderPreference = QStringLiteral("everyone");
    QString m_userGender;
    QString m_intentionText;
    int m_ageMin = 18;
    int m_ageMax = 65;
    QString m_preferredLanguage = QStringLiteral("english");
    QHash<QString, QString> m_signals;
    quint64 m_transitionRun = 0;
};
