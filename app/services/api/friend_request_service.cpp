/*
 * Turns friend and friend-request calls into backend requests and hands each result back as an
 * ApiResponse. Lists, status checks, answers to a request and removals go through the inherited
 * get, post and deleteRequest helpers, each with a reader for the reply's JSON. Sending a new
 * request takes its own path: it builds an HttpRequest by hand, passes it on once and picks the
 * error text itself. The service keeps no data between calls, so the token comes in with each one.
 */
#include "app/services/api/friend_request_service.h"

#include "app/api/direct_request.h"
#include "app/api/session_refresh.h"
#include "app/config/env_config.h"
#include "app/utils/check_connectivity.h"
#include "app/utils/exception_text.h"

namespace {

using SendResponse = ApiResponse<FriendRequest>;

void friendRequestServiceLog(const QString& line)
{
    qDebug().noquote() << "[FriendRequestService] " + line;
}

// The refusal of a request sent too often: the weekly limit when the answer says so.
QString tooManyText(const QByteArray& body)
{
    // A 429 body that is not JSON, such as an HTML page, raises here and falls through to the
    // general text.
    try {
        const Json answer = WireJson::parse(body);
        const auto exceeded = answer.find("weekly_limit_exceeded");
        // The value has to be the boolean true; the text "true" or the number 1 gives the general
        // message.
        if (answer.is_object() && exceeded != answer.end() && exceeded->is_boolean() && exceeded->get<bool>()) {
            const auto limit = answer.find("weekly_requests_limit");
            // A limit of 3 gives "You've used all 3 friend requests this week"; a missing limit,
            // or one that is not an integer, counts as 5.
            const qint64 weekly = limit != answer.end() && limit->is_number_integer() ? limit->get<qint64>() : 5;
            return QStringLiteral("You've used all %1 friend requests this week. Resets Monday!").arg(weekly);
        }
    } catch (const JsonFormatError&) {
    }
    return QStringLiteral("Too many requests. Please try again later.");
}

QString refusalText(const HttpResponse& response)
{
    // Built first because both ways out need it: JSON without an "error" text, and a body that is
    // not JSON. A 503 with an HTML page gives "Error 503".
    const QString byStatus = QStringLiteral("Error %1").arg(response.statusCode);
    try {
        return WireJson::textOr(WireJson::parse(response.body), { "error" }, byStatus);
    } catch (const JsonFormatError&) {
        return byStatus;
    }
}

} // namespace

FriendRequestService& FriendRequestService::instance()
{
    static FriendRequestService service;
    return service;
}

QCoro::Task<ApiResponse<FriendsListResponse>> FriendRequestService::getFriends(QString token)
{
    // Not a coroutine: it returns the task made by get, and its own parameters are gone once it
    // has returned, so the token is moved on.
    return get<FriendsListResponse>(QStringLiteral("friends"), &FriendsListResponse::fromJson, std::move(token));
}

QCoro::Task<ApiResponse<FriendRequestsResponse>> FriendRequestService::getPendingRequests(QString token)
{
    return get<FriendRequestsResponse>(
        QStringLiteral("friend-requests"), &FriendRequestsResponse::fromJson, std::move(token));
}

QCoro::Task<ApiResponse<FriendRequestStatus>> FriendRequestService::getRequestStatus(QString userId, QString token)
{
    // Read as an optional status so that an answer without one is a success without data.
    const FromJson<std::optional<FriendRequestStatus>> read = [](const Json& json) {
        const std::optional<QString> status = JsonReader(json, QStringLiteral("status answer")).optString("status");
        return status ? std::optional(FriendRequestStatusText::fromString(*status)) : std::nullopt;
    };
    // Here the reply's data type is itself an optional, so {"status": null} or {} need not be an
    // error.
    const ApiResponse<std::optional<FriendRequestStatus>> answer = co_await get<std::optional<FriendRequestStatus>>(
        QStringLiteral("friend-request/status/") + DirectRequest::segment(userId), read, std::move(token));
    // The text is carried over because the two ApiResponse types differ; a failure without a text
    // becomes one with an empty text.
    if (!answer.success())
        co_return ApiResponse<FriendRequestStatus>::error(answer.error().value_or(QString()));
    // The data is an optional around an optional status. value_or removes the outer layer, so a
    // reply without data and a reply without a status both end as a success holding nothing.
    co_return ApiResponse<FriendRequestStatus>::success(answer.data().value_or(std::nullopt));
}

QCoro::Task<ApiResponse<FriendRequest>> FriendRequestService::acceptRequest(QString requestId, QString token)
{
    // The id travels in the path, so the body is an empty object.
    return post<FriendRequest>(QStringLiteral("friend-request/accept/") + DirectRequest::segment(requestId),
        Json::object(), &FriendRequest::fromJson, std::move(token));
}

QCoro::Task<ApiResponse<FriendRequest>> FriendRequestService::declineRequest(QString requestId, QString token)
{
    return post<FriendRequest>(QStringLiteral("friend-request/decline/") + DirectRequest::segment(requestId),
        Json::object(), &FriendRequest::fromJson, std::move(token));
}

QCoro::Task<ApiResponse<FriendRequest>> FriendRequestService::cancelRequest(QString requestId, QString token)
{
    return post<FriendRequest>(QStringLiteral("friend-request/cancel/") + DirectRequest::segment(requestId),
        Json::object(), &FriendRequest::fromJson, std::move(token));
}

QCoro::Task<ApiResponse<bool>> FriendRequestService::removeFriend(QString userId, QString token)
{
    // A reply without "success", or with a value that is not a boolean, reads as false instead of
    // raising. Callers therefore have to look at the data too, not just at whether the call
    // succeeded.
    const FromJson<bool> read = [](const Json& json) {
        const auto success = json.find("success");
        return success != json.end() && success->is_boolean() && success->get<bool>();
    };
    return deleteRequest<bool>(QStringLiteral("friends/") + DirectRequest::segment(userId), read, std::move(token));
}

QCoro::Task<ApiResponse<FriendRequest>> FriendRequestService::sendRequest(
    QString toUserId, QString token, std::optional<QString> source)
{
    // Both checks come before the request is built, so failing one sends nothing. Their order
    // picks the text: offline with an expired token reports the connection.
    if (!CheckConnectivity::isNetworkConnected())
        co_return SendResponse::error(QStringLiteral("No Internet Connection"));
    if (isTokenExpired(token))
        co_return SendResponse::error(QStringLiteral("Token expired"));

    Json body = { { "to_user_id", toUserId } };
    // Without a source the key is left out of the body, not sent as null.
    if (source)
        body["source"] = *source;
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(EnvConfig::apiBaseUrl() + QStringLiteral("/friend-request/send"));
    request.headers = getAuthHeaders(token);
    request.body = WireJson::dumpUtf8(body);
    request.timeoutMs = kSendTimeoutMs;

    // Each branch below, or the catch, fills this, which makes the dereference at the end valid; a
    // new branch has to fill it too.
    std::optional<SendResponse> answer;
    try {
        const HttpResponse response = co_await SessionRefresh::send(std::move(request));
        friendRequestServiceLog(QStringLiteral("friend-request/send → %1").arg(response.statusCode));
        // Tested before the general refusal, which would otherwise take a 429 as well. The body's
        // "error" text is not used for this status.
        if (response.statusCode == 429)
            answer = SendResponse::error(tooManyText(response.body));
        else if (!response.isSuccess())
            answer = SendResponse::error(refusalText(response));
        else
            answer = SendResponse::success(FriendRequest::fromJson(WireJson::parse(response.body)));
    } catch (...) {
        // Lost on the way back or unreadable; not sent again, as the backend may have taken it.
        friendRequestServiceLog("Sending the friend request failed: " + exceptionText(std::current_exception()));
        answer = SendResponse::error(QString::fromLatin1(kSendFailedText));
    }
    co_return *answer;
}
