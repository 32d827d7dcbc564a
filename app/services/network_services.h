#pragma once

#include "app/api/http_client.h"
#include "app/utils/wire_json.h"

#include <QCoro/QCoroTask>

// The request client of the daily chat session calls. It sends the session token, user id and
// install id it finds, waits at most 10 s, and after a 401 refreshes the token once (AuthApi) and
// repeats the call once; a 401 to the repeat ends the session. Failures are raised as plain errors
// (std::runtime_error) with the texts below; network failures pass as they come. The service must
// outlive its calls.
class NetworkService {
public:
    static constexpr qint64 kTimeoutMs = 10'000;

    // POST endpoint (starting with "/") with body as JSON.
    QCoro::Task<Json> postMethod(QString endpoint, Json body, bool isRetry = false);
    // GET path, which starts with "/" and carries its own query.
    QCoro::Task<Json> getMethod(QString path, bool isRetry = false);

    // True while a token refresh started by this service runs.
    bool isRefreshing() const { return m_isRefreshing; }

private:
    QCoro::Task<Json> request(QByteArray method, QString path, std::optional<QByteArray> body, bool isRetry);
    static QCoro::Task<HttpHeaders> getAuthHeaders();
    // 2xx: the body's object, {"data": value} for another JSON value, {"success": true} for an
    // empty body. Other statuses raise the body's "message", else "error", else "HTTP <status>".
    static Json handleResponse(const HttpResponse& response);

    bool m_isRefreshing = false;
};
