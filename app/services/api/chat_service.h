#pragma once

#include "app/api/api_base_service.h"
#include "app/models/get_chat_history_response_model.h"
#include "app/services/chat_sse_manager.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The signed-in companion chat: sends the user's message and hands the reply stream to a
// ChatSSEManager, reads the conversation a page at a time, bookmarks and deletes single messages.
//
// talkToTalvioStreaming, getConversationThread and deleteMessage raise AppException whose message
// is the request core's user text for what went wrong (getErrorMessage), their own messages
// included; updateMessageSaveState raises its own messages as they are and request errors
// unchanged. Failures of an open stream never raise here: they reach the manager's onError.
class ChatService : public ApiBaseService {
public:
    // Streams to the version of the stream endpoint that suits the user: v3 for premium users,
    // else v2. An expired token is refreshed for this request only. Returns once the stream is
    // open, or once a failed connection has been reported to callbacks.onError.
    static QCoro::Task<std::shared_ptr<ChatSSEManager>> talkToTalvioStreaming(QString communicationMode,
        std::optional<QString> image, ChatSSEManager::Callbacks callbacks, QString sessionId, QString token,
        QString userId, QString message);

    // One page of the conversation, ten messages, older than cursor when one is given. A missing
    // conversation is an empty page with status "empty".
    static QCoro::Task<GetChatHistoryResponseModel> getConversationThread(
        std::optional<QString> token, std::optional<QString> cursor = std::nullopt);

    // Bookmarks a message or takes the bookmark away. It needs the message id or its time
    // (seconds since the epoch).
    static QCoro::Task<> updateMessageSaveState(bool isAssistantMessage, std::optional<QString> messageId, bool saved,
        QString sessionId, std::optional<double> timestamp, std::optional<QString> token);

    // Deletes one message of the session, found by its time (seconds since the epoch) and, when
    // given, its id and sender. True once it is gone.
    static QCoro::Task<bool> deleteMessage(
        std::optional<QString> messageId, QString sender, QString sessionId, QString token, double timestamp);
};
