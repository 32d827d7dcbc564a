#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Hands the signed-in user's session token and user id to the layered chat module, which serves
// them synchronously: copies of what the session store (Preferences) holds.
class AuthBridge {
public:
    // Reads the token, the user id and the premium flag, in this order, into the copies.
    static QCoro::Task<> initialize();
    // The session store calls this after the token or the user id changed.
    static QCoro::Task<> refresh();
    // Drops the copies; the session store calls this on sign-out, so that the signed-out user's
    // token and id are handed out no more.
    static void forget();

    // The token, or the empty text when none is held.
    static QString getAuthToken();
    static const std::optional<QString>& authToken();
    static const std::optional<QString>& userId();
    static bool isPremium();
};
