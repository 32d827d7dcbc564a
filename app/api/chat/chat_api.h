#pragma once

#include "app/models/intake_response_data_model.h"
#include "app/models/sessions_response.h"
#include "app/models/streak_response.h"

#include <QCoro/QCoroTask>

class ApiClient;

// The side menu's queries of the user's intake, past sessions and streak, through the shared GET
// client. Failures are the client's typed ApiException errors, raised unchanged.
class ChatApi {
public:
    explicit ChatApi(ApiClient& apiClient);

    // GET /getIntake?user_id=.
    QCoro::Task<IntakeResponseDataModel> getInTake(QString userId, QString token) const;
    // GET /getPastSessions?user_id=.
    QCoro::Task<SessionsResponse> getSessionList(QString userId, QString token) const;
    // GET /getCurrentStreak?user_id=.
    QCoro::Task<StreakResponse> getStreak(QString userId, QString token) const;

private:
    ApiClient& m_apiClient;
};
