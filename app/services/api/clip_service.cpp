/*
 * Turns each clip action into one request through the base service's get, post and deleteRequest
 * templates, giving each the function that reads its answer. The methods are not coroutines
 * themselves: they build path and body at once and return the helper's task. Calls about a single
 * clip take their path from clipPath, and those that can be tied to a showing in the feed pass
 * their body through withImpression.
 */
#include "app/services/api/clip_service.h"

#include "app/api/direct_request.h"

namespace {

// "video/clips/<id>/<action>", the id made fit for one path segment.
QString clipPath(const QString& clipId, const char* action)
{
    // Clip "abc" with action "like" gives "video/clips/abc/like". Only the id is encoded; action
    // is put in as it is and must already fit a path.
    return QStringLiteral("video/clips/") + DirectRequest::segment(clipId) + QLatin1Char('/') + QLatin1String(action);
}

// body with "impression_id" added when one is given.
Json withImpression(Json body, const std::optional<QString>& impressionId)
{
    // Only an absent id is left out; an empty one is still sent.
    if (impressionId)
        body["impression_id"] = *impressionId;
    return body;
}

} // namespace

ClipService& ClipService::instance()
{
    // Built on the first call and shared from then on; the private constructor leaves this as the
    // way to reach the service.
    static ClipService service;
    return service;
}

QCoro::Task<ApiResponse<ClipFeedResponse>> ClipService::getFeed(std::optional<QString> pageToken, QString token)
{
    QueryParams query { { QStringLiteral("limit"), QStringLiteral("20") } };
    // No token and an empty one both ask for the first page.
    if (pageToken && !pageToken->isEmpty())
        query.append({ QStringLiteral("next_token"), *pageToken });
    return get<ClipFeedResponse>(
        QStringLiteral("video/clips/feed/v2"), &ClipFeedResponse::fromJson, std::move(token), query);
}

QCoro::Task<ApiResponse<QList<ClipItem>>> ClipService::getClipsForRoom(QString roomId, QString token)
{
    // clipsOf wants a JsonReader while a FromJson is handed plain Json, so the lambda wraps the
    // answer first.
    const FromJson<QList<ClipItem>> read
        = [](const Json& json) { return ClipFeedResponse::clipsOf(JsonReader(json, QStringLiteral("room clips"))); };
    return get<QList<ClipItem>>(
        QStringLiteral("video/clips/room/") + DirectRequest::segment(roomId), read, std::move(token));
}

QCoro::Task<ApiResponse<Json>> ClipService::trackImpression(
    QString clipId, QString creatorUserId, std::optional<QString> impressionId, QString token)
{
    const Json body = withImpression({ { "creator_user_id", creatorUserId } }, impressionId);
    return post<Json>(clipPath(clipId, "impression"), body, &asIs, std::move(token));
}

QCoro::Task<ApiResponse<Json>> ClipService::trackView(
    QString clipId, std::optional<QString> impressionId, QString token, qint64 watchMs, double completionRate)
{
    const Json body = withImpression({ { "watch_ms", watchMs }, { "completion_rate", completionRate } }, impressionId);
    return post<Json>(clipPath(clipId, "view"), body, &asIs, std::move(token));
}

QCoro::Task<ApiResponse<Json>> ClipService::updateConsent(bool approved, QString clipId, QString token)
{
    // Giving and withdrawing consent use the same path; only the flag in the body tells them
    // apart.
    return post<Json>(clipPath(clipId, "consent"), Json { { "approved", approved } }, &asIs, std::move(token));
}

QCoro::Task<ApiResponse<Json>> ClipService::likeClip(QString clipId, std::optional<QString> impressionId, QString token)
{
    // Starts from an empty object because a default Json is null: without an impression the body
    // is {}.
    return post<Json>(clipPath(clipId, "like"), withImpression(Json::object(), impressionId), &asIs, std::move(token));
}

QCoro::Task<ApiResponse<Json>> ClipService::unlikeClip(QString clipId, QString token)
{
    // The same path as likeClip; the DELETE method is what takes the like back.
    return deleteRequest<Json>(clipPath(clipId, "like"), &asIs, std::move(token));
}

QCoro::Task<ApiResponse<Json>> ClipService::hideCreator(QString clipId, QString token)
{
    return post<Json>(clipPath(clipId, "hide-creator"), Json::object(), &asIs, std::move(token));
}

QCoro::Task<ApiResponse<Json>> ClipService::markNotInterested(QString clipId, QString token)
{
    return post<Json>(clipPath(clipId, "not-interested"), Json::object(), &asIs, std::move(token));
}

QCoro::Task<ApiResponse<Json>> ClipService::getExportUrl(QString clipId, QString token)
{
    return get<Json>(clipPath(clipId, "export-url"), &asIs, std::move(token));
}
