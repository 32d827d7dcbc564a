/*
 * Talks to the backend for video chat: queueing for a match, answering it, finding, creating,
 * joining and leaving rooms, and asking for more time. The functions build a JSON request with the
 * caller's token and pass it to DirectRequest, either through a helper that handles the outcome or
 * through send, where the status code is judged here. Failures come back as no value, an empty
 * list or false, while some refusals of a join or a match response become results the caller can
 * act on. No state is kept between calls, so room ids, session ids and tokens must be passed in
 * again.
 */
#include "app/services/api/video_chat_api.h"

#include "app/api/direct_request.h"
#include "app/config/build_decisions.h"
#include "app/config/env_config.h"
#include "app/core/notices/app_notices.h"
#include "app/utils/check_connectivity.h"
#include "app/utils/exception_text.h"
#include "packages/core/clock/clock.h"

#include <QDebug>

namespace {

const QString kVideoChatTag = QStringLiteral("VideoChatApi");
const QString kVideoChatNoInternet = QStringLiteral("No Internet Connection");

QUrl videoChatEndpoint(const QString& path, const QueryParams& query = {})
{
    return DirectRequest::url(EnvConfig::apiBaseUrl(), path, query);
}

void videoChatLog(const QString& line)
{
    qDebug().noquote() << line;
}

// Leaves the key out for a missing value and for empty text alike, so the backend sees no
// difference between the two.
void putIfNotEmpty(Json& body, const char* key, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        body[key] = *value;
}

Json roomIdBody(const QString& roomId)
{
    Json body = Json::object();
    body["room_id"] = roomId;
    return body;
}

// The rooms of a list answer; none unless it is a 200. One bad room fails the whole list (raises).
std::optional<QList<VideoRoom>> roomsIn(const HttpResponse& response)
{
    // Other success codes, 201 included, also count as no answer here.
    if (response.statusCode != 200)
        return std::nullopt;
    const Json answer = DirectRequest::object(response);
    QList<VideoRoom> rooms;
    // A 200 without "rooms" gives an empty list, which differs from the none given for another
    // status; loadVideoHistory passes that difference on.
    if (const Json* list = JsonReader(answer).optArray("rooms")) {
        for (const Json& room : *list)
            rooms.append(VideoRoom::fromJson(room));
    }
    return rooms;
}

} // namespace

// Builds the join request from the interests and whichever options are set. Most options are left
// out when they express no preference, so a missing key means "no constraint given"; the keys sent
// regardless are interests, max_group_size_preference and platform.
Json VideoChatApi::joinMatchmakingBody(const QStringList& interests, const MatchmakingJoinOptions& options)
{
    Json body = Json::object();
    body["interests"] = interests;
    // Unlike the other options, this key is sent even when unset, as an explicit null.
    body["max_group_size_preference"]
        = options.maxGroupSizePreference ? Json(*options.maxGroupSizePreference) : Json(nullptr);
    // The first interest doubles as the intent, so the order of the list matters: "music",
    // "prayer" sends the intent "music". With no interests the key is left out, and first() is not
    // called on an empty list, which Qt does not allow.
    if (!interests.isEmpty())
        body["intent"] = interests.first();
    // A position needs both coordinates, and a radius means nothing without a position. A latitude
    // of 40.5 and a radius of 25 without a longitude therefore send none of the three keys.
    if (options.latitude && options.longitude) {
        body["latitude"] = *options.latitude;
        body["longitude"] = *options.longitude;
        if (options.radiusMiles)
            body["local_radius_miles"] = *options.radiusMiles;
    }
    // "everyone" is the choice that filters nothing, so it is expressed by leaving the key out, as
    // "any" is for the language below.
    if (options.genderPreference && *options.genderPreference != QLatin1String("everyone"))
        body["gender_preference"] = *options.genderPreference;
    putIfNotEmpty(body, "user_gender", options.userGender);
    putIfNotEmpty(body, "intent_detail", options.intentionText);
    // The age range is sent whole or not at all: a minimum of 25 without a maximum is dropped.
    if (options.preferredAgeMin && options.preferredAgeMax) {
        body["preferred_age_min"] = *options.preferredAgeMin;
        body["preferred_age_max"] = *options.preferredAgeMax;
    }
    if (options.preferredLanguage && *options.preferredLanguage != QLatin1String("any"))
        body["preferred_language"] = *options.preferredLanguage;
    putIfNotEmpty(body, "vibe_preference", options.vibePreference);
    putIfNotEmpty(body, "life_stage", options.lifeStage);
    putIfNotEmpty(body, "faith_journey", options.faithJourney);
    putIfNotEmpty(body, "church_place_id", options.churchPlaceId);
    putIfNotEmpty(body, "denomination", options.denomination);
    putIfNotEmpty(body, "city", options.city);
    // Sent only when true; a missing key stands for false.
    if (options.force)
        body["force"] = true;
    body["platform"] = BuildDecisions::kPlatformName;
    putIfNotEmpty(body, "match_mode", options.matchMode);
    return body;
}

// Joins the queue and reports the status to show. None means that the device was offline, that the
// backend answered with a status refusedJoinStatus does not translate, or that something was
// raised on the way; the last case is logged.
QCoro::Task<std::optional<MatchmakingStatus>> VideoChatApi::joinMatchmaking(
    QString token, QStringList interests, MatchmakingJoinOptions options)
{
    try {
        if (!CheckConnectivity::isNetworkConnected()) {
            // A connection that is just coming back often answers the second time.
            const qint64 retryDelayMs = 500;
            co_await Clock::delay(retryDelayMs);
            // Connectivity is looked at a second time after the 500 ms pause, and the user is told
            // only if it is still missing. A connection that returned in between goes on to the
            // request as usual.
            if (!CheckConnectivity::isNetworkConnected()) {
                AppNotices::instance().post(kVideoChatNoInternet);
                co_return std::nullopt;
            }
        }
        const HttpRequest request
            = DirectRequest::jsonRequest("POST", videoChatEndpoint(QStringLiteral("/video/matchmaking/join")), token,
                joinMatchmakingBody(interests, options));
        const HttpResponse response = co_await DirectRequest::send(kVideoChatTag, request);
        if (response.statusCode == 200 || response.statusCode == 201)
            co_return MatchmakingStatus::fromJson(DirectRequest::object(response));
        // Still inside the try block, so an exception while reading the refusal's body also ends
        // in none.
        co_return refusedJoinStatus(response);
    } catch (...) {
        DirectRequest::logFailure(kVideoChatTag, QStringLiteral("joinMatchmaking"));
    }
    co_return std::nullopt;
}

// Turns a refused join into a status made on the device. 409 means already queued, whatever the
// body says. For 403 the body's "error" decides: "solo_matching_unavailable" gives
// kSoloUnavailable, while another text or none at all gives kRestricted. Other codes, such as 500,
// give none, which the caller of joinMatchmaking cannot tell from being offline.
std::optional<MatchmakingStatus> VideoChatApi::refusedJoinStatus(const HttpResponse& response)
{
    if (response.statusCode == 409)
        return MatchmakingStatus::fromStatus(QString::fromLatin1(MatchmakingStatus::kAlreadyInQueue));
    if (response.statusCode != 403)
        return std::nullopt;
    const QString error = DirectRequest::textOf(DirectRequest::object(response), "error").value_or(QString());
    if (error == QLatin1String("solo_matching_unavailable"))
        return MatchmakingStatus::fromStatus(QString::fromLatin1(MatchmakingStatus::kSoloUnavailable));
    qDebug().noquote() << QStringLiteral("[%1] Join refused as restricted: %2").arg(kVideoChatTag, error);
    return MatchmakingStatus::fromStatus(QString::fromLatin1(MatchmakingStatus::kRestricted));
}

// Not a coroutine itself: it returns the helper's task directly, so its own parameters are gone by
// the time the caller awaits. The request must therefore belong to the task, and the same holds
// for the other functions here that return a DirectRequest task.
QCoro::Task<std::optional<MatchmakingStatus>> VideoChatApi::getMatchmakingStatus(QString token)
{
    return DirectRequest::readOnSuccess<MatchmakingStatus>(kVideoChatTag,
        DirectRequest::jsonRequest("GET", videoChatEndpoint(QStringLiteral("/video/matchmaking/status")), token),
        &MatchmakingStatus::fromJson);
}

QCoro::Task<bool> VideoChatApi::leaveMatchmaking(std::optional<QString> queueSessionId, QString reason, QString token)
{
    Json body = Json::object();
    body["reason"] = reason;
    // The id is left out only when there is none; empty text would be sent as it is, unlike with
    // putIfNotEmpty.
    if (queueSessionId)
        body["queue_session_id"] = *queueSessionId;
    return DirectRequest::succeedsOnline(kVideoChatTag,
        DirectRequest::jsonRequest(
            "DELETE", videoChatEndpoint(QStringLiteral("/video/matchmaking/leave")), token, body));
}

// Sends the user's answer to a proposed match. A 200 gives the backend's object unchanged, and 429
// or 409 gives an object from refusedResponse, so callers must look at "status" and not take a
// value as success. Being offline, other codes and exceptions give none. The three leading texts
// share a type, so swapping response and roomId would still compile.
QCoro::Task<std::optional<Json>> VideoChatApi::respondToMatch(
    QString response, QString roomId, QString token, std::optional<QString> idempotencyKey)
{
    try {
        if (!CheckConnectivity::isNetworkConnected())
            co_return std::nullopt;
        Json body = roomIdBody(roomId);
        body["response"] = response;
        // A caller that repeats a response should pass the same key again, since a new one would
        // make the repeat look like a separate response.
        if (idempotencyKey)
            body["idempotency_key"] = *idempotencyKey;
        const HttpRequest request = DirectRequest::jsonRequest(
            "POST", videoChatEndpoint(QStringLiteral("/video/matchmaking/respond")), token, body);
        const HttpResponse answer = co_await DirectRequest::send(kVideoChatTag, request);
        if (answer.statusCode == 200)
            co_return DirectRequest::object(answer);
        if (answer.statusCode == 429 || answer.statusCode == 409)
            co_return refusedResponse(answer);
    } catch (...) {
        DirectRequest::logFailure(kVideoChatTag, QStringLiteral("respondToMatch"));
    }
    co_return std::nullopt;
}

// Builds the object for a refused match response: a status chosen from the code and the reason,
// overlaid with the body's own keys. A 429 with reason_code "daily_peep_limit_reached" gets that
// text as status; a 429 with another reason gets "rate_limited"; a 409 with no reason_code gets
// "conflict". A "status" in the body replaces the chosen one.
Json VideoChatApi::refusedResponse(const HttpResponse& response)
{
    const Json body = DirectRequest::object(response);
    Json result = Json::object();
    if (response.statusCode == 429) {
        // reason_code is preferred and "error" is the fallback; with neither, the reason is empty
        // and the answer counts as an ordinary rate limit.
        const QString reason = DirectRequest::textOf(body, "reason_code")
                                   .value_or(DirectRequest::textOf(body, "error").value_or(QString()));
        if (reason == QLatin1String("daily_peep_limit_reached")) {
            result["status"] = reason;
        } else {
            // The tests run in this order because the end iterator must not be dereferenced and
            // get<bool> raises on a value that is not a boolean. A missing key gives false; a key
            // that is present is copied over this value by the loop below.
            const auto retryable = body.find("retryable");
            result["status"] = "rate_limited";
            result["retryable"] = retryable != body.end() && retryable->is_boolean() && retryable->get<bool>();
        }
    } else {
        result["status"] = DirectRequest::textOf(body, "reason_code").value_or(QStringLiteral("conflict"));
    }
    // The answer's own keys win over the ones set above.
    for (const auto& [key, value] : body.items())
        result[key] = value;
    return result;
}

// A GET, so the room id travels in the query and not in a body as in peepSubscribe.
QCoro::Task<std::optional<Json>> VideoChatApi::matchPreviewStatus(QString roomId, QString token)
{
    const QueryParams query { { QStringLiteral("room_id"), roomId } };
    const HttpRequest request = DirectRequest::jsonRequest(
        "GET", videoChatEndpoint(QStringLiteral("/video/room/matchPreviewStatus"), query), token);
    return DirectRequest::objectOnSuccess(kVideoChatTag, request);
}

QCoro::Task<std::optional<Json>> VideoChatApi::peepSubscribe(QString roomId, QString token)
{
    const HttpRequest request = DirectRequest::jsonRequest(
        "POST", videoChatEndpoint(QStringLiteral("/video/room/peepSubscribe")), token, roomIdBody(roomId));
    return DirectRequest::objectOnSuccess(kVideoChatTag, request);
}

// None means that the count is unknown, because of another status, an exception or an answer
// without the number. It should not be shown as zero, which is a real count.
QCoro::Task<std::optional<qint64>> VideoChatApi::getSuccessfulConnectionCount(QString token)
{
    try {
        const HttpRequest request = DirectRequest::jsonRequest(
            "GET", videoChatEndpoint(QStringLiteral("/video/successful-connection-count")), token);
        const HttpResponse response = co_await DirectRequest::send(kVideoChatTag, request);
        if (response.statusCode == 200)
            co_return JsonReader(DirectRequest::object(response)).optInteger("successful_connections");
    } catch (...) {
        DirectRequest::logFailure(kVideoChatTag, QStringLiteral("getSuccessfulConnectionCount"));
    }
    co_return std::nullopt;
}

// Finds at most 30 rooms, the limit asked of the backend. Being offline, a status other than 200
// and an exception all give an empty list, so callers cannot tell a failure from a search without
// hits.
QCoro::Task<QList<VideoRoom>> VideoChatApi::searchRooms(QString query, QString token)
{
    if (!CheckConnectivity::isNetworkConnected())
        co_return QList<VideoRoom>();
    const QueryParams params { { QStringLiteral("q"), query }, { QStringLiteral("limit"), QStringLiteral("30") } };
    const HttpRequest request
        = DirectRequest::jsonRequest("GET", videoChatEndpoint(QStringLiteral("/video/rooms/search"), params), token);
    try {
        const HttpResponse response = co_await DirectRequest::send(kVideoChatTag, request);
        // One unreadable room makes roomsIn raise, so the catch below answers with an empty list
        // instead of the rooms read so far.
        co_return roomsIn(response).value_or(QList<VideoRoom>());
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Search rooms error: ") + exceptionText(std::current_exception());
    }
    co_return QList<VideoRoom>();
}

// For callers that just show the list: a failed load looks like an empty history. Use
// loadVideoHistory where the two must be told apart, for example to keep a list already on screen.
QCoro::Task<QList<VideoRoom>> VideoChatApi::getVideoHistory(QString token)
{
    const std::optional<QList<VideoRoom>> rooms = co_await loadVideoHistory(std::move(token));
    co_return rooms.value_or(QList<VideoRoom>());
}

// Asks for up to 20 past rooms. An empty list means that the backend answered with none; no value
// means offline, a status other than 200, or an exception.
QCoro::Task<std::optional<QList<VideoRoom>>> VideoChatApi::loadVideoHistory(QString token)
{
    if (!CheckConnectivity::isNetworkConnected())
        co_return std::nullopt;
    const QueryParams params { { QStringLiteral("limit"), QStringLiteral("20") } };
    const HttpRequest request
        = DirectRequest::jsonRequest("GET", videoChatEndpoint(QStringLiteral("/video/history"), params), token);
    try {
        const HttpResponse response = co_await DirectRequest::send(kVideoChatTag, request);
        co_return roomsIn(response);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Get video history error: ") + exceptionText(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<VideoRoom>> VideoChatApi::getRoomDetails(QString roomId, QString token)
{
    // The id is part of the path here, so it goes through segment before being joined to it.
    HttpRequest request = DirectRequest::jsonRequest(
        "GET", videoChatEndpoint(QStringLiteral("/video/room/") + DirectRequest::segment(roomId)), token);
    try {
        if (!CheckConnectivity::isNetworkConnected())
            co_return std::nullopt;
        const HttpResponse response = co_await DirectRequest::send(kVideoChatTag, std::move(request));
        if (response.statusCode != 200)
            co_return std::nullopt;
        // The room sits under "room" in the answer. Reading it happens inside the try block, so an
        // exception over a misshapen answer is logged and gives none.
        co_return VideoRoom::fromJson(JsonReader(DirectRequest::object(response)).object("room"));
    } catch (...) {
        videoChatLog(QStringLiteral("Get room details error: ") + exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

// Creates a public group room for up to 50 participants with recording off; the name is the one
// setting a caller can choose. The failure texts go to sendTellingUser along with the request.
QCoro::Task<std::optional<VideoRoom>> VideoChatApi::createRoom(QString roomName, QString token)
{
    Json body = Json::object();
    body["room_type"] = "GROUP";
    body["interest_tags"] = nullptr;
    body["is_public"] = true;
    body["recording_enabled"] = false;
    body["max_participants"] = 50;
    body["room_name"] = roomName;
    const FailureToasts toasts { QStringLiteral("Failed to create room"), false,
        QStringLiteral("Error creating room") };
    return DirectRequest::sendTellingUser<VideoRoom>(
        kVideoChatTag,
        DirectRequest::jsonRequest("POST", videoChatEndpoint(QStringLiteral("/video/room/create")), token, body),
        toasts,
        [](const HttpResponse& response) {
            // The new room is nested under "room", as in getRoomDetails, whereas joinRoom reads
            // its credentials from the top level of the answer.
            return VideoRoom::fromJson(JsonReader(DirectRequest::object(response)).object("room"));
        },
        true);
}

QCoro::Task<std::optional<ChimeCredentials>> VideoChatApi::joinRoom(QString roomId, QString token)
{
    const FailureToasts toasts { QStringLiteral("Failed to join room"), true, QStringLiteral("Error joining room") };
    return DirectRequest::sendTellingUser<ChimeCredentials>(kVideoChatTag,
        DirectRequest::jsonRequest(
            "POST", videoChatEndpoint(QStringLiteral("/video/room/join")), token, roomIdBody(roomId)),
        toasts,
        [](const HttpResponse& response) { return ChimeCredentials::fromJson(DirectRequest::object(response)); });
}

// True only when the backend answered 200. False covers being offline, in which case nothing was
// sent and the backend has not been told that the user left.
QCoro::Task<bool> VideoChatApi::leaveRoom(QString roomId, QString token)
{
    HttpRequest request = DirectRequest::jsonRequest(
        "POST", videoChatEndpoint(QStringLiteral("/video/room/leave")), token, roomIdBody(roomId));
    try {
        if (!CheckConnectivity::isNetworkConnected())
            co_return false;
        const HttpResponse response = co_await DirectRequest::send(kVideoChatTag, std::move(request));
        co_return response.statusCode == 200;
    } catch (...) {
        videoChatLog(QStringLiteral("Leave room error: ") + exceptionText(std::current_exception()));
    }
    co_return false;
}

// The duration comes from the caller in whole seconds: a call of a minute and a half is sent as
// 90.
QCoro::Task<std::optional<Json>> VideoChatApi::endSession(qint64 durationSeconds, QString roomId, QString token)
{
    Json body = roomIdBody(roomId);
    body["duration_seconds"] = durationSeconds;
    const HttpRequest request
        = DirectRequest::jsonRequest("POST", videoChatEndpoint(QStringLiteral("/video/session/end")), token, body);
    return DirectRequest::objectOnSuccess(kVideoChatTag, request);
}

QCoro::Task<std::optional<Json>> VideoChatApi::getGroupExtensionStatus(QString roomId, QString token)
{
    const QueryParams query { { QStringLiteral("room_id"), roomId } };
    const HttpRequest request = DirectRequest::jsonRequest(
        "GET", videoChatEndpoint(QStringLiteral("/video/extension/group-status"), query), token);
    return DirectRequest::objectOnSuccess(kVideoChatTag, request);
}

// Asks for an extension of a group call and returns the backend's object as it came. The five
// parameters are all QString and the scope comes before the type, so a mixed-up order compiles and
// sends values under the wrong keys.
QCoro::Task<std::optional<Json>> VideoChatApi::requestGroupExtension(
    QString coverScope, QString extensionType, QString productCode, QString roomId, QString token)
{
    Json body = roomIdBody(roomId);
    body["extension_type"] = extensionType;
    body["cover_scope"] = coverScope;
    body["product_code"] = productCode;
    const FailureToasts toasts { QStringLiteral("Extension request failed"), true,
        QStringLiteral("Error requesting extension") };
    return DirectRequest::sendTellingUser<Json>(kVideoChatTag,
        DirectRequest::jsonRequest(
            "POST", videoChatEndpoint(QStringLiteral("/video/extension/group-request")), token, body),
        toasts, &DirectRequest::object);
}
