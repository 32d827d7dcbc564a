#include "app/services/api/phone_verification_service.h"

#include <QUrl>

namespace {

void phoneVerificationServiceLog(const QString& line)
{
    qDebug().noquote() << "[PhoneVerificationService] " + line;
}

QString networkError()
{
    return QStringLiteral("Network error. Please check your connection.");
}

SendCodeResult sendFailure(QString error)
{
    return SendCodeResult { false, std::move(error), false };
}

// Raises JsonFormatError for a body that cannot be read, which the callers answer as a network
// error.
SendCodeResult readSendCode(const HttpResponse& response)
{
    switch (response.statusCode) {
    case 200: {
        const Json reply = ApiBaseService::parseJsonResponse(response.bodyText());
        JsonReader(reply).optString("message");
        return SendCodeResult { true, std::nullopt, reply.value("auto_verified", Json()) == true };
    }
    case 400: {
        const Json reply = ApiBaseService::parseJsonResponse(response.bodyText());
        return sendFailure(JsonReader(reply).optString("error").value_or(QStringLiteral("Invalid phone number")));
    }
    case 409: {
        const Json body = ApiBaseService::parseJsonResponse(response.bodyText());
        if (body.value("error_code", Json()) == "PHONE_ALREADY_EXISTS") {
            return sendFailure(
                QStringLiteral("This phone number is already associated with another account. Please use a "
                               "different number or sign in with your existing account."));
        }
        return sendFailure(JsonReader(body).optString("error").value_or(QStringLiteral("Phone number already in use")));
    }
    case 429:
        return sendFailure(QStringLiteral("Too many attempts. Please wait before trying again."));
    default:
        return sendFailure(QStringLiteral("Failed to send verification code. Please try again."));
    }
}

VerifyCodeResult readVerifyCode(const HttpResponse& response)
{
    switch (response.statusCode) {
    case 200: {
        const Json reply = ApiBaseService::parseJsonResponse(response.bodyText());
        JsonReader(reply).optString("message");
        return VerifyCodeResult { true, std::nullopt };
    }
    case 400: {
        const Json reply = ApiBaseService::parseJsonResponse(response.bodyText());
        return VerifyCodeResult { false,
            JsonReader(reply).optString("error").value_or(QStringLiteral("Invalid verification code")) };
    }
    case 410:
        return VerifyCodeResult { false, QStringLiteral("Verification code has expired. Please request a new one.") };
    default:
        return VerifyCodeResult { false, QStringLiteral("Verification failed. Please try again.") };
    }
}

} // namespace

QCoro::Task<PhoneVerificationStatus> PhoneVerificationService::checkPhoneVerificationStatus(
    QString token, QString userId)
{
    PhoneVerificationStatus status;
    try {
        const QString endpoint = QStringLiteral("/user/%1/phone-verification-status")
                                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(userId)));
        const std::optional<QString> authToken = token;
        const std::optional<QueryParams> noQuery;
        const HttpResponse response = co_await makeGetRequest(endpoint, authToken, noQuery);
        logResponse(endpoint, response);
        if (response.statusCode == 200)
            status = PhoneVerificationStatus::fromJson(parseJsonResponse(response.bodyText()));
    } catch (...) {
        phoneVerificationServiceLog("Status check failed: " + getErrorMessage(std::current_exception()));
    }
    co_return status;
}

QCoro::Task<SendCodeResult> PhoneVerificationService::sendVerificationCode(
    QString token, QString phoneNumber, QString userId)
{
    SendCodeResult result = sendFailure(networkError());
    try {
        const QString endpoint = QStringLiteral("/phone/send-verification-code");
        const std::optional<QString> authToken = token;
        const std::optional<Json> body = Json { { "phone_number", phoneNumber }, { "user_id", userId } };
        const HttpResponse response = co_await makePostRequest(endpoint, authToken, body);
        result = readSendCode(response);
    } catch (...) {
        phoneVerificationServiceLog("Sending a code failed: " + getErrorMessage(std::current_exception()));
    }
    co_return result;
}

QCoro::Task<VerifyCodeResult> PhoneVerificationService::verifyCode(
    QString token, QString code, QString phoneNumber, QString userId)
{
    VerifyCodeResult result { false, networkError() };
    try {
        const QString endpoint = QStringLiteral("/phone/verify-code");
        const std::optional<QString> authToken = token;
        const std::optional<Json> body
            = Json { { "phone_number", phoneNumber }, { "code", code }, { "user_id", userId } };
        const HttpResponse response = co_await makePostRequest(endpoint, authToken, body);
        result = readVerifyCode(response);
    } catch (...) {
        phoneVerificationServiceLog("Verifying a code failed: " + getErrorMessage(std::current_exception()));
    }
    co_return result;
}
