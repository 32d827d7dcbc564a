#include "app/services/api/user_service.h"

#include "app/api/authentication_service.h"
#include "app/api/direct_request.h"
#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/models/create_user_request.h"
#include "app/platform/shared_preferences.h"
#include "app/utils/app_exception.h"
#include "app/utils/exception_text.h"
#include "app/utils/log_redaction.h"
#include "app/utils/timezone_helper.h"

#include <functional>

namespace {

// One request with a validated token; built fresh for each attempt.
using Call = std::function<QCoro::Task<HttpResponse>(const QString& token)>;

void userServiceLog(const QString& line)
{
    qDebug().noquote() << "[UserService] " + line;
}

// Validates the token (AppException "Authentication failed" when none can be had), then sends
// call through retryRequest. Statuses of every kind come back as responses.
QCoro::Task<HttpResponse> sendValidated(std::optional<QString> token, QString endpoint, Call call)
{
    const QString valid = co_await AuthenticationService::validateAndRefreshToken(token);
    if (valid.isEmpty())
        throw AppException(QStringLiteral("Authentication failed"));
    const std::function<QCoro::Task<HttpResponse>()> attempt = [call, valid] { return call(valid); };
    const HttpResponse response = co_await ApiBaseService::retryRequest<HttpResponse>(attempt);
    ApiBaseService::logResponse(endpoint, response);
    co_return response;
}

// What a record operation raises for failure: the user text of the request core.
AppException userServiceUserTextError(const char* operation, const std::exception_ptr& failure)
{
    const QString message = ApiBaseService::getErrorMessage(failure);
    userServiceLog(QString::fromLatin1(operation) + " failed: " + message);
    return AppException(message);
}

// Sends call with a validated token and reads the answer with read. Any failure, the operation's
// own included, is raised as AppException with the request core's user text.
template <class T>
QCoro::Task<T> recordOperation(const char* operation, std::optional<QString> token, QString endpoint, Call call,
    std::function<T(const HttpResponse&)> read)
{
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await sendValidated(token, endpoint, call);
        const T result = read(response);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    throw userServiceUserTextError(operation, failure);
}

// The body's "error" as text, else "Error " and the status.
[[noreturn]] void raiseStatus(const HttpResponse& response)
{
    const Json body = ApiBaseService::parseJsonResponse(response.bodyText());
    throw AppException(WireJson::textOr(body, { "error" }, QStringLiteral("Error %1").arg(response.statusCode)));
}

Json parseBody(const HttpResponse& response)
{
    return ApiBaseService::parseJsonResponse(response.bodyText());
}

UserModel readUserData(const HttpResponse& response)
{
    const int status = response.statusCode;
    if (status == 200)
        return UserModel::fromJson(parseBody(response));
    if (status == 404)
        throw AppException(QStringLiteral("User not found - new user registration may be required"));
    if (status == 504)
        throw AppException(QStringLiteral("Backend services temporarily unavailable. Please try again in a moment."));
    if (response.bodyText().trimmed().startsWith(QLatin1String("<html>")))
        throw AppException(QStringLiteral("Backend infrastructure error (%1). Please try again later.").arg(status));
    Json body;
    try {
        body = parseBody(response);
    } catch (const JsonFormatError&) {
        throw AppException(QStringLiteral("Backend error (%1). Please try again later.").arg(status));
    }
    throw AppException(WireJson::textOr(body, { "error" }, QStringLiteral("Error %1").arg(status)));
}

QString readUserId(const HttpResponse& response)
{
    if (response.statusCode != 200 || response.body.trimmed().isEmpty())
        return {};
    const Json body = parseBody(response);
    const auto userId = body.find("user_id");
    return userId != body.end() && userId->is_string() ? userId->get<QString>() : QString();
}

// The record of a 200 answer; any other status raises the body's error.
template <class T> T readRecord(const HttpResponse& response)
{
    if (response.statusCode != 200)
        raiseStatus(response);
    return T::fromJson(parseBody(response));
}

SetHandleResult readSetHandle(const HttpResponse& response, const QString& requested)
{
    SetHandleResult result;
    switch (response.statusCode) {
    case 200: {
        const Json body = parseBody(response);
        const JsonReader reply(body);
        result.success = true;
        result.handle = reply.optString("handle").value_or(requested);
        return result;
    }
    case 429: {
        const Json body = parseBody(response);
        const JsonReader reply(body);
        reply.optString("current_handle");
        result.error = WireJson::textOr(body, { "error" }, QStringLiteral("Handle change cooldown active"));
        if (const std::optional<QString> end = reply.optString("cooldown_end")) {
            result.cooldownEnd = IsoDateTime::parse(*end);
            if (!result.cooldownEnd)
                throw JsonFormatError(QStringLiteral("cooldown_end is not an ISO-8601 time: ") + *end);
        }
        return result;
    }
    case 409:
        result.error = QStringLiteral("This username is already taken");
        result.taken = true;
        return result;
    case 400:
        result.error = WireJson::textOr(parseBody(response), { "error" }, QStringLiteral("Invalid username format"));
        return result;
    default:
        raiseStatus(response);
    }
}

} // namespace

QCoro::Task<UserModel> UserService::getUserData(QString userId, std::optional<QString> token)
{
    const QString endpoint = QStringLiteral("getUserInfo");
    const Call call = [endpoint, userId](const QString& valid) {
        return makeGetRequest(endpoint, valid, QueryParams { { QStringLiteral("user_id"), userId } });
    };
    return recordOperation<UserModel>("getUserData", std::move(token), endpoint, call, readUserData);
}

QCoro::Task<QString> UserService::getUserId(std::optional<QString> token)
{
    try {
        const QString endpoint = QStringLiteral("getUserId");
        const Call call = [endpoint](const QString& valid) { return makeGetRequest(endpoint, valid); };
        const HttpResponse response = co_await sendValidated(token, endpoint, call);
        const QString userId = readUserId(response);
        co_return userId;
    } catch (...) {
        userServiceLog("getUserId failed: " + getErrorMessage(std::current_exception()));
    }
    co_return QString();
}

namespace {

// PATCH endpoint with body; the created record on 200.
QCoro::Task<CreateUserModal> create(const char* operation, std::optional<QString> token, QString endpoint, Json body)
{
    ApiBaseService::logRequest(QStringLiteral("PATCH"), endpoint, body);
    const Call call
        = [endpoint, body](const QString& valid) { return ApiBaseService::makePatchRequest(endpoint, valid, body); };
    return recordOperation<CreateUserModal>(operation, std::move(token), endpoint, call, readRecord<CreateUserModal>);
}

} // namespace

QCoro::Task<CreateUserModal> UserService::createUser(
    QString firstName, QString lastName, std::optional<QString> token, QString userId)
{
    const Json body = CreateUserRequest { userId, firstName, lastName }.toJson();
    return create("createUser", std::move(token), QStringLiteral("createUser"), body);
}

QCoro::Task<CreateUserModal> UserService::createUserWithTimezone(
    QString firstName, QString lastName, std::optional<QString> token, QString userId)
{
    const Json body = { { "user_id", userId }, { "first_name", firstName }, { "last_name", lastName },
        { "timezone", TimezoneHelper::getDeviceTimezone() } };
    return create("createUserWithTimezone", std::move(token), QStringLiteral("createUserWithTimezone"), body);
}

namespace {

// PUT updateUserInfo with body; true exactly on status 200.
QCoro::Task<bool> updateUserInfo(const char* operation, std::optional<QString> token, Json body)
{
    try {
        const QString endpoint = QStringLiteral("updateUserInfo");
        ApiBaseService::logRequest(QStringLiteral("PUT"), endpoint, body);
        const Call call
            = [endpoint, body](const QString& valid) { return ApiBaseService::makePutRequest(endpoint, valid, body); };
        const HttpResponse response = co_await sendValidated(token, endpoint, call);
        if (response.statusCode == 200)
            co_return true;
        userServiceLog(
            QStringLiteral("%1 refused with status %2").arg(QLatin1String(operation)).arg(response.statusCode));
    } catch (...) {
        userServiceLog(
            QString::fromLatin1(operation) + " failed: " + ApiBaseService::getErrorMessage(std::current_exception()));
    }
    co_return false;
}

} // namespace

QCoro::Task<bool> UserService::setOnboardingCompleted(std::optional<QString> token, QString userId)
{
    const Json body = { { "user_id", userId }, { "onboarding_completed", true },
        { "onboarding_completed_at", IsoDateTime::now().toUtc().toString() } };
    return updateUserInfo("setOnboardingCompleted", std::move(token), body);
}

QCoro::Task<bool> UserService::updateUserSummary(std::optional<QString> ethnicity, std::optional<QString> gender,
    std::optional<QString> pastTherapyExperience, std::optional<QString> spiritualAffiliation,
    std::optional<QString> token, QString userId)
{
    Json body = { { "user_id", userId } };
    const std::pair<const char*, const std::optional<QString>*> answers[]
        = { { "gender", &gender }, { "ethnicity", &ethnicity }, { "spiritual_affiliation", &spiritualAffiliation },
              { "past_therapy_experience", &pastTherapyExperience } };
    for (const auto& [key, answer] : answers) {
        if (*answer && !(*answer)->trimmed().isEmpty())
            body[key] = (*answer)->trimmed();
    }
    if (body.size() == 1) {
        userServiceLog("updateUserSummary: nothing to send");
        co_return true;
    }
    const char* const operation = "updateUserSummary";
    const bool updated = co_await updateUserInfo(operation, token, body);
    co_return updated;
}

QCoro::Task<bool> UserService::updateUserTimezone(QString timezone, std::optional<QString> token, QString userId)
{
    const Json body = { { "user_id", userId }, { "timezone", timezone } };
    return updateUserInfo("updateUserTimezone", std::move(token), body);
}

QCoro::Task<HandleAvailabilityResult> UserService::checkHandleAvailability(QString handle, std::optional<QString> token)
{
    const QString endpoint = QStringLiteral("handle/check");
    const Call call = [endpoint, handle](const QString& valid) {
        return makeGetRequest(endpoint, valid, QueryParams { { QStringLiteral("handle"), handle } });
    };
    return recordOperation<HandleAvailabilityResult>(
        "checkHandleAvailability", std::move(token), endpoint, call, readRecord<HandleAvailabilityResult>);
}

QCoro::Task<SetHandleResult> UserService::setHandle(QString handle, std::optional<QString> token)
{
    const QString endpoint = QStringLiteral("handle/set");
    const Json body = { { "handle", handle } };
    logRequest(QStringLiteral("PATCH"), endpoint, body);
    const Call call = [endpoint, body](const QString& valid) { return makePatchRequest(endpoint, valid, body); };
    const std::function<SetHandleResult(const HttpResponse&)> read
        = [handle](const HttpResponse& response) { return readSetHandle(response, handle); };
    return recordOperation<SetHandleResult>("setHandle", std::move(token), endpoint, call, read);
}

QCoro::Task<BioGenerationResult> UserService::generateBio(std::optional<QString> token)
{
    const QString endpoint = QStringLiteral("user/generateBio");
    const Call call = [endpoint](const QString& valid) { return makePostRequest(endpoint, valid); };
    return recordOperation<BioGenerationResult>(
        "generateBio", std::move(token), endpoint, call, readRecord<BioGenerationResult>);
}

namespace {

void trackHandle(const QString& event, const std::optional<QVariantMap>& properties = std::nullopt)
{
    MixpanelAnalyticsService::instance().track(event, properties);
}

void trackHandleFailure(const QString& reason)
{
    trackHandle(QStringLiteral("handle_autogen_failed"), QVariantMap { { QStringLiteral("reason"), reason } });
}

QString handleFieldText(const Json& object, const char* key)
{
    return DirectRequest::textOf(object, key).value_or(QString());
}

// The handle requests carry only the JSON headers and the token, and wait at most 10 s.
QCoro::Task<HttpResponse> sendHandleRequest(
    QByteArray method, QString path, QString token, QueryParams query, std::optional<Json> body)
{
    const QUrl url = DirectRequest::url(EnvConfig::apiBaseUrl(), path, query);
    const HttpRequest request = DirectRequest::request(
        std::move(method), url, DirectRequest::jsonHeaders(token), body, UserService::kHandleRequestTimeoutMs);
    return DirectRequest::send(QStringLiteral("UserService"), request);
}

bool isStored(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

} // namespace

QCoro::Task<> UserService::autoGenerateHandle(QString userId, QString token)
{
    try {
        SharedPreferences& store = SharedPreferences::instance();
        const QString key = QString::fromLatin1(kHandleAutogenLastAttemptAt);
        if (const std::optional<QString> last = store.getString(key)) {
            const std::optional<IsoDateTime> lastAttempt = IsoDateTime::parse(*last);
            if (!lastAttempt)
                throw std::runtime_error("Invalid date format: " + last->toStdString());
            const qint64 elapsedMs
                = IsoDateTime::now().millisecondsSinceEpoch() - lastAttempt->millisecondsSinceEpoch();
            if (elapsedMs < kHandleAutogenThrottleSeconds * 1000) {
                trackHandle(QStringLiteral("handle_autogen_skipped_throttled"));
                co_return;
            }
        }
        store.setString(key, IsoDateTime::now().toString());

        const QueryParams userQuery = { { QStringLiteral("user_id"), userId } };
        const HttpResponse userInfo
            = co_await sendHandleRequest("GET", QStringLiteral("/getUserInfo"), token, userQuery, std::nullopt);
        if (userInfo.statusCode != 200) {
            trackHandleFailure(QStringLiteral("get_user_info_%1").arg(userInfo.statusCode));
            co_return;
        }
        const Json user = DirectRequest::object(userInfo);
        if (!handleFieldText(user, "handle").isEmpty()) {
            trackHandle(QStringLiteral("handle_autogen_skipped_exists"));
            co_return;
        }
        const QString firstName = handleFieldText(user, "first_name");
        const QString lastName = handleFieldText(user, "last_name");
        if (firstName.isEmpty() && lastName.isEmpty()) {
            trackHandle(QStringLiteral("handle_autogen_skipped_no_name"));
            co_return;
        }

        trackHandle(QStringLiteral("handle_autogen_started"));
        const Json body = { { "first_name", firstName }, { "last_name", lastName } };
        const HttpResponse generated
            = co_await sendHandleRequest("POST", QStringLiteral("/handle/auto-generate"), token, QueryParams(), body);
        if (generated.statusCode != 200) {
            trackHandleFailure(QStringLiteral("auto_generate_%1").arg(generated.statusCode));
            co_return;
        }
        const Json answer = DirectRequest::object(generated);
        userServiceLog("Handle generated: " + LogRedaction::personal(handleFieldText(answer, "handle")));
        trackHandle(QStringLiteral("handle_autogen_succeeded"));
        store.remove(key);
    } catch (...) {
        trackHandleFailure(exceptionText(std::current_exception()).left(100));
    }
}

QCoro::Task<> UserService::retryHandleAutoGenIfNeeded()
{
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    const std::optional<QString> token = co_await UserSession::instance().token();
    // Nobody waits for the generation itself.
    if (isStored(userId) && isStored(token))
        autoGenerateHandle(*userId, *token);
}
