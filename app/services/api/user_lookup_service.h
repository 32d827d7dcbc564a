#pragma once

#include "app/api/api_base_service.h"
#include "app/models/user_exists_result.h"

#include <QCoro/QCoroTask>

// Whether an account exists for an e-mail address, before sign-in or sign-up. The backend answers
// first; where it denies the account, fails or cannot be reached, the user pool is asked by
// resending the sign-up code (so an unconfirmed account is e-mailed a new code). Never raises.
class UserLookupService : public ApiBaseService {
public:
    // Answers couldNotCheck when the backend gave no answer and the user pool none either.
    static QCoro::Task<UserExistsResult> checkUserExists(QString email);

private:
    // The user pool's answer: sent a code (unconfirmed account), no such user, already confirmed;
    // couldNotCheck for any failure that says nothing of the account.
    static QCoro::Task<UserExistsResult> checkUserExistsFallback(QString email);
};
