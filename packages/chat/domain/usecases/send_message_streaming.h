#pragma once

#include "packages/chat/domain/entities/stream_event.h"
#include "packages/chat/domain/repositories/chat_repository.h"
#include "packages/core/domain/usecases/usecase.h"

#include <memory>

struct SendMessageStreamingParams {
    QString sessionId;
    QString message;
    QString userId;
};

// Sends a message and streams the companion's reply. A message of nothing but white space is
// refused with a validation failure before anything is sent.
class SendMessageStreaming : public StreamUseCase<StreamEvent, SendMessageStreamingParams> {
public:
    explicit SendMessageStreaming(std::shared_ptr<ChatRepository> repository);

    EventStream<Result<StreamEvent>> call(SendMessageStreamingParams params) override;

private:
    std::shared_ptr<ChatRepository> m_repository;
};
