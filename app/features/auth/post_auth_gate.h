#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

// The one router after a sign-in or a valid stored session: without stored credentials back to
// the sign-in screen, with an unverified (or unknown) phone to phone verification, else to a party
// join left pending before sign-in or to the main shell. Each ending replaces the whole stack. On
// the way it starts UserService's generation of a handle for users who have none. It sends no
// request of its own: the services do. No instances.
class PostAuthGate {
public:
    static constexpr auto kDefaultPartyIntent = "make_friends";

    // Completes when the final navigation has been requested; never raises.
    static QCoro::Task<> navigate(QWidget* context);

private:
    static QCoro::Task<> navigateToPendingPartyOrHome(QPointer<QWidget> context, QString token);
};
