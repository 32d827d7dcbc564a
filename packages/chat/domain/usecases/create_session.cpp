/*
 * Forwards the user id to the repository's daily session call and returns its task unchanged,
 * failures included.
 */
#include "packages/chat/domain/usecases/create_session.h"

CreateSession::CreateSession(std::shared_ptr<SessionRepository> repository)
    : m_repository(std::move(repository))
{
}

QCoro::Task<Result<Session>> CreateSession::call(CreateSessionParams params)
{
    return m_repository->createDailySession(params.userId);
}
