#pragma once

#include "app/api/api_base_service.h"
#include "app/models/bio_generation_result.h"
#include "app/models/create_user_modal.h"
#include "app/models/handle_availability_result.h"
#include "app/models/set_handle_result.h"
#include "app/models/user_model.h"

#include <QCoro/QCoroTask>

#include <optional>

// The user's account record on the backend: read, create and update it, read and set the handle,
// and ask for generated bio texts. Every operation first validates (or refreshes) the session
// token, starting the redirect to sign-in when none can be had, then sends its
// request through retryRequest.
//
// Operations that return a record raise AppException whose message is the request core's user
// text for what went wrong (getErrorMessage); those that return a bool answer false, and
// getUserId empty text, on any failure.
//
// It also gives a user without a handle one made by the backend from their names, once a sign-in
// has passed the gate.
class UserService : public ApiBaseService {
public:
    // Preferences key of the last handle generation attempt (local ISO-8601 time).
    static constexpr auto kHandleAutogenLastAttemptAt = "handle_autogen_last_attempt_at";
    // At most one generation attempt this often, until one succeeds.
    static constexpr qint64 kHandleAutogenThrottleSeconds = 300;
    static constexpr qint64 kHandleRequestTimeoutMs = 10'000;

    static QCoro::Task<UserModel> getUserData(QString userId, std::optional<QString> token);
    static QCoro::Task<QString> getUserId(std::optional<QString> token);
    static QCoro::Task<CreateUserModal> createUser(
        QString firstName, QString lastName, std::optional<QString> token, QString userId);
    // Sends the device's time-zone name with the names; callers pass empty text for a missing one.
    static QCoro::Task<CreateUserModal> createUserWithTimezone(
        QString firstName, QString lastName, std::optional<QString> token, QString userId);
    static QCoro::Task<bool> setOnboardingCompleted(std::optional<QString> token, QString userId);
    // Sends only the answers that are given and not blank, trimmed; true without a request when
    // there are none.
    static QCoro::Task<bool> updateUserSummary(std::optional<QString> ethnicity, std::optional<QString> gender,
        std::optional<QString> pastTherapyExperience, std::optional<QString> spiritualAffiliation,
        std::optional<QString> token, QString userId);
    static QCoro::Task<bool> updateUserTimezone(QString timezone, std::optional<QString> token, QString userId);
    static QCoro::Task<HandleAvailabilityResult> checkHandleAvailability(QString handle, std::optional<QString> token);
    // A refused handle (taken, cooling down, malformed) is a result; other statuses raise.
    static QCoro::Task<SetHandleResult> setHandle(QString handle, std::optional<QString> token);
    static QCoro::Task<BioGenerationResult> generateBio(std::optional<QString> token);

    // Generates a handle for a user who has none but has a name: reads the record, then asks the
    // backend to make one from the names (it adds a number while one is taken). Both requests go
    // straight to the backend with the token. At most one attempt per throttle period until one
    // succeeds. Reports through analytics only; completes when it has ended and never raises.
    static QCoro::Task<> autoGenerateHandle(QString userId, QString token);
    // Starts autoGenerateHandle for the stored user when a user id and a token are stored;
    // completes once it has started.
    static QCoro::Task<> retryHandleAutoGenIfNeeded();
};
