#pragma once

#include "app/api/api_exception.h"
#include "app/api/http_client.h"
#include "app/utils/wire_json.h"

#include <QCoro/QCoroTask>

#include <functional>

// The GET client that raises typed errors (the ApiException family). It reads the session token
// itself, refreshes an expired one before sending, and repeats a call once when the backend
// answers 401 "Invalid token"; a 401 to the repeat ends the session. Time-out 30 s.
class ApiClient {
public:
    static constexpr qint64 kTimeoutMs = 30'000;

    static ApiClient& instance();

    // GET path (a "/" is put in front when it has none) with queryParams. The JSON handed to
    // fromJson is the body's object, an empty object for an empty body, or {"data": value} for
    // any other JSON value. Raises only members of the ApiException family.
    template <class T>
    QCoro::Task<T> get(
        QString path, HttpHeaders headers, std::function<T(const Json&)> fromJson, QueryParams queryParams = {});

private:
    ApiClient() = default;

    static QUrl buildUri(const QString& path, const QueryParams& queryParams);
    static QCoro::Task<Json> sendRequest(QUrl url, HttpHeaders headers, bool isRetry = false);
    static QCoro::Task<HttpResponse> makeHttpRequest(QUrl url, HttpHeaders headers);
    // The JSON for fromJson, or the error of the status.
    static Json handleResponse(const HttpResponse& response);
    static QString extractErrorMessage(const HttpResponse& response);

    template <class T> static T read(const std::function<T(const Json&)>& fromJson, const Json& json)
    {
        try {
            return fromJson(json);
        } catch (const std::exception& e) {
            throw ApiException(QStringLiteral("Failed to parse response: ") + QString::fromUtf8(e.what()));
        }
    }
};

template <class T>
QCoro::Task<T> ApiClient::get(
    QString path, HttpHeaders headers, std::function<T(const Json&)> fromJson, QueryParams queryParams)
{
    const QUrl url = buildUri(path, queryParams);
    const Json json = co_await sendRequest(url, std::move(headers));
    co_return read(fromJson, json);
}
