/*
 * Forwards the session id to the repository and returns its task unchanged, so a failed load
 * reaches the caller as a result.
 */
#include "packages/chat/domain/usecases/get_chat_history.h"

GetChatHistory::GetChatHistory(std::shared_ptr<ChatRepository> repository)
    : m_repository(std::move(repository))
{
}

QCoro::Task<Result<QList<Message>>> GetChatHistory::call(GetChatHistoryParams params)
{
    return m_repository->getChatHistory(params.sessionId);
}
