#include "app/models/dm_content.h"

#include "app/utils/media_url.h"

namespace {

// The getters of DMMessage decide what counts as a payload.
DMMessage dmContentMessage(const QString& content)
{
    DMMessage message;
    message.content = content;
    return message;
}

const Json* dmContentValue(const Json& payload, const char* key)
{
    const auto found = payload.find(key);
    return found == payload.end() || found->is_null() ? nullptr : &*found;
}

QString dmContentText(const Json& payload, const char* key, const QString& fallback)
{
    const Json* value = dmContentValue(payload, key);
    return value && value->is_string() ? value->get<QString>() : fallback;
}

qint64 dmContentWhole(const Json& payload, const char* key, qint64 fallback)
{
    const Json* value = dmContentValue(payload, key);
    return value ? WireJson::wholeNumber(*value).value_or(fallback) : fallback;
}

double dmContentReal(const Json& payload, const char* key, double fallback)
{
    const Json* value = dmContentValue(payload, key);
    return value && value->is_number() ? value->get<double>() : fallback;
}

QString dmContentWrite(const char* prefix, const Json& payload)
{
    return QLatin1String(prefix) + WireJson::dump(payload);
}

} // namespace

std::optional<DMCallEvent> DMCallEvent::read(const QString& content)
{
    const std::optional<Json> payload = dmContentMessage(content).callEventData();
    if (!payload)
        return std::nullopt;
    DMCallEvent event;
    event.callType = dmContentText(*payload, "call_type", event.callType);
    event.status = dmContentText(*payload, "status", event.status);
    event.durationSeconds = dmContentWhole(*payload, "duration_seconds", event.durationSeconds);
    return event;
}

QString DMCallEvent::content() const
{
    Json payload = Json::object();
    payload["call_type"] = callType;
    payload["status"] = status;
    payload["duration_seconds"] = durationSeconds;
    return dmContentWrite(DMMessage::kCallPrefix, payload);
}

std::optional<DMImageContent> DMImageContent::read(const QString& content)
{
    const std::optional<Json> payload = dmContentMessage(content).imageEventData();
    if (!payload)
        return std::nullopt;
    DMImageContent image;
    image.imageUrl = dmContentText(*payload, "image_url", image.imageUrl);
    image.width = dmContentWhole(*payload, "width", image.width);
    image.height = dmContentWhole(*payload, "height", image.height);
    image.sizeBytes = dmContentWhole(*payload, "size_bytes", image.sizeBytes);
    return image;
}

QString DMImageContent::content() const
{
    Json payload = Json::object();
    payload["image_url"] = imageUrl;
    payload["width"] = width;
    payload["height"] = height;
    payload["size_bytes"] = sizeBytes;
    return dmContentWrite(DMMessage::kImagePrefix, payload);
}

std::optional<QUrl> DMImageContent::usableImageUrl() const
{
    return MediaUrl::usable(imageUrl);
}

std::optional<DMAudioContent> DMAudioContent::read(const QString& content)
{
    const std::optional<Json> payload = dmContentMessage(content).audioEventData();
    if (!payload)
        return std::nullopt;
    DMAudioContent audio;
    audio.audioUrl = dmContentText(*payload, "audio_url", audio.audioUrl);
    audio.durationSeconds = dmContentWhole(*payload, "duration_seconds", audio.durationSeconds);
    audio.transcript = dmContentText(*payload, "transcript", audio.transcript);
    if (const Json* bars = dmContentValue(*payload, "waveform"); bars && bars->is_array()) {
        for (const Json& bar : *bars) {
            if (bar.is_number())
                audio.waveform.append(bar.get<double>());
        }
    }
    return audio;
}

QString DMAudioContent::content() const
{
    Json payload = Json::object();
    payload["audio_url"] = audioUrl;
    payload["duration_seconds"] = durationSeconds;
    payload["transcript"] = transcript;
    Json bars = Json::array();
    for (const double bar : waveform)
        bars.push_back(bar);
    payload["waveform"] = std::move(bars);
    return dmContentWrite(DMMessage::kAudioPrefix, payload);
}

std::optional<QUrl> DMAudioContent::usableAudioUrl() const
{
    return MediaUrl::usable(audioUrl);
}

std::optional<DMPartyInvite> DMPartyInvite::read(const QString& content)
{
    const std::optional<Json> payload = dmContentMessage(content).partyInviteData();
    if (!payload)
        return std::nullopt;
    DMPartyInvite invite;
    invite.partyId = dmContentText(*payload, "party_id", invite.partyId);
    invite.intent = dmContentText(*payload, "intent", invite.intent);
    invite.inviterName = dmContentText(*payload, "inviter_name", invite.inviterName);
    invite.memberCount = dmContentWhole(*payload, "member_count", invite.memberCount);
    invite.maxSize = dmContentWhole(*payload, "max_size", invite.maxSize);
    return invite;
}

std::optional<DMClipRequest> DMClipRequest::read(const QString& content)
{
    const std::optional<Json> payload = dmContentMessage(content).clipRequestData();
    if (!payload)
        return std::nullopt;
    DMClipRequest request;
    request.clipId = dmContentText(*payload, "clip_id", request.clipId);
    request.caption = dmContentText(*payload, "caption", request.caption);
    request.thumbnailUrl = dmContentText(*payload, "thumbnail_url", request.thumbnailUrl);
    request.durationS = dmContentReal(*payload, "duration_s", request.durationS);
    request.category = dmContentText(*payload, "category", request.category);
    request.requesterName = dmContentText(*payload, "requester_name", request.requesterName);
    return request;
}

QString DMClipRequest::content() const
{
    Json payload = Json::object();
    payload["clip_id"] = clipId;
    payload["caption"] = caption;
    payload["thumbnail_url"] = thumbnailUrl;
    payload["duration_s"] = durationS;
    payload["category"] = category;
    payload["requester_name"] = requesterName;
    return dmContentWrite(DMMessage::kClipRequestPrefix, payload);
}

qint64 DMClipRequest::wholeSeconds() const
{
    return WireJson::wholeNumber(Json(durationS)).value_or(0);
}

std::optional<QUrl> DMClipRequest::usableThumbnailUrl() const
{
    return MediaUrl::usable(thumbnailUrl);
}

DMContentKind DMContent::kindOf(const QString& content)
{
    const DMMessage message = dmContentMessage(content);
    if (message.isPartyDisbanded())
        return DMContentKind::partyDisbanded;
    if (message.isClipRequest())
        return DMContentKind::clipRequest;
    if (message.isClipApproved())
        return DMContentKind::clipApproved;
    if (message.isClipDeclined())
        return DMContentKind::clipDeclined;
    if (message.isPartyInvite())
        return DMContentKind::partyInvite;
    if (message.isCallEvent())
        return DMContentKind::callEvent;
    if (message.isAudioMessage())
        return DMContentKind::audio;
    if (message.isImageMessage())
        return DMContentKind::image;
    return DMContentKind::text;
}

QString DMContent::clipAnswer(const QString& clipId, bool approved)
{
    return QLatin1String(approved ? DMMessage::kClipApprovedPrefix : DMMessage::kClipDeclinedPrefix) + clipId;
}

std::optional<QString> DMContent::clipAnswerId(const QString& content)
{
    for (const char* prefix : { DMMessage::kClipApprovedPrefix, DMMessage::kClipDeclinedPrefix }) {
        const QLatin1String text(prefix);
        if (content.startsWith(text))
            return content.mid(text.size());
    }
    return std::nullopt;
}

bool DMContent::answers(const DMMessage& answer, const DMMessage& request)
{
    const std::optional<QString> answered = clipAnswerId(answer.content);
    const std::optional<DMClipRequest> asked = DMClipRequest::read(request.content);
    return answered && asked && !answered->isEmpty() && *answered == asked->clipId
        && answer.senderId != request.senderId;
}

QString DMContent::durationText(qint64 seconds)
{
    if (seconds < 60)
        return QString::number(seconds) + QLatin1Char('s');
    return QString::number(seconds / 60) + QStringLiteral("m ") + QString::number(seconds % 60) + QLatin1Char('s');
}
