#pragma once

#include "app/api/api_base_service.h"
#include "app/models/phone_verification_status.h"
#include "app/models/send_code_result.h"
#include "app/models/verify_code_result.h"

#include <QCoro/QCoroTask>

// Verifies the user's phone number with a code sent by SMS. Each request is sent once; no
// operation raises: every failure is a result whose error is a text to show.
class PhoneVerificationService : public ApiBaseService {
public:
    // Not verified on any answer but 200, and on any failure.
    static QCoro::Task<PhoneVerificationStatus> checkPhoneVerificationStatus(QString token, QString userId);
    static QCoro::Task<SendCodeResult> sendVerificationCode(QString token, QString phoneNumber, QString userId);
    static QCoro::Task<VerifyCodeResult> verifyCode(QString token, QString code, QString phoneNumber, QString userId);
};
