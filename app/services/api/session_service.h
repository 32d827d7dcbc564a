#pragma once

#include "app/api/api_base_service.h"
#include "app/models/sessions_response.h"

#include <QCoro/QCoroTask>

#include <optional>

// The user's past chat sessions.
class SessionService : public ApiBaseService {
public:
    // None on any failure: no valid token, an error status, an unreachable server, a body that
    // is not a session list.
    static QCoro::Task<std::optional<SessionsResponse>> getPastSessions(QString userId, std::optional<QString> token);
};
