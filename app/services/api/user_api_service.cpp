#include "app/services/api/user_api_service.h"

namespace {

void userApiServiceLog(const QString& line)
{
    qDebug().noquote() << "[UserApiService] " + line;
}

} // namespace

QCoro::Task<ApiResponse<Json>> UserApiService::searchByHandle(QString searchText, QString token)
{
    return get<Json>(QStringLiteral("handle/search"), &asIs, std::move(token), { { QStringLiteral("q"), searchText } });
}

QCoro::Task<ApiResponse<QList<Json>>> UserApiService::lookupContactsByPhone(QStringList phoneNumbers, QString token)
{
    userApiServiceLog(QStringLiteral("Looking up %1 phone numbers").arg(phoneNumbers.size()));
    const FromJson<QList<Json>> readMatches = [](const Json& json) {
        QList<Json> matches;
        if (const Json* list = JsonReader(json).optArray("matches")) {
            for (const Json& match : *list) {
                if (!match.is_object())
                    throw JsonFormatError(
                        QStringLiteral("a match is %1, not an object").arg(WireJson::kindName(match)));
                matches << match;
            }
        }
        return matches;
    };
    const Json body = { { "phone_numbers", phoneNumbers } };
    return post<QList<Json>>(QStringLiteral("contacts/lookup"), body, readMatches, std::move(token));
}

QCoro::Task<ApiResponse<QSet<QString>>> UserApiService::getBlockedUserIDs(QString token)
{
    const FromJson<QSet<QString>> readIds = [](const Json& json) {
        QSet<QString> ids;
        if (const Json* list = JsonReader(json).optArray("blocked_user_ids")) {
            for (const Json& id : *list)
                ids.insert(WireJson::text(id));
        }
        return ids;
    };
    return get<QSet<QString>>(QStringLiteral("getBlockedUserIDs"), readIds, std::move(token));
}

QCoro::Task<ApiResponse<Json>> UserApiService::blockUser(QString targetUserId, QString token, QString userId)
{
    const Json body = { { "user_id", userId }, { "target_user_id", targetUserId }, { "block", true } };
    return post<Json>(QStringLiteral("blockUser"), body, &asIs, std::move(token));
}

QCoro::Task<ApiResponse<Json>> UserApiService::getUserProfile(QString token, QString userId)
{
    return get<Json>(QStringLiteral("getUserInfo"), &asIs, std::move(token), { { QStringLiteral("user_id"), userId } });
}

QCoro::Task<ApiResponse<Json>> UserApiService::updateUserProfile(QString token, Json changes, QString userId)
{
    Json body = { { "user_id", userId } };
    if (changes.is_object()) {
        for (const auto& [key, value] : changes.items())
            body[key] = value;
    }
    return patch<Json>(QStringLiteral("updateUserInfo"), body, &asIs, std::move(token));
}
