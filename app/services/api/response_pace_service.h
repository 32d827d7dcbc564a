#pragma once

#include "app/api/api_base_service.h"

#include <QCoro/QCoroTask>

#include <optional>

// The user's default reply length, kept by the backend among the user's preferences.
class ResponsePaceService : public ApiBaseService {
public:
    // GET user/preferences: the integer part of preferences.response_pace_level. None for any
    // other value, a missing member, a status other than 200 or a failed request.
    static QCoro::Task<std::optional<int>> getPaceLevel(QString token);
    // PUT user/preferences {"response_pace_level": level}: true only when the backend answered 2xx.
    static QCoro::Task<bool> savePaceLevel(int level, QString token);
};
