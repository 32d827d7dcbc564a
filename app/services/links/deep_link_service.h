#pragma once

#include "app/core/async/completion.h"

#include <QMetaObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QUrl;

// Links that open the app, from the app-links plugin: the launch link and links that arrive while
// it runs. On the web app's host or the bare web domain, "/join/" + a share code leads to the
// party join screen, or waits in the preferences as a pending party join that the gate after
// sign-in opens. On the bare web domain, a "ref" (else "invite") code that starts with "TALVIO-"
// is kept as the referral code, replacing any earlier one. Everything else, a checkout's return
// too, is ignored. Failures are logged, never raised.
class DeepLinkService {
public:
    // The same link again within this time is handled once.
    static constexpr qint64 kDuplicateWindowMs = 3000;

    // Opens a route of the app's route table on the app-wide navigator and says whether it could:
    // false, opening nothing, while there is no navigator. The app sets it when its root view
    // starts; while it is unset no route opens.
    static inline std::function<bool(const QString& routeName)> openRoute;

    static DeepLinkService& instance();

    // Starts listening and capturing the launch link; a second call before dispose does nothing.
    void init();
    // Stops listening; a later init starts again, with no last link to suppress repeats of.
    void dispose();
    // Waits for the launch-link capture, then handles the launch link once, to the end (party
    // lookup and pending join included): true when there was one, false afterwards. A party link
    // found here is always kept as a pending join, since the splash screen runs the gate next.
    QCoro::Task<bool> processPendingInitialLink();

private:
    DeepLinkService() = default;
    QCoro::Task<> captureInitialLink(Completion capture);
    QCoro::Task<> handleLink(QString link);
    // False when link repeats the last link let through less than kDuplicateWindowMs ago.
    bool passesDuplicateCheck(const QUrl& link);
    QCoro::Task<> handlePartyJoin(QString shareCode);
    static void saveReferralCode(const QUrl& link);

    bool m_initialized = false;
    QMetaObject::Connection m_subscription;
    QMetaObject::Connection m_streamErrors;
    std::optional<Completion> m_capture;
    std::optional<QString> m_pendingInitialLink;
    std::optional<QString> m_lastLink;
    qint64 m_lastLinkAtMs = 0;
    bool m_handlingInitialLink = false;
};
