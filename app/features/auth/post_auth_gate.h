#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

// The one router after a sign-in or a valid stored session: without stored credentials back to
// the sign-in screen, with an unverified (or unknown) phone to phone verification, else to a party
// join left pending before sign-in or to the main shell. Each ending replaces the whole stack. On
// the way it starts the generation of a handle for users who have none. No instances.
class PostAuthGate {
public:
    // Preferences key of the last handle generation attempt (local ISO-8601 time).
    static constexpr auto kHandleAutogenLastAttemptAt = "handle_autogen_last_attempt_at";
    // At most one generation attempt this often, until one succeeds.
    static constexpr qint64 kHandleAutogenThrottleSeconds = 300;
    static constexpr qint64 kHandleRequestTimeoutMs = 10'000;
    static constexpr auto kDefaultPartyIntent = "make_friends";

    // Completes when the final navigation has been requested; never raises.
    static QCoro::Task<> navigate(QWidget* context);
    // Starts the handle generation again when a user id and a token are stored; completes once
    // it has started.
    static QCoro::Task<> retryHandleAutoGenIfNeeded();

    // The generation itself, which the gate runs detached; completes when it has ended. Never
    // raises.
    static QCoro::Task<> autoGenerateHandle(QString userId, QString token);

private:
    static void tryAutoGenerateHandleInBackground(const QString& userId, const QString& token);
    static QCoro::Task<> navigateToPendingPartyOrHome(QPointer<QWidget> context, QString token);
};
