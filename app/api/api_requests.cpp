#include "app/api/api_requests.h"

#include "app/api/direct_request.h"
#include "app/api/http_errors.h"
#include "app/api/session_refresh.h"
#include "app/config/env_config.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/utils/check_connectivity.h"
#include "app/utils/exception_text.h"
#include "app/utils/jwt_decoder.h"

namespace {

const QString kTag = QStringLiteral("ApiRequests");
const QString kNoInternet = QStringLiteral("No Internet Connection");
const QString kSessionExpired = QStringLiteral("Your session has expired. Please login again to continue.");
// Shown when a refused request's reply names no error.
const QString kGenericFailure = QStringLiteral("Something went wrong please try again later.");

void apiRequestsLog(const QString& line)
{
    qDebug().noquote() << "[ApiRequests] " + line;
}

bool onlineOrToast()
{
    if (CheckConnectivity::isNetworkConnected())
        return true;
    AppNotices::instance().post(kNoInternet);
    return false;
}

QUrl endpoint(const QString& path, const QueryParams& query = {})
{
    return DirectRequest::url(EnvConfig::apiBaseUrl(), path, query);
}

HttpRequest request(QByteArray method, QUrl url, const QString& token, const std::optional<Json>& body = std::nullopt)
{
    return DirectRequest::jsonRequest(std::move(method), std::move(url), token, body);
}

QueryParams sessionQuery(const QString& sessionId)
{
    return { { QStringLiteral("session_id"), sessionId } };
}

// The reply's "error" as text, for a refused request; raises when the reply is no JSON object.
QString refusal(const HttpResponse& response)
{
    return DirectRequest::textOf(DirectRequest::object(response), "error").value_or(kGenericFailure);
}

// The message of a request that failed or whose reply could not be read, from inside a catch.
QString failureMessage()
{
    const std::exception_ptr error = std::current_exception();
    try {
        std::rethrow_exception(error);
    } catch (const SocketException&) {
        return kGenericFailure;
    } catch (const HttpException& e) {
        return e.message();
    } catch (const JsonFormatError& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("An unknown error occurred: ") + exceptionText(error);
}

GetChatHistoryResponseModel historyPage(const QString& message, const QString& status)
{
    GetChatHistoryResponseModel page;
    page.message = message;
    page.status = status;
    return page;
}

// Done when the backend took the job (200) or queued it (202).
QCoro::Task<bool> accepted(HttpRequest request)
{
    const QString what = DirectRequest::describe(request);
    try {
        const HttpResponse response = co_await DirectRequest::send(kTag, std::move(request));
        co_return response.statusCode == 200 || response.statusCode == 202;
    } catch (...) {
        DirectRequest::logFailure(kTag, what);
    }
    co_return false;
}

} // namespace

bool ApiRequests::isTokenExpired(const QString& token)
{
    return JwtDecoder::isExpired(token);
}

QCoro::Task<QString> ApiRequests::createNewToken()
{
    try {
        UserSession& session = UserSession::instance();
        const AuthSession current = co_await session.fetchSession(false);
        if (!current.isSignedIn)
            co_return QString();
        const AuthSession again = co_await session.fetchSession(false);
        const QString idToken = again.requireUserPoolTokens().idToken;
        const std::optional<QString> toStore = idToken;
        co_await session.saveToken(toStore);
        co_return idToken;
    } catch (...) {
        apiRequestsLog(QStringLiteral("Token renewal failed: ") + exceptionText(std::current_exception()));
    }
    co_return QString();
}

QCoro::Task<QString> ApiRequests::usableToken(QString token)
{
    if (!isTokenExpired(token))
        co_return token;
    // Only the held session's user has an expired token renewed: one of an account signed out
    // since goes as it is (to be refused), and the session held then is left alone.
    if (SessionRefresh::isOfAnotherAccount(token)) {
        apiRequestsLog(QStringLiteral("An expired token of another account is not renewed"));
        co_return token;
    }
    const QString fresh = co_await createNewToken();
    if (SessionRefresh::isOfAnotherAccount(token, fresh)) {
        apiRequestsLog(QStringLiteral("The session changed account; the expired token is not renewed"));
        co_return token;
    }
    if (!fresh.isEmpty())
        co_return fresh;
    const bool refused = co_await SessionRefresh::isSessionRefused();
    if (SessionRefresh::isOfAnotherAccount(token)) {
        apiRequestsLog(QStringLiteral("The session changed account; the expired token is not renewed"));
        co_return token;
    }
    if (!refused) {
        // Without a network, or while the sign-in service throttles or fails, the session stays
        // and the request fails as it will offline.
        apiRequestsLog(QStringLiteral("The session could not be renewed now; it stays"));
        co_return token;
    }
    apiRequestsLog(QStringLiteral("Session lost; back to sign-in"));
    AppNotices::instance().reportSessionLost();
    co_return fresh;
}

QCoro::Task<GetChatHistoryResponseModel> ApiRequests::getChatHistory(QString sessionId, QString token)
{
    // Offline: neither a success nor a refusal; the toast has told the user.
    if (!onlineOrToast())
        co_return historyPage(QString(), QString());
    const QString valid = co_await usableToken(token);
    if (valid.isEmpty()) {
        AppNotices::instance().post(kSessionExpired);
        co_return historyPage(QString(), QStringLiteral("false"));
    }
    try {
        HttpRequest history
            = request("GET", endpoint(QStringLiteral("/getChatHistory"), sessionQuery(sessionId)), valid);
        const HttpResponse response = co_await DirectRequest::send(kTag, std::move(history));
        if (response.statusCode != 200)
            co_return historyPage(refusal(response), QStringLiteral("false"));
        GetChatHistoryResponseModel page = GetChatHistoryResponseModel::fromJson(DirectRequest::object(response));
        page.status = QStringLiteral("true");
        co_return page;
    } catch (...) {
        const QString message = failureMessage();
        apiRequestsLog(QStringLiteral("Chat history failed: ") + message);
        co_return historyPage(message, QStringLiteral("false"));
    }
}

QCoro::Task<SessionOverViewModel> ApiRequests::getSessionOverview(QString sessionId, QString token)
{
    if (!onlineOrToast())
        co_return SessionOverViewModel::failure(QString());
    const QString valid = co_await usableToken(token);
    if (valid.isEmpty())
        co_return SessionOverViewModel::failure(QStringLiteral("Token Expired"));
    HttpRequest read = request("GET", endpoint(QStringLiteral("/getSessionOverview"), sessionQuery(sessionId)), valid);
    const HttpResponse response = co_await DirectRequest::send(kTag, std::move(read));
    if (response.statusCode != 200)
        co_return SessionOverViewModel::failure(refusal(response));
    co_return SessionOverViewModel::fromJson(DirectRequest::object(response));
}

QCoro::Task<std::optional<TalvioScoreData>> ApiRequests::getTalvioScore(QString token)
{
    if (!onlineOrToast())
        co_return std::nullopt;
    const QString valid = co_await usableToken(token);
    if (valid.isEmpty())
        co_return std::nullopt;
    try {
        HttpRequest score = request("GET", endpoint(QStringLiteral("/my-score")), valid);
        const HttpResponse response = co_await DirectRequest::send(kTag, std::move(score));
        if (response.statusCode == 200)
            co_return TalvioScoreData::fromJson(DirectRequest::object(response));
        apiRequestsLog(QStringLiteral("Score answered %1").arg(response.statusCode));
    } catch (...) {
        apiRequestsLog(QStringLiteral("Score failed: ") + exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<SessionOverViewModel> ApiRequests::getSessionOverviewWithScore(QString sessionId, QString token)
{
    if (!onlineOrToast())
        co_return SessionOverViewModel::failure(QString());
    SessionOverViewModel overview = co_await getSessionOverview(sessionId, token);
    if (!overview.message.value_or(QString()).isEmpty())
        co_return overview;
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (!userId || userId->isEmpty())
        co_return overview;
    overview.talvioScore = co_await getTalvioScore(token);
    co_return overview;
}

QCoro::Task<bool> ApiRequests::refreshSessionOverview(QString sessionId, QString token)
{
    if (!onlineOrToast())
        co_return false;
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (!userId || userId->isEmpty())
        co_return false;
    const QString valid = co_await usableToken(token);
    if (valid.isEmpty()) {
        AppNotices::instance().post(kSessionExpired);
        co_return false;
    }
    const QString id = DirectRequest::segment(sessionId);
    const std::optional<Json> regenerate = Json { { "force_regenerate", true } };
    HttpRequest summary
        = request("POST", endpoint(QStringLiteral("/background/generate-summary/") + id), valid, regenerate);
    const bool summarised = co_await accepted(std::move(summary));
    HttpRequest analytics = request("POST", endpoint(QStringLiteral("/background/update-analytics/") + id), valid);
    const bool analysed = co_await accepted(std::move(analytics));
    if (summarised || analysed)
        co_return true;
    HttpRequest check = request("GET", endpoint(QStringLiteral("/getSessionOverview"), sessionQuery(sessionId)), valid);
    const bool readable = co_await DirectRequest::succeedsOnline(kTag, std::move(check));
    co_return readable;
}

QCoro::Task<SupportAndFeedbackResponse> ApiRequests::supportAndFeedback(
    QString category, QString feedback, QString token, QString userId, std::optional<QString> messageId)
{
    SupportAndFeedbackResponse failed;
    if (!onlineOrToast())
        co_return failed;
    failed.status = QStringLiteral("false");
    const QString valid = co_await usableToken(token);
    if (valid.isEmpty()) {
        AppNotices::instance().post(kSessionExpired);
        co_return failed;
    }
    try {
        const Json body = { { "user_id", userId }, { "category", category }, { "feedback", feedback },
            { "messageId", messageId ? Json(*messageId) : Json(nullptr) } };
        HttpRequest feedbackRequest = request("POST", endpoint(QStringLiteral("/sendUserFeedback")), valid, body);
        const HttpResponse response = co_await DirectRequest::send(kTag, std::move(feedbackRequest));
        if (response.statusCode != 200) {
            failed.message = refusal(response);
            co_return failed;
        }
        SupportAndFeedbackResponse sent = SupportAndFeedbackResponse::fromJson(DirectRequest::object(response));
        sent.status = QStringLiteral("true");
        co_return sent;
    } catch (...) {
        failed.message = failureMessage();
        apiRequestsLog(QStringLiteral("Feedback failed: ") + failed.message);
    }
    co_return failed;
}
