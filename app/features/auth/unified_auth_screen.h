#pragma once

#include "app/features/auth/auth_mode.h"
#include "app/features/auth/sign_in_controller.h"
#include "app/platform/auth_results.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class AnimationController;
class AuthLoadingOverlay;
class EntranceMotion;
class QGraphicsOpacityEffect;
class QScrollArea;
class QVBoxLayout;
class SignInInitialView;
class SignInLogoGroup;
class UnifiedAuthFlow;

// The one screen through which a user signs in or creates an account, the
// navigator's root whenever no session is held. Its initial view offers Google
// and Apple (the user pool's hosted pages) and the e-mail flow, which takes
// over the screen in the e-mail, password and sign-up modes. The steps are its
// SignInController's; the screen shows them and performs where they lead:
// every sign-in ends in the hand-over to the gate.
class UnifiedAuthScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kFadeDurationMs = 600;
    static constexpr qint64 kFadeStartDelayMs = 100;
    static constexpr qint64 kOverlayFadeMs = 300;
    // At or below this width the texts are smaller.
    static constexpr int kNarrowWidth = 380;
    // On a wide window the fields and buttons keep to a readable column in the middle.
    static constexpr int kColumnMaxWidth = 560;

    explicit UnifiedAuthScreen(QWidget* parent = nullptr);
    ~UnifiedAuthScreen() override;

    AuthMode authMode() const { return m_mode; }
    const std::optional<QString>& email() const { return m_email; }
    bool isLoading() const;
    // The opacity of the area below the logo (all of the screen outside the
    // initial mode).
    double lowerAreaOpacity() const;
    // The e-mail flow while a mode other than initial is shown.
    UnifiedAuthFlow* authFlow() const;
    // The staggered entrance of the initial view, by element name ("logoGroup",
    // "googleButton", ...); null outside the initial view.
    const EntranceMotion* entrance(const QString& element) const;

    // A mode change asked for by the e-mail flow; it takes effect once the lower
    // area has faded out, and only the last change asked for during one fade-out
    // is applied.
    void updateAuthMode(AuthMode mode, std::optional<QString> email = std::nullopt);
    // The Google or Apple sign-in through the hosted pages.
    QCoro::Task<> handleSocialSignIn(AuthProvider provider);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void initializeAnimations();
    void buildLowerArea();
    void showInitialView();
    void showFlow();
    void applyNarrowLayout();
    // The content's margins: the mode's own, widened to keep the column readable.
    void applyColumnMargins();
    void setLoading(bool loading);
    void applyPendingMode();
    void applyLowerOpacity();

    // Runs a step of the controller, then the hand-over when it leads there.
    QCoro::Task<> perform(QCoro::Task<SignInController::Next> step);
    void handleMockAuthentication();
    void cancel();
    void openTermsScreen();
    QCoro::Task<> openPrivacyPolicy();

    SignInController* m_controller;
    AuthMode m_mode = AuthMode::initial;
    std::optional<QString> m_email;
    std::optional<std::pair<AuthMode, std::optional<QString>>> m_pendingMode;

    AnimationController* m_fadeController;
    double m_lowerOpacity = 0.0;
    QPointer<QGraphicsOpacityEffect> m_flowFade;
    AnimationController* m_overlayController;

    QWidget* m_background = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    SignInLogoGroup* m_logoGroup = nullptr;
    QWidget* m_lowerArea = nullptr;
    SignInInitialView* m_initialView = nullptr;
    QPointer<UnifiedAuthFlow> m_flow;
    AuthLoadingOverlay* m_overlay = nullptr;
};
