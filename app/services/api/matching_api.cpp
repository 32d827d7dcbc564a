#include "app/services/api/matching_api.h"

#include "app/api/direct_request.h"
#include "app/config/env_config.h"
#include "app/utils/exception_text.h"

#include <QDebug>

namespace {

const QString kMatchingApiTag = QStringLiteral("MatchingApi");

// "MatchingApi.getHeartText error: <the exception's text>", from inside a catch block.
void logError(const char* operation)
{
    qDebug().noquote() << QStringLiteral("MatchingApi.%1 error: %2")
                              .arg(QLatin1String(operation), exceptionText(std::current_exception()));
}

QUrl matchingApiEndpoint(const QString& path)
{
    return DirectRequest::url(EnvConfig::apiBaseUrl(), path);
}

void matchingApiPutIfNotEmpty(Json& body, const char* key, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        body[key] = *value;
}

} // namespace

QCoro::Task<bool> MatchingApi::updateOnboardingSignals(OnboardingSignals values, QString token)
{
    Json body = Json::object();
    matchingApiPutIfNotEmpty(body, "vibe_preference", values.vibePreference);
    matchingApiPutIfNotEmpty(body, "life_stage", values.lifeStage);
    matchingApiPutIfNotEmpty(body, "faith_journey", values.faithJourney);
    matchingApiPutIfNotEmpty(body, "denomination", values.denomination);
    if (body.empty())
        co_return true;
    try {
        const HttpRequest request = DirectRequest::jsonRequest(
            "POST", matchingApiEndpoint(QStringLiteral("/profile/onboarding-signals")), token, body);
        const HttpResponse response = co_await DirectRequest::send(kMatchingApiTag, request);
        co_return response.statusCode == 200;
    } catch (...) {
        logError("updateOnboardingSignals");
    }
    co_return false;
}

QCoro::Task<QMap<QString, QString>> MatchingApi::getOnboardingSignals(QString token)
{
    QMap<QString, QString> result;
    try {
        const HttpRequest request
            = DirectRequest::request("GET", matchingApiEndpoint(QStringLiteral("/profile/onboarding-signals")),
                DirectRequest::authorizationHeader(token));
        const HttpResponse response = co_await DirectRequest::send(kMatchingApiTag, request);
        if (response.statusCode == 200) {
            const Json answer = DirectRequest::object(response);
            for (const auto& [key, value] : answer.items())
                result.insert(
                    QString::fromStdString(key), DirectRequest::textOf(answer, key.c_str()).value_or(QString()));
        }
    } catch (...) {
        logError("getOnboardingSignals");
        result.clear();
    }
    co_return result;
}

QCoro::Task<std::optional<QString>> MatchingApi::getHeartText(QString token)
{
    try {
        const HttpRequest request = DirectRequest::request(
            "GET", matchingApiEndpoint(QStringLiteral("/heart")), DirectRequest::authorizationHeader(token));
        const HttpResponse response = co_await DirectRequest::send(kMatchingApiTag, request);
        if (response.statusCode == 200) {
            const Json answer = DirectRequest::object(response);
            const auto text = answer.find("text");
            if (text != answer.end() && text->is_string() && !text->get_ref<const std::string&>().empty())
                co_return text->get<QString>();
        }
    } catch (...) {
        logError("getHeartText");
    }
    co_return std::nullopt;
}
