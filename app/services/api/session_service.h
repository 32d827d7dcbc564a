#pragma once

#include "app/api/api_base_service.h"
#include "app/models/sessions_response.h"

#include <QCoro/QCoroTask>

#include <optional>

// The user's past chat sessions.
class SessionService : public ApiBaseService {
public:
    // A stretch of the list, newest first: at most limit sessions after the first offset.
    struct Page {
        int offset = 0;
        int limit = 20;
    };

    // None on any failure: no valid token, an error status, an unreachable server, a body that
    // is not a session list. Without a page the backend answers the whole list.
    static QCoro::Task<std::optional<SessionsResponse>> getPastSessions(
        QString userId, std::optional<QString> token, std::optional<Page> page = std::nullopt);
};
