/*
 * Reads and saves a user's intake answers on the backend and works out from them whether each
 * phase is done. Both intake requests run through the call template, which checks and stores the
 * token, sends with retries and turns a failure into an AppException. checkPhase1Completed lets
 * that exception through, while the two hasCompleted checks catch it and answer false. Of the
 * results, just a completed phase 2 is remembered, as a flag in Preferences; the rest is asked
 * anew each time.
 */
#include "app/services/api/intake/intake_service.h"

#include "app/api/authentication_service.h"
#include "app/core/session/user_session.h"
#include "app/services/api/matching_api.h"
#include "app/utils/app_exception.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

#include <stdexcept>

namespace {

void intakeServiceLog(const QString& line)
{
    qDebug().noquote() << "[IntakeService] " + line;
}

// An answer stored as an empty text counts as not given.
bool hasText(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

// The stored intake answers of a read, when it holds any.
std::optional<IntakeData> answersOf(const IntakeResponseDataModel& model)
{
    return model.getInTakeResponseModel ? model.getInTakeResponseModel->intakeData : std::nullopt;
}

} // namespace

// The id is part of the key so that accounts on one device do not share the flag: "u1" gives
// "intake_phase2_complete_u1".
QString IntakeService::phase2FlagKey(const QString& userId)
{
    return QStringLiteral("intake_phase2_complete_") + userId;
}

// The parameters are taken by value on purpose. getInTake and updateIntakeAPI return this task
// without awaiting it, so their local send and read are gone while it still runs; references to
// them would dangle.
template <class T>
QCoro::Task<T> IntakeService::call(std::optional<QString> token, std::function<QCoro::Task<HttpResponse>(QString)> send,
    std::function<T(const Json&)> read)
{
    std::exception_ptr failure;
    try {
        const QString valid = co_await AuthenticationService::validateAndRefreshToken(token);
        if (valid.isEmpty())
            throw AppException(QStringLiteral("Authentication failed"));
        // A failure to store the token is just logged, as the valid token is already in hand and
        // the request can go on.
        try {
            const std::optional<QString> toStore = valid;
            co_await UserSession::instance().saveToken(toStore);
        } catch (...) {
            intakeServiceLog(QStringLiteral("Storing the token failed: ") + exceptionText(std::current_exception()));
        }
        // Calls send afresh for each attempt, so a retry gets a new request with the same token.
        const std::function<QCoro::Task<HttpResponse>()> request = [send, valid] { return send(valid); };
        const HttpResponse response = co_await retryRequest<HttpResponse>(request);
        // Parsed before the status is checked because a refusal's text comes from the body: a 400
        // with {"error": "Bad id"} raises "Bad id", and one without an error text raises "Error
        // 400".
        const Json body = parseJsonResponse(response.bodyText());
        if (response.statusCode != 200)
            throw AppException(
                WireJson::textOr(body, { "error" }, QStringLiteral("Error %1").arg(response.statusCode)));
        try {
            co_return read(body);
        } catch (const JsonFormatError& e) {
            // A reply of the wrong shape, not text that is not JSON.
            throw std::runtime_error(e.what());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached through the catch alone, since the try block either returns or raises. Callers thus
    // see one exception type, whatever went wrong.
    throw AppException(getErrorMessage(failure));
}

QCoro::Task<IntakeResponseDataModel> IntakeService::getInTake(QString userId, QString token)
{
    const std::function<QCoro::Task<HttpResponse>(QString)> send = [userId](QString valid) {
        const QueryParams query = { { QStringLiteral("user_id"), userId } };
        return makeGetRequest(QStringLiteral("getIntake"), valid, query);
    };
    const std::function<IntakeResponseDataModel(const Json&)> read
        = [](const Json& json) { return IntakeResponseDataModel::fromJson(json); };
    return call<IntakeResponseDataModel>(token, send, read);
}

QCoro::Task<InTakeResponseModel> IntakeService::updateIntakeAPI(InTakeModelRequest request, QString token)
{
    // Converted once, before sending, so each attempt carries the same body.
    const Json body = request.toJson();
    const std::function<QCoro::Task<HttpResponse>(QString)> send
        = [body](QString valid) { return makePutRequest(QStringLiteral("updateIntake"), valid, body); };
    const std::function<InTakeResponseModel(const Json&)> read
        = [](const Json& json) { return InTakeResponseModel::fromJson(json); };
    return call<InTakeResponseModel>(token, send, read);
}

QCoro::Task<bool> IntakeService::checkPhase1Completed(QString token, QString userId)
{
    const IntakeResponseDataModel intake = co_await getInTake(userId, token);
    const std::optional<IntakeData> answers = answersOf(intake);
    // Both answers are needed. A user with no stored answers gets false, not an exception.
    co_return answers&& hasText(answers->dob) && hasText(answers->gender);
}

QCoro::Task<bool> IntakeService::hasCompletedPhase1(QString token, QString userId)
{
    try {
        const bool complete = co_await checkPhase1Completed(token, userId);
        co_return complete;
    } catch (...) {
        intakeServiceLog(QStringLiteral("Phase 1 check failed: ") + exceptionText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> IntakeService::hasCompletedPhase2(QString token, QString userId)
{
    try {
        const QString flag = phase2FlagKey(userId);
        // A missing flag reads as false and leads to the full check. Once set, the flag wins, so
        // answers changed later are not looked at.
        if (Preferences::instance().getBool(flag).value_or(false))
            co_return true;
        const QMap<QString, QString> onboarding = co_await MatchingApi::getOnboardingSignals(token);
        bool complete = true;
        // value gives an empty text for a missing key, so a signal that is absent and one that is
        // empty both make the phase incomplete.
        for (const char* key : { "faith_journey", "vibe_preference", "life_stage", "denomination" })
            complete = complete && !onboarding.value(QString::fromLatin1(key)).isEmpty();
        bool hasEthnicity = false;
        // A failed read leaves hasEthnicity false, so the answer is false and the log names the
        // cause.
        try {
            const IntakeResponseDataModel intake = co_await getInTake(userId, token);
            const std::optional<IntakeData> answers = answersOf(intake);
            hasEthnicity = answers && hasText(answers->ethnicity);
        } catch (...) {
            intakeServiceLog(
                QStringLiteral("Reading the ethnicity failed: ") + exceptionText(std::current_exception()));
        }
        // A negative result is not stored, so the next call asks the backend again.
        if (!complete || !hasEthnicity)
            co_return false;
        Preferences::instance().setBool(flag, true);
        co_return true;
    } catch (...) {
        intakeServiceLog(QStringLiteral("Phase 2 check failed: ") + exceptionText(std::current_exception()));
    }
    co_return false;
}
