#pragma once

#include "packages/chat/data/datasources/session_remote_data_source.h"
#include "packages/chat/data/datasources/token_source.h"

// Creates the daily session on the backend at baseUrl with the token source's token.
class SessionRemoteDataSourceImpl : public SessionRemoteDataSource {
public:
    SessionRemoteDataSourceImpl(QString baseUrl, TokenSource tokenSource);

    QCoro::Task<SessionDTO> createDailySession(QString userId) override;

private:
    QString m_baseUrl;
    TokenSource m_tokenSource;
};
