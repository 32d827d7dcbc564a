/*
 * Maps direct messaging onto backend requests: channels, messages, reactions, media uploads,
 * transcription, registration and websocket credentials. Each method builds its path and body and
 * returns the task of a base service helper, with the reader that turns the answer into a model.
 * Paths inside a channel are built by channelPath and messagePath, which encode the ids, so
 * callers pass them raw. The class adds no state of its own, so the token comes in with each call.
 */
#include "app/services/api/dm_service.h"

#include "app/api/direct_request.h"
#include "app/models/create_channel_request.h"
#include "app/utils/log_redaction.h"

#include <QDebug>

namespace {

QString channelPath(const QString& channelId, const QString& rest)
{
    // Only the channel id is encoded here. rest is appended untouched, so it must start with a
    // slash and have its own ids encoded already.
    return QStringLiteral("dm/channel/") + DirectRequest::segment(channelId) + rest;
}

QString messagePath(const QString& channelId, const QString& messageId)
{
    // Channel "c1" and message "m7" give "dm/channel/c1/message/m7". The message id is encoded
    // here because channelPath leaves rest alone.
    return channelPath(channelId, QStringLiteral("/message/") + DirectRequest::segment(messageId));
}

} // namespace

DMService& DMService::instance()
{
    // Created on first use; C++ makes this initialisation happen once even when threads race for
    // it.
    static DMService service;
    return service;
}

QCoro::Task<ApiResponse<GetChannelsResponse>> DMService::getChannels(QString token)
{
    return get<GetChannelsResponse>(QStringLiteral("dm/channels"), &GetChannelsResponse::fromJson, std::move(token));
}

QCoro::Task<ApiResponse<GetMessagesResponse>> DMService::getMessages(
    QString channelId, QString token, std::optional<QString> pageToken)
{
    QueryParams query;
    // An empty token is treated as none, so the query stays empty and no "next_token" goes out.
    if (pageToken && !pageToken->isEmpty())
        query.append({ QStringLiteral("next_token"), *pageToken });
    return get<GetMessagesResponse>(
        channelPath(channelId, QStringLiteral("/messages")), &GetMessagesResponse::fromJson, std::move(token), query);
}

QCoro::Task<ApiResponse<DMMessage>> DMService::sendMessage(
    QString channelId, QString content, QString token, std::optional<QString> clientMessageId)
{
    Json body = { { "content", content } };
    // Left out when absent, but an empty id is sent as given.
    if (clientMessageId)
        body["client_message_id"] = *clientMessageId;
    return post<DMMessage>(
        channelPath(channelId, QStringLiteral("/message")), body, &DMMessage::fromJson, std::move(token));
}

QCoro::Task<ApiResponse<DMMessage>> DMService::editMessage(QString channelId, QString newContent,
    std::optional<QString> expectedLastEditedAt, QString messageId, QString token)
{
    Json body = { { "content", newContent } };
    // Goes along only when the caller knows the time of the last edit; otherwise the body holds
    // the new content alone.
    if (expectedLastEditedAt)
        body["expected_last_edited_at"] = *expectedLastEditedAt;
    return put<DMMessage>(messagePath(channelId, messageId), body, &DMMessage::fromJson, std::move(token));
}

QCoro::Task<ApiResponse<std::monostate>> DMService::addReaction(
    QString channelId, QString emoji, QString messageId, QString token)
{
    // Nothing of the answer is used: an empty one is as good as an object.
    return post<std::monostate>(messagePath(channelId, messageId) + QStringLiteral("/reaction"),
        Json { { "emoji", emoji } }, {}, std::move(token));
}

QCoro::Task<ApiResponse<std::monostate>> DMService::removeReaction(
    QString channelId, QString emoji, QString messageId, QString token)
{
    // The emoji is part of the path here, while addReaction sends it in the body, so it has to be
    // encoded like an id. The empty braces stand for no reader, since the answer is not used.
    return deleteRequest<std::monostate>(
        messagePath(channelId, messageId) + QStringLiteral("/reaction/") + DirectRequest::segment(emoji), {},
        std::move(token));
}

QCoro::Task<ApiResponse<DMChannel>> DMService::createChannel(
    bool isGroupChat, QStringList participantIds, QString token, std::optional<QString> name)
{
    // Filled by position: participants, name, then the group flag. A change to the field order of
    // CreateChannelRequest has to be followed here.
    const CreateChannelRequest request { std::move(participantIds), std::move(name), isGroupChat };
    return post<DMChannel>(
        QStringLiteral("dm/channel/create"), request.toJson(), &DMChannel::fromJson, std::move(token));
}

QCoro::Task<ApiResponse<DMChannel>> DMService::getOrCreateDirectChannel(QString otherUserId, QString token)
{
    // The other user's id passes through LogRedaction before it reaches the log.
    qDebug().noquote() << QStringLiteral("DMService: Creating/getting direct channel with ")
            + LogRedaction::identifier(otherUserId);
    // A direct channel is a channel request with the group flag off, one listed participant and no
    // name.
    return createChannel(false, { otherUserId }, std::move(token));
}

QCoro::Task<ApiResponse<Json>> DMService::getImageUploadUrl(QString channelId, QString contentType, QString token)
{
    const Json body = { { "channel_id", channelId }, { "content_type", contentType } };
    return post<Json>(QStringLiteral("dm/image/upload-url"), body, &asIs, std::move(token));
}

QCoro::Task<ApiResponse<Json>> DMService::getAudioUploadUrl(QString channelId, QString token, double durationSeconds)
{
    // The content type is fixed for audio, so recordings must be uploaded as audio/mp4;
    // getImageUploadUrl lets its caller name the type.
    const Json body
        = { { "channel_id", channelId }, { "duration_seconds", durationSeconds }, { "content_type", "audio/mp4" } };
    return post<Json>(QStringLiteral("dm/audio/upload-url"), body, &asIs, std::move(token));
}

QCoro::Task<ApiResponse<Json>> DMService::transcribeAudio(QString audioUrl, QString token)
{
    return post<Json>(
        QStringLiteral("dm/audio/transcribe"), Json { { "audio_url", audioUrl } }, &asIs, std::move(token));
}

QCoro::Task<ApiResponse<DMUserInfo>> DMService::registerDMUser(std::optional<QString> displayName, QString token)
{
    // Starts as an object because a default Json is null: without a display name the body is {}.
    Json body = Json::object();
    if (displayName)
        body["display_name"] = *displayName;
    return post<DMUserInfo>(QStringLiteral("dm/register-user"), body, &DMUserInfo::fromJson, std::move(token));
}

QCoro::Task<ApiResponse<DMWebSocketCredentials>> DMService::getWebSocketCredentials(QString token)
{
    // Takes nothing but the token, so the credentials asked for are those of its user.
    return get<DMWebSocketCredentials>(
        QStringLiteral("dm/websocket-credentials"), &DMWebSocketCredentials::fromJson, std::move(token));
}
