#pragma once

#include "app/api/api_base_service.h"
#include "app/models/in_take_model_request.h"
#include "app/models/in_take_response_model.h"
#include "app/models/intake_response_data_model.h"

#include <QCoro/QCoroTask>

// The intake questionnaire's backend: the stored answers, saving them, and whether each phase is
// complete (phase 1: date of birth and gender; phase 2: ethnicity and the four matching signals).
// Requests go through the request core with its retries; the token is validated first and
// stored as the session token.
class IntakeService : public ApiBaseService {
public:
    // Raises AppException with the request core's user text of the failure ("An unexpected error
    // occurred: Exception: Authentication failed" without a valid token).
    static QCoro::Task<IntakeResponseDataModel> getInTake(QString userId, QString token);
    static QCoro::Task<InTakeResponseModel> updateIntakeAPI(InTakeModelRequest request, QString token);
    // Never raise: any failure answers false.
    static QCoro::Task<bool> hasCompletedPhase1(QString token, QString userId);
    // The same, but an intake that could not be read raises AppException with the user text of
    // the failure: not knowing is not the same as not having answered.
    static QCoro::Task<bool> checkPhase1Completed(QString token, QString userId);
    // True at once, without a request, once it has been true for userId.
    static QCoro::Task<bool> hasCompletedPhase2(QString token, QString userId);

    // The per-user flag of a completed phase 2.
    static QString phase2FlagKey(const QString& userId);

private:
    // The valid token (stored), the response of send(token), and its body read by read on 200.
    template <class T>
    static QCoro::Task<T> call(std::optional<QString> token, std::function<QCoro::Task<HttpResponse>(QString)> send,
        std::function<T(const Json&)> read);
};
