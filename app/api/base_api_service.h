#pragma once

#include "app/api/api_response.h"
#include "app/api/http_client.h"
#include "app/utils/wire_json.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

// Reads a record of type T from a reply's JSON object.
template <class T> using FromJson = std::function<T(const Json&)>;

// The base of the services whose calls never raise: each call returns an ApiResponse. It refuses
// an expired token without refreshing it, waits at most 15 s per attempt and makes up to four
// attempts, 2, 4 and 6 s apart, when a request fails (statuses are never retried). A POST or
// PATCH that got no answer in time is not sent again: the backend may have carried it out, and
// a second one would do it twice (a message sent twice). A redirect refused for leaving the
// origin is not repeated either. Endpoints are given without a leading slash
// ("notifications/register").
//
// A call whose caller needs nothing from the reply passes an empty fromJson: any 2xx answer, an
// empty one included, is then a success holding T{}.
class BaseApiService {
public:
    static constexpr qint64 kAttemptTimeoutMs = 15'000;
    static constexpr int kMaxAttempts = 4;

    virtual ~BaseApiService() = default;

    template <class T>
    QCoro::Task<ApiResponse<T>> get(QString endpoint, FromJson<T> fromJson, QString token, QueryParams queryParams = {})
    {
        return makeRequest<T>(
            std::move(endpoint), std::move(fromJson), "GET", std::move(token), std::nullopt, std::move(queryParams));
    }
    template <class T>
    QCoro::Task<ApiResponse<T>> post(QString endpoint, Json body, FromJson<T> fromJson, QString token)
    {
        return makeRequest<T>(std::move(endpoint), std::move(fromJson), "POST", std::move(token), std::move(body));
    }
    template <class T> QCoro::Task<ApiResponse<T>> put(QString endpoint, Json body, FromJson<T> fromJson, QString token)
    {
        return makeRequest<T>(std::move(endpoint), std::move(fromJson), "PUT", std::move(token), std::move(body));
    }
    template <class T>
    QCoro::Task<ApiResponse<T>> patch(QString endpoint, Json body, FromJson<T> fromJson, QString token)
    {
        return makeRequest<T>(std::move(endpoint), std::move(fromJson), "PATCH", std::move(token), std::move(body));
    }
    // DELETE, without a body ("delete" is taken by the language).
    template <class T> QCoro::Task<ApiResponse<T>> deleteRequest(QString endpoint, FromJson<T> fromJson, QString token)
    {
        return makeRequest<T>(std::move(endpoint), std::move(fromJson), "DELETE", std::move(token), std::nullopt);
    }

    // Content-Type and Accept "application/json", Authorization "Bearer " + token.
    static HttpHeaders getAuthHeaders(const QString& token);
    // The reader of calls that hand the answer's object to their caller unchanged.
    static Json asIs(const Json& json) { return json; }
    static bool isTokenExpired(const QString& token);

protected:
    BaseApiService() = default;

private:
    // A response of any status, or the text of why none was had.
    using Outcome = std::variant<HttpResponse, QString>;

    template <class T>
    static QCoro::Task<ApiResponse<T>> makeRequest(QString endpoint, FromJson<T> fromJson, QByteArray method,
        QString token, std::optional<Json> body, QueryParams queryParams = {});
    static QCoro::Task<Outcome> perform(
        QString endpoint, QByteArray method, QString token, std::optional<Json> body, QueryParams queryParams);
    static QUrl buildUri(const QString& endpoint, const QueryParams& queryParams);
    static QCoro::Task<HttpResponse> sendRequest(HttpRequest request);
    // Whether an attempt of method that ended in failure may be made again.
    static bool worthRepeating(const QByteArray& method, const std::exception_ptr& failure);
    template <class T>
    static ApiResponse<T> parseSuccessResponse(const HttpResponse& response, const FromJson<T>& fromJson);
    static QString parseErrorResponse(const HttpResponse& response);
    static QString getErrorMessage(const std::exception_ptr& error);
};

template <class T>
QCoro::Task<ApiResponse<T>> BaseApiService::makeRequest(QString endpoint, FromJson<T> fromJson, QByteArray method,
    QString token, std::optional<Json> body, QueryParams queryParams)
{
    const Outcome outcome
        = co_await perform(std::move(endpoint), std::move(method), std::move(token), std::move(body), queryParams);
    if (const QString* error = std::get_if<QString>(&outcome))
        co_return ApiResponse<T>::error(*error);
    const HttpResponse& response = std::get<HttpResponse>(outcome);
    if (response.isSuccess())
        co_return parseSuccessResponse(response, fromJson);
    co_return ApiResponse<T>::error(parseErrorResponse(response));
}

template <class T>
ApiResponse<T> BaseApiService::parseSuccessResponse(const HttpResponse& response, const FromJson<T>& fromJson)
{
    if (!fromJson) {
        if constexpr (std::is_default_constructible_v<T>)
            return ApiResponse<T>::success(T {});
    }
    try {
        const Json json = WireJson::parse(response.body);
        if (json.is_object() && fromJson)
            return ApiResponse<T>::success(fromJson(json));
    } catch (...) {
    }
    return ApiResponse<T>::error(QStringLiteral("Failed to parse response"));
}
