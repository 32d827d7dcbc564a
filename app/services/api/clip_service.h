#pragma once

#include "app/api/base_api_service.h"
#include "app/models/clip_feed_response.h"
#include "app/models/clip_item.h"

#include <QList>

#include <optional>

// The highlight clips of calls: a call's own clips, the public feed, the user's consent to
// publishing a clip, and the signals the feed reports (impressions, views, likes, hiding). Every
// call answers an ApiResponse; those without a record of their own give the answer's object.
class ClipService : public BaseApiService {
public:
    static ClipService& instance();

    // Twenty clips a page; pageToken, when given and not empty, names the page.
    QCoro::Task<ApiResponse<ClipFeedResponse>> getFeed(std::optional<QString> pageToken, QString token);
    QCoro::Task<ApiResponse<QList<ClipItem>>> getClipsForRoom(QString roomId, QString token);
    QCoro::Task<ApiResponse<Json>> trackImpression(
        QString clipId, QString creatorUserId, std::optional<QString> impressionId, QString token);
    // completionRate is the share of the clip watched, 0 to 1.
    QCoro::Task<ApiResponse<Json>> trackView(
        QString clipId, std::optional<QString> impressionId, QString token, qint64 watchMs, double completionRate);
    QCoro::Task<ApiResponse<Json>> updateConsent(bool approved, QString clipId, QString token);
    QCoro::Task<ApiResponse<Json>> likeClip(QString clipId, std::optional<QString> impressionId, QString token);
    QCoro::Task<ApiResponse<Json>> unlikeClip(QString clipId, QString token);
    QCoro::Task<ApiResponse<Json>> hideCreator(QString clipId, QString token);
    QCoro::Task<ApiResponse<Json>> markNotInterested(QString clipId, QString token);
    // The answer holds "export_url".
    QCoro::Task<ApiResponse<Json>> getExportUrl(QString clipId, QString token);

private:
    ClipService() = default;
};
