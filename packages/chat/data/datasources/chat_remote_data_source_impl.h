#pragma once

#include "packages/chat/data/datasources/chat_remote_data_source.h"
#include "packages/chat/data/datasources/token_source.h"

// Reads history and streams replies from the backend at baseUrl with the token source's token.
class ChatRemoteDataSourceImpl : public ChatRemoteDataSource {
public:
    ChatRemoteDataSourceImpl(QString baseUrl, TokenSource tokenSource);

    QCoro::Task<QList<MessageDTO>> getChatHistory(QString sessionId) override;
    EventStream<StreamEvent> sendMessageStreaming(QString message, QString sessionId, QString userId) override;

private:
    HttpHeaders headers() const;
    QString authToken() const;
    static QString getEndpoint();

    QString m_baseUrl;
    TokenSource m_tokenSource;
};
