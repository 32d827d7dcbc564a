/*
 * Wraps the daily session request as a use case whose only input is a user id. The repository is
 * held by shared pointer, so it lives at least as long as the use case.
 */
#pragma once

#include "packages/chat/domain/entities/session.h"
#include "packages/chat/domain/repositories/session_repository.h"
#include "packages/core/domain/usecases/usecase.h"

#include <memory>

struct CreateSessionParams {
    QString userId;
};

// Creates, or fetches, the user's session of the day.
class CreateSession : public UseCase<Session, CreateSessionParams> {
public:
    explicit CreateSession(std::shared_ptr<SessionRepository> repository);

    QCoro::Task<Result<Session>> call(CreateSessionParams params) override;

private:
    std::shared_ptr<SessionRepository> m_repository;
};
