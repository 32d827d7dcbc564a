#pragma once

#include "app/api/base_api_service.h"
#include "app/models/dm_channel.h"
#include "app/models/dm_message.h"
#include "app/models/dm_user_info.h"
#include "app/models/dm_websocket_credentials.h"
#include "app/models/get_channels_response.h"
#include "app/models/get_messages_response.h"

#include <QStringList>

#include <optional>
#include <variant>

// Direct messages on the backend: channels, messages with their edits and reactions, upload
// addresses for images and voice notes, voice-note transcripts, the messaging registration and
// the credentials of the real-time connection. One instance for the app; every call answers an
// ApiResponse and never raises.
class DMService : public BaseApiService {
public:
    static DMService& instance();

    QCoro::Task<ApiResponse<GetChannelsResponse>> getChannels(QString token);
    // The newest page of the channel's messages; with pageToken (a page's next token) the page of
    // older messages it names.
    QCoro::Task<ApiResponse<GetMessagesResponse>> getMessages(
        QString channelId, QString token, std::optional<QString> pageToken = std::nullopt);
    // The stored message, sent by one POST: one that gets no answer in time is not repeated (the
    // backend may have stored it). A client id ("client_message_id" in the body) that the backend
    // keeps in the stored message's metadata lets a later page show that a send whose answer was
    // lost arrived.
    QCoro::Task<ApiResponse<DMMessage>> sendMessage(
        QString channelId, QString content, QString token, std::optional<QString> clientMessageId = std::nullopt);
    // expectedLastEditedAt is the edit time of the client's copy (ISO-8601), none when it was
    // never edited: the backend refuses an edit made over someone else's.
    QCoro::Task<ApiResponse<DMMessage>> editMessage(QString channelId, QString newContent,
        std::optional<QString> expectedLastEditedAt, QString messageId, QString token);
    // Any 2xx answer is a success, an empty one included.
    QCoro::Task<ApiResponse<std::monostate>> addReaction(
        QString channelId, QString emoji, QString messageId, QString token);
    QCoro::Task<ApiResponse<std::monostate>> removeReaction(
        QString channelId, QString emoji, QString messageId, QString token);
    QCoro::Task<ApiResponse<DMChannel>> createChannel(
        bool isGroupChat, QStringList participantIds, QString token, std::optional<QString> name = std::nullopt);
    // The existing direct channel with otherUserId, or a new one.
    QCoro::Task<ApiResponse<DMChannel>> getOrCreateDirectChannel(QString otherUserId, QString token);
    // The answer holds "upload_url" (to PUT the bytes to) and "public_url".
    QCoro::Task<ApiResponse<Json>> getImageUploadUrl(QString channelId, QString contentType, QString token);
    // The same for a voice note ("audio/mp4") of durationSeconds.
    QCoro::Task<ApiResponse<Json>> getAudioUploadUrl(QString channelId, QString token, double durationSeconds);
    // The answer holds "transcript".
    QCoro::Task<ApiResponse<Json>> transcribeAudio(QString audioUrl, QString token);
    QCoro::Task<ApiResponse<DMUserInfo>> registerDMUser(std::optional<QString> displayName, QString token);
    QCoro::Task<ApiResponse<DMWebSocketCredentials>> getWebSocketCredentials(QString token);

private:
    DMService() = default;
};
