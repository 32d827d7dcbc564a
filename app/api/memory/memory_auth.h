#pragma once

#include <QString>

#include <QCoro/QCoroTask>

// Who the memory requests speak for: the Cognito session's ID token (not the stored one) and the
// stored user id.
struct MemoryAuth {
    QString idToken;
    QString userId;

    // Raises the session's token error unchanged, AppException "User not authenticated" without
    // an ID token and "User ID not found" without a stored user id.
    static QCoro::Task<MemoryAuth> current();
};
