#include "app/services/api/response_pace_service.h"

#include "app/utils/exception_text.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace {

const QString kPreferencesEndpoint = QStringLiteral("user/preferences");

void logResponsePace(const QString& line)
{
    qDebug().noquote() << "[ResponsePace] " + line;
}

std::optional<int> paceLevelOf(const Json& body)
{
    const auto preferences = body.find("preferences");
    if (preferences == body.end() || !preferences->is_object())
        return std::nullopt;
    const auto level = preferences->find("response_pace_level");
    if (level == preferences->end())
        return std::nullopt;
    // A number no int holds is no level, not one wrapped into range.
    if (level->is_number_unsigned()) {
        const auto value = level->get<quint64>();
        return value <= static_cast<quint64>(std::numeric_limits<int>::max())
            ? std::optional<int>(static_cast<int>(value))
            : std::nullopt;
    }
    if (level->is_number_integer()) {
        const auto value = level->get<qint64>();
        return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
            ? std::optional<int>(static_cast<int>(value))
            : std::nullopt;
    }
    if (level->is_number_float()) {
        const double value = level->get<double>();
        if (!std::isfinite(value) || std::abs(value) > 1e9)
            return std::nullopt;
        return static_cast<int>(std::trunc(value));
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<int>> ResponsePaceService::getPaceLevel(QString token)
{
    try {
        const HttpResponse response = co_await makeGetRequest(kPreferencesEndpoint, token);
        if (response.statusCode != 200) {
            logResponsePace(QStringLiteral("Preferences answered %1").arg(response.statusCode));
            co_return std::nullopt;
        }
        co_return paceLevelOf(parseJsonResponse(response.bodyText()));
    } catch (...) {
        logResponsePace("Reading the pace failed: " + exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> ResponsePaceService::savePaceLevel(int level, QString token)
{
    try {
        Json body = Json::object();
        body["response_pace_level"] = level;
        const HttpResponse response = co_await makePutRequest(kPreferencesEndpoint, token, body);
        if (response.isSuccess())
            co_return true;
        logResponsePace(QStringLiteral("Saving the pace answered %1").arg(response.statusCode));
    } catch (...) {
        logResponsePace("Saving the pace failed: " + exceptionText(std::current_exception()));
    }
    co_return false;
}
