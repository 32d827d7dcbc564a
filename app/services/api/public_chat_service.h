#pragma once

#include "app/api/api_base_service.h"
#include "app/services/chat_sse_manager.h"

#include <QCoro/QCoroTask>

#include <memory>

// The companion chat of a guest: no token, no user id.
class PublicChatService : public ApiBaseService {
public:
    // sessionId is the id the chat screen made for the guest. Returns once the stream is open, or
    // once a failed connection has been reported to callbacks.onError; other failures raise
    // AppException with the request core's user text.
    static QCoro::Task<std::shared_ptr<ChatSSEManager>> talkToTalvioPublicStreaming(
        ChatSSEManager::Callbacks callbacks, QString sessionId, QString message);
};
