#pragma once

#include "app/features/auth/auth_mode.h"
#include "app/platform/auth_results.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class AnimationController;
class EntranceEffect;
class EntranceMotion;
class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SocialSignInButton;
class StyledText;
class TalvioLogoWidget;
class UnifiedAuthFlow;

// The one screen through which a user signs in or creates an account, the
// navigator's root whenever no session is held. Its initial view offers Google
// and Apple (the user pool's hosted pages) and the e-mail flow, which takes
// over the screen in the e-mail, password and sign-up modes. Every sign-in ends
// in the hand-over: the onboarding check, the user's names, the backend record
// of a new social user, a pending invite, the terms' acceptance, then the gate.
class UnifiedAuthScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kFadeDurationMs = 600;
    static constexpr qint64 kFadeStartDelayMs = 100;
    static constexpr qint64 kOverlayFadeMs = 300;
    // A new sign-in on macOS starts from a clean client after this pause.
    static constexpr qint64 kSignOutPauseMs = 300;
    static constexpr int kUserRecordAttempts = 2;
    static constexpr qint64 kUserRecordRetryDelayMs = 2000;
    // At or below this width the texts are smaller.
    static constexpr int kNarrowWidth = 380;

    explicit UnifiedAuthScreen(QWidget* parent = nullptr);
    ~UnifiedAuthScreen() override;

    AuthMode authMode() const { return m_mode; }
    const std::optional<QString>& email() const { return m_email; }
    bool isLoading() const { return m_loading; }
    // The opacity of the area below the logo (all of the screen outside the
    // initial mode).
    double lowerAreaOpacity() const;
    // The e-mail flow while a mode other than initial is shown.
    UnifiedAuthFlow* authFlow() const;
    // The staggered entrance of the initial view, by element name ("logoGroup",
    // "googleButton",
    // ...); null outside the initial view.
    const EntranceMotion* entrance(const QString& element) const;

    // A mode change asked for by the e-mail flow; it takes effect once the lower
    // area has faded out, and only the last change asked for during one fade-out
    // is applied.
    void updateAuthMode(AuthMode mode, std::optional<QString> email = std::nullopt);
    // Completes a sign-in: the onboarding check, the names, the record of a new
    // social user, the invite, then the hand-over to the gate. Raises what
    // escapes those steps.
    QCoro::Task<> checkAndNavigateUser(bool isSocialSignIn = false, bool isExistingUser = false,
        std::optional<QString> firstName = std::nullopt, std::optional<QString> lastName = std::nullopt,
        QString nameSource = QStringLiteral("default"));
    // checkAndNavigateUser for an e-mail sign-in, with what escapes it only
    // logged.
    QCoro::Task<> completeSignIn();
    // The Google or Apple sign-in through the hosted pages.
    QCoro::Task<> handleSocialSignIn(AuthProvider provider);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void initializeAnimations();
    void buildLowerArea();
    QWidget* buildLogoGroup();
    QWidget* buildInitialView();
    void startEntrance();
    void applyNarrowLayout();
    void setLoading(bool loading);
    void applyPendingMode();
    void applyLowerOpacity();

    QCoro::Task<> checkAuthStatus();
    // Whether the user answered the intake questions; false on any failure.
    static QCoro::Task<bool> checkIfUserHasSeenOnboarding(QString userId);
    // Two attempts, 2 s apart; after both fail the record is left to the inbox to
    // create.
    static QCoro::Task<> createUserRecord(QString firstName, QString lastName, QString token, QString userId);
    QCoro::Task<> navigateToMainAppOrPhoneVerification();
    void handleMockAuthentication();
    void cancel();
    void openTermsScreen();
    void openPrivacyPolicy();

    AuthMode m_mode = AuthMode::initial;
    std::optional<QString> m_email;
    bool m_loading = false;
    std::optional<std::pair<AuthMode, std::optional<QString>>> m_pendingMode;

    AnimationController* m_fadeController;
    double m_lowerOpacity = 0.0;
    QList<QPointer<EntranceEffect>> m_fadedEffects;
    QPointer<QGraphicsOpacityEffect> m_flowFade;
    AnimationController* m_overlayController;

    QWidget* m_background = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_logoGroup = nullptr;
    QWidget* m_lowerArea = nullptr;
    QWidget* m_initialView = nullptr;
    QPointer<UnifiedAuthFlow> m_flow;
    TalvioLogoWidget* m_logo = nullptr;
    StyledText* m_wordmark = nullptr;
    StyledText* m_heading = nullptr;
    QList<SocialSignInButton*> m_methodButtons;
    QHash<QString, EntranceMotion*> m_entrances;
    QWidget* m_overlay = nullptr;
};
