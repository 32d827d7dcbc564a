#pragma once

#include "packages/chat/domain/entities/session.h"
#include "packages/core/domain/entities/result.h"

#include <QCoro/QCoroTask>

// The chat module's daily session, as a result that never raises.
class SessionRepository {
public:
    virtual ~SessionRepository() = default;

    virtual QCoro::Task<Result<Session>> createDailySession(QString userId) = 0;
};
