#pragma once

#include "app/api/api_base_service.h"

#include <QCoro/QCoroTask>

#include <optional>

// The user's subscription as the backend knows it. Answers are maps and never errors: every
// failure becomes an inactive subscription with a message.
//
// Plan names ("plan_type"): "basic" and "talvio_basic_monthly" are Basic; "pro",
// "talvio_pro_monthly", "unlimited" and "talvio_unlimited_monthly" are Pro; "free" is no
// subscription and "unknown" an active one without a plan name.
class SubscriptionService : public ApiBaseService {
public:
    // The backend's reply on 200 (active, message, plan_type, expiration_date, features,
    // auto_renew); otherwise {active: false, message}.
    static QCoro::Task<Json> checkSubscription(std::optional<QString> token, QString userId);
    // {active: true, plan_type, expiration_date, features, auto_renew} with defaults for nulls, or
    // {active: false, plan_type: "free", message}.
    static QCoro::Task<Json> getSubscriptionDetails(std::optional<QString> token, QString userId);
};
