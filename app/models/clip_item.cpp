#include "app/models/clip_item.h"

#include "app/utils/json_date_time.h"
#include "app/utils/json_or_null.h"

namespace {

// Any JSON number, a fraction dropped; 0 when absent or null.
qint64 count(const JsonReader& r, const char* key)
{
    if (!r.hasValue(key))
        return 0;
    r.number(key); // a number, else a format error
    // Beyond the range of a count the value is no count at all.
    const std::optional<qint64> number = WireJson::wholeNumber(r.json().at(key));
    if (!number)
        r.fail(key, QStringLiteral("count out of range"));
    return *number;
}

QString clipText(const JsonReader& r, const char* key)
{
    return r.optString(key).value_or(QString());
}

} // namespace

ClipItem ClipItem::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("ClipItem"));
    ClipItem clip;
    clip.clipId = clipText(r, "clip_id");
    clip.roomId = clipText(r, "room_id");
    clip.creatorUserId = clipText(r, "creator_user_id");
    clip.partnerUserId = clipText(r, "partner_user_id");
    clip.creatorName = r.optString("creator_name");
    clip.partnerName = r.optString("partner_name");
    clip.videoUrl = r.optString("video_url");
    clip.thumbnailUrl = r.optString("thumbnail_url");
    clip.captionText = clipText(r, "caption_text");
    clip.highlightReason = clipText(r, "highlight_reason");
    clip.category = clipText(r, "category");
    clip.durationS = r.optNumber("duration_s").value_or(0);
    clip.viewCount = count(r, "view_count");
    clip.likeCount = count(r, "like_count");
    clip.consentStatus = clipText(r, "consent_status");
    clip.feedStatus = clipText(r, "feed_status");
    clip.renderStatus = clipText(r, "render_status");
    clip.createdAt = JsonDateTime::readLenient(r, "created_at").value_or(IsoDateTime::now());
    clip.userLiked = r.optBoolean("user_liked").value_or(false);
    clip.impressionId = r.optString("impression_id");
    return clip;
}

Json ClipItem::toJson() const
{
    Json json = Json::object();
    json["clip_id"] = clipId;
    json["room_id"] = roomId;
    json["creator_user_id"] = creatorUserId;
    json["partner_user_id"] = partnerUserId;
    json["creator_name"] = orNull(creatorName);
    json["partner_name"] = orNull(partnerName);
    json["video_url"] = orNull(videoUrl);
    json["thumbnail_url"] = orNull(thumbnailUrl);
    json["caption_text"] = captionText;
    json["highlight_reason"] = highlightReason;
    json["category"] = category;
    json["duration_s"] = durationS;
    json["view_count"] = viewCount;
    json["like_count"] = likeCount;
    json["consent_status"] = consentStatus;
    json["feed_status"] = feedStatus;
    json["render_status"] = renderStatus;
    json["created_at"] = JsonDateTime::toJson(createdAt);
    json["user_liked"] = userLiked;
    if (impressionId)
        json["impression_id"] = *impressionId;
    return json;
}

ClipItem ClipItem::copyWith(
    std::optional<QString> consentStatus, std::optional<qint64> likeCount, std::optional<bool> userLiked) const
{
    ClipItem copy = *this;
    copy.consentStatus = consentStatus.value_or(this->consentStatus);
    copy.likeCount = likeCount.value_or(this->likeCount);
    copy.userLiked = userLiked.value_or(this->userLiked);
    return copy;
}

qint64 ClipItem::wholeSeconds() const
{
    return WireJson::wholeNumber(Json(durationS)).value_or(0);
}

qint64 ClipItem::lengthMs() const
{
    return WireJson::wholeNumber(Json(durationS * 1000)).value_or(0);
}
