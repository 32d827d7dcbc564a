/*
 * Reports a used invite code together with the new user's id in a single POST and answers with an
 * ApiResponse. The request goes straight through HttpClient with JSON headers and no session
 * token. Being offline, a refusal and an exception while sending or reading each become an error
 * text for the caller.
 */
#include "app/services/api/invite_code_service.h"

#include "app/config/env_config.h"
#include "app/utils/check_connectivity.h"
#include "app/utils/exception_text.h"

namespace {

using Response = ApiResponse<InviteCompletionResult>;

void inviteCodeServiceLog(const QString& line)
{
    qDebug().noquote() << "[InviteCodeService] " + line;
}

// The refusal's text: the reply's "error", else its "message", else the status.
QString inviteCodeServiceRefusalText(const HttpResponse& response)
{
    const QString byStatus = QStringLiteral("Error %1").arg(response.statusCode);
    try {
        // A 400 with {"message": "Code used"} gives "Code used"; a 502 with an HTML page gives
        // "Error 502" through the catch.
        return WireJson::textOr(WireJson::parse(response.body), { "error", "message" }, byStatus);
    } catch (const JsonFormatError&) {
        return byStatus;
    }
}

} // namespace

InviteCodeService& InviteCodeService::instance()
{
    static InviteCodeService service;
    return service;
}

QCoro::Task<Response> InviteCodeService::completeInvite(QString code, QString newUserId)
{
    if (!CheckConnectivity::isNetworkConnected())
        co_return Response::error(QStringLiteral("No Internet Connection"));

    // Filled on each way through the try and its catch, so it can be dereferenced at the end.
    std::optional<Response> answer;
    try {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(EnvConfig::apiBaseUrl() + QStringLiteral("/invite/complete"));
        request.headers = { { "Content-Type", "application/json" }, { "Accept", "application/json" } };
        request.body = WireJson::dumpUtf8(Json { { "code", code }, { "new_user_id", newUserId } });
        request.timeoutMs = HttpClient::kDefaultTimeoutMs;
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        inviteCodeServiceLog(QStringLiteral("/invite/complete → %1").arg(response.statusCode));
        // A success reply that cannot be read raises into the catch, so the caller gets "Failed to
        // complete invite" although the backend answered with success.
        if (response.isSuccess())
            answer = Response::success(InviteCompletionResult::fromJson(WireJson::parse(response.body)));
        else
            answer = Response::error(inviteCodeServiceRefusalText(response));
    } catch (...) {
        inviteCodeServiceLog("Completing the invite failed: " + exceptionText(std::current_exception()));
        answer = Response::error(QStringLiteral("Failed to complete invite"));
    }
    co_return *answer;
}
