#pragma once

#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

class AnimationController;
class ClockTimer;
class QLabel;
class CyberpunkBackground;
class QGraphicsOpacityEffect;
class StyledText;
class TalvioLogoWidget;

// The first screen: the brand animation over the magenta backdrop for at least three seconds,
// then the check of the saved session (restoring the stored token, user id and e-mail from the
// authentication client's session when they are missing), the launch link, and the hand-over to
// the gate after sign-in or to the sign-in screen. When the sign-in service gives no answer, or
// answers that it is throttling (429) or failing (5xx), the session is kept: the splash says why it
// waits and checks again when the network comes back (and every kOfflineRetryMs, as a service may
// come back unseen). Any other error of the check signs out locally and opens the sign-in screen.
class EnhancedSplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kLogoDurationMs = 1200;
    static constexpr qint64 kTextDurationMs = 1000;
    static constexpr qint64 kGetDataDelayMs = 2500;
    static constexpr qint64 kNextScreenDelayMs = 500;
    static constexpr qint64 kOfflineRetryMs = 15'000;
    static constexpr auto kOfflineText = "You're offline. Talvio will carry on when the connection is back.";
    static constexpr auto kServiceTroubleText
        = "Talvio's sign-in service is not available right now. Talvio will carry on when it is back.";
    // The sign-in screen's backgrounds, loaded into the image cache (keyed by these paths) while
    // the splash plays.
    static const QStringList kPrecachedImages;

    explicit EnhancedSplashScreen(QWidget* parent = nullptr);
    ~EnhancedSplashScreen() override;

    // Where the animation stands: the logo's opacity, scale and downward offset, the wordmark's
    // opacity and downward offset.
    double logoOpacity() const;
    double logoScale() const;
    double logoOffset() const;
    double textOpacity() const;
    double textOffset() const;
    // Waiting for the network or the sign-in service, with the line that says which showing.
    bool isOffline() const;

    // What the check of the saved session found: valid, or not (signed out), or not known for want
    // of an answer (unreachable) or for a throttling or failing sign-in service (serviceTrouble).
    enum class SessionCheck { valid, invalid, unreachable, serviceTrouble };

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void getData();
    QCoro::Task<> nextScreen();
    // The check and the hand-over; again after being offline.
    QCoro::Task<> checkAndHandOver();
    void showOffline(SessionCheck cause);
    void checkAgain();
    // Whether the saved session is valid, or could not be checked now. Never raises.
    static QCoro::Task<SessionCheck> validateAuthSession();
    // Stores the token, user id and e-mail of the authentication client's session; true when all
    // three were stored. Raises only the client's error that says the sign-in service gave no
    // answer or is throttling or failing.
    static QCoro::Task<bool> restoreSessionFromCognito();
    static void precacheImages();
    void layoutContent();

    AnimationController* m_controller;
    AnimationController* m_controllerText;
    CyberpunkBackground* m_background;
    TalvioLogoWidget* m_logo;
    QGraphicsOpacityEffect* m_logoOpacity;
    StyledText* m_wordmark;
    QGraphicsOpacityEffect* m_wordmarkOpacity;
    QLabel* m_offline;
    ClockTimer* m_retry;
    bool m_checking = false;
    bool m_linkProcessed = false;
    bool m_watchingNetwork = false;
};
