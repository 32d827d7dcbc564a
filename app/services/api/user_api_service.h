#pragma once

#include "app/api/base_api_service.h"

#include <QList>
#include <QSet>
#include <QStringList>

// Users as other screens see them: handle search, contacts by phone number, the blocked-user list
// and blocking, and the profile as a plain JSON object. Every call answers an ApiResponse.
class UserApiService : public BaseApiService {
public:
    // The answer's object, unchanged.
    QCoro::Task<ApiResponse<Json>> searchByHandle(QString searchText, QString token);
    // The answer's "matches" (absent or null: none); an element that is not an object fails the read.
    QCoro::Task<ApiResponse<QList<Json>>> lookupContactsByPhone(QStringList phoneNumbers, QString token);
    // The text form of each element of "blocked_user_ids" (absent or null: none).
    QCoro::Task<ApiResponse<QSet<QString>>> getBlockedUserIDs(QString token);
    // Blocks targetUserId for userId (the signed-in user).
    QCoro::Task<ApiResponse<Json>> blockUser(QString targetUserId, QString token, QString userId);
    QCoro::Task<ApiResponse<Json>> getUserProfile(QString token, QString userId);
    // Sends userId (the signed-in user) and then every entry of changes; an entry named "user_id"
    // replaces userId. The backend changes only the profile of the token's user.
    QCoro::Task<ApiResponse<Json>> updateUserProfile(QString token, Json changes, QString userId);
};
