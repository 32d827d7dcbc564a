#pragma once

#include "packages/chat/data/models/session_dto.h"

#include <QCoro/QCoroTask>

// The chat module's backend call for its daily session.
class SessionRemoteDataSource {
public:
    virtual ~SessionRemoteDataSource() = default;

    // Creates, or fetches, the user's session of the day; raises on any failure.
    virtual QCoro::Task<SessionDTO> createDailySession(QString userId) = 0;
};
