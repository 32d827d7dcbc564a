#include "app/api/memory/memory_graph_api.h"

#include "app/api/direct_request.h"
#include "app/api/http_errors.h"
#include "app/api/memory/memory_auth.h"
#include "app/config/env_config.h"
#include "app/utils/app_exception.h"
#include "app/utils/exception_text.h"

QCoro::Task<Json> MemoryGraphApi::getMemoryGraph()
{
    try {
        const MemoryAuth auth = co_await MemoryAuth::current();
        HttpRequest read = DirectRequest::request("POST",
            DirectRequest::url(EnvConfig::apiBaseUrl(), QStringLiteral("/getMemoryGraph")),
            DirectRequest::jsonHeaders(auth.idToken), Json { { "user_id", auth.userId } }, kTimeoutMs);
        HttpResponse response;
        try {
            response = co_await DirectRequest::send(QStringLiteral("MemoryGraphApi"), std::move(read));
        } catch (const TimeoutException&) {
            throw AppException(QStringLiteral("Request timed out"));
        }
        switch (response.statusCode) {
        case 200: {
            const Json graph = DirectRequest::object(response);
            const auto triplets = graph.find("triplets");
            co_return triplets != graph.end() && triplets->is_array() ? *triplets : Json::array();
        }
        case 401:
            throw AppException(QStringLiteral("Authentication failed"));
        case 503:
            throw AppException(QStringLiteral("Memory graph service unavailable"));
        default:
            throw AppException(QStringLiteral("Failed to load memory graph: %1").arg(response.statusCode));
        }
    } catch (...) {
        qDebug().noquote() << "[MemoryGraphApi] Loading the graph failed: " + exceptionText(std::current_exception());
        throw;
    }
}
