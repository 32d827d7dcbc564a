#include "app/api/memory/canonical_memories_api.h"

#include "app/api/direct_request.h"
#include "app/api/memory/memory_auth.h"
#include "app/config/env_config.h"
#include "app/utils/app_exception.h"
#include "app/utils/exception_text.h"

namespace {

const QString kCanonicalMemoriesApiTag = QStringLiteral("CanonicalMemoriesApi");

void canonicalMemoriesApiLog(const QString& line)
{
    qDebug().noquote() << "[CanonicalMemoriesApi] " + line;
}

HttpRequest post(const QString& path, const QString& idToken, const Json& body, qint64 timeoutMs)
{
    return DirectRequest::request("POST", DirectRequest::url(EnvConfig::apiBaseUrl(), path),
        DirectRequest::jsonHeaders(idToken), body, timeoutMs);
}

} // namespace

QCoro::Task<> CanonicalMemoriesApi::triggerExtraction()
{
    try {
        const MemoryAuth auth = co_await MemoryAuth::current();
        HttpRequest extract = post(QStringLiteral("/extractMemories"), auth.idToken,
            Json { { "user_id", auth.userId } }, kExtractionTimeoutMs);
        const HttpResponse response = co_await DirectRequest::send(kCanonicalMemoriesApiTag, std::move(extract));
        Q_UNUSED(response);
    } catch (...) {
        canonicalMemoriesApiLog(
            QStringLiteral("Memory extraction trigger failed: ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<CanonicalMemoriesResponse> CanonicalMemoriesApi::getMemories()
{
    try {
        const MemoryAuth auth = co_await MemoryAuth::current();
        const Json body
            = { { "user_id", auth.userId }, { "include_possible", true }, { "limit", 50 }, { "offset", 0 } };
        HttpRequest read = post(QStringLiteral("/getCanonicalMemories"), auth.idToken, body, kMemoriesTimeoutMs);
        const HttpResponse response = co_await DirectRequest::send(kCanonicalMemoriesApiTag, std::move(read));
        if (response.statusCode != 200)
            throw AppException(QStringLiteral("Failed to get memories: %1").arg(response.statusCode));
        co_return CanonicalMemoriesResponse::fromJson(DirectRequest::object(response));
    } catch (...) {
        canonicalMemoriesApiLog(QStringLiteral("Reading memories failed: ") + exceptionText(std::current_exception()));
        throw;
    }
}

QCoro::Task<FeedbackResult> CanonicalMemoriesApi::sendFeedback(QString canonicalKey, QString feedback)
{
    try {
        const MemoryAuth auth = co_await MemoryAuth::current();
        const Json body = { { "user_id", auth.userId }, { "canonical_key", canonicalKey }, { "feedback", feedback } };
        HttpRequest send = post(QStringLiteral("/memoryFeedback"), auth.idToken, body, kFeedbackTimeoutMs);
        const HttpResponse response = co_await DirectRequest::send(kCanonicalMemoriesApiTag, std::move(send));
        if (response.statusCode != 200)
            throw AppException(QStringLiteral("Failed to send feedback: %1").arg(response.statusCode));
        co_return FeedbackResult::fromJson(DirectRequest::object(response), feedback);
    } catch (...) {
        canonicalMemoriesApiLog(QStringLiteral("Memory feedback failed: ") + exceptionText(std::current_exception()));
        throw;
    }
}
