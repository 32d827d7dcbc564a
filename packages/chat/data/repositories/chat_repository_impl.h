#pragma once

#include "packages/chat/data/datasources/chat_remote_data_source.h"
#include "packages/chat/domain/repositories/chat_repository.h"

#include <memory>

// Turns the chat data source's records and errors into entities and failures.
class ChatRepositoryImpl : public ChatRepository {
public:
    explicit ChatRepositoryImpl(std::shared_ptr<ChatRemoteDataSource> remoteDataSource);

    QCoro::Task<Result<QList<Message>>> getChatHistory(QString sessionId) override;
    // Every event of the data source as a success, in order; an error of the stream itself ends
    // it with one network failure.
    EventStream<Result<StreamEvent>> sendMessageStreaming(QString message, QString sessionId, QString userId) override;

private:
    std::shared_ptr<ChatRemoteDataSource> m_remoteDataSource;
};
