#pragma once

#include "app/api/api_base_service.h"

#include <QCoro/QCoroTask>

// Referral codes of new users: validation at sign-up and the download that follows it. Requests
// are sent once; failures raise (AppException for a refused request, the request core's errors
// otherwise), and the sign-up flow treats them as non-fatal.
class ReferralService : public ApiBaseService {
public:
    // The reply object; the sign-up flow reads "valid" from it.
    static QCoro::Task<Json> validateReferral(QString newUserId, QString referralCode, QString token);
    // Records the download of the new user id.
    static QCoro::Task<> trackDownload(QString token, QString id);
};
