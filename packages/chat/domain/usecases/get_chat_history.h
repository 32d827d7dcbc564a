/*
 * Puts history loading behind the common use case interface, with a session id as its only input.
 * Shared ownership lets one repository serve this and the sending use case together.
 */
#pragma once

#include "packages/chat/domain/entities/message.h"
#include "packages/chat/domain/repositories/chat_repository.h"
#include "packages/core/domain/usecases/usecase.h"

#include <memory>

struct GetChatHistoryParams {
    QString sessionId;
};

// The stored messages of a session.
class GetChatHistory : public UseCase<QList<Message>, GetChatHistoryParams> {
public:
    explicit GetChatHistory(std::shared_ptr<ChatRepository> repository);

    QCoro::Task<Result<QList<Message>>> call(GetChatHistoryParams params) override;

private:
    std::shared_ptr<ChatRepository> m_repository;
};
