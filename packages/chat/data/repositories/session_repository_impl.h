#pragma once

#include "packages/chat/data/datasources/session_remote_data_source.h"
#include "packages/chat/domain/repositories/session_repository.h"

#include <memory>

// Turns the session data source's record and errors into a session or a failure.
class SessionRepositoryImpl : public SessionRepository {
public:
    explicit SessionRepositoryImpl(std::shared_ptr<SessionRemoteDataSource> remoteDataSource);

    QCoro::Task<Result<Session>> createDailySession(QString userId) override;

private:
    std::shared_ptr<SessionRemoteDataSource> m_remoteDataSource;
};
