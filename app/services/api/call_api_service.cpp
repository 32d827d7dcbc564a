#include "app/services/api/call_api_service.h"

#include "app/api/direct_request.h"
#include "app/config/env_config.h"

namespace {

const QString kCallApiServiceTag = QStringLiteral("CallApiService");

QUrl callApiServiceEndpoint(const QString& path)
{
    return DirectRequest::url(EnvConfig::apiBaseUrl(), path);
}

Json callIdBody(const QString& callId)
{
    return Json::object({ { "call_id", callId } });
}

// POST of {"call_id"}: true on 200; false offline, on any other status and for any failure.
QCoro::Task<bool> postCallId(const QString& path, const QString& callId, const QString& token)
{
    return DirectRequest::succeedsOnline(kCallApiServiceTag,
        DirectRequest::jsonRequest("POST", callApiServiceEndpoint(path), token, callIdBody(callId)));
}

} // namespace

QCoro::Task<std::optional<Json>> CallApiService::initiateCall(QString callType, QString calleeUserId, QString token)
{
    const Json body = Json::object({ { "callee_user_id", calleeUserId }, { "call_type", callType } });
    return DirectRequest::sendTellingUser<Json>(kCallApiServiceTag,
        DirectRequest::jsonRequest("POST", callApiServiceEndpoint(QStringLiteral("/call/initiate")), token, body), {},
        &DirectRequest::object, true);
}

QCoro::Task<std::optional<CallAnswerResponse>> CallApiService::answerCall(QString callId, QString token)
{
    return DirectRequest::sendTellingUser<CallAnswerResponse>(kCallApiServiceTag,
        DirectRequest::jsonRequest(
            "POST", callApiServiceEndpoint(QStringLiteral("/call/answer")), token, callIdBody(callId)),
        {}, [](const HttpResponse& response) { return CallAnswerResponse::fromJson(DirectRequest::object(response)); });
}

QCoro::Task<bool> CallApiService::declineCall(QString callId, QString token)
{
    return postCallId(QStringLiteral("/call/decline"), callId, token);
}

QCoro::Task<bool> CallApiService::cancelCall(QString callId, QString token)
{
    return postCallId(QStringLiteral("/call/cancel"), callId, token);
}

QCoro::Task<std::optional<CallStatusResponse>> CallApiService::getCallStatus(QString callId, QString token)
{
    return DirectRequest::readOnSuccess<CallStatusResponse>(kCallApiServiceTag,
        DirectRequest::jsonRequest(
            "GET", callApiServiceEndpoint(QStringLiteral("/call/status/") + DirectRequest::segment(callId)), token),
        &CallStatusResponse::fromJson);
}
