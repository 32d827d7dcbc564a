#pragma once

#include <QString>

#include <QCoro/QCoroTask>

// Completes the invite code a new user came with (kept under "pending_invite_code"), so both
// sides are credited. Nothing is shown to the user; the outcome is only tracked. The code is
// forgotten once the backend accepted it and kept otherwise. Never raises.
class InviteReferral {
public:
    static QCoro::Task<> complete(QString newUserId);

    static constexpr auto kPendingInviteCodeKey = "pending_invite_code";
};
