/*
 * Sends a signed-in user's chat requests as coroutines: each settles a token first, builds its
 * query or JSON body, awaits the answer, and turns it into a result or an exception. usableToken
 * serves the calls that are handed a token and renews it only once it has expired; validToken
 * leaves an optional one to AuthenticationService. The calls that do not stream wrap their request
 * in a Request so that retryRequest can make it again, while a stream is started through a
 * ChatSSEManager that the caller then shares.
 */
#include "app/services/api/chat_service.h"

#include "app/api/api_endpoint_manager.h"
#include "app/api/api_url.h"
#include "app/api/authentication_service.h"
#include "app/api/endpoints.h"
#include "app/api/session_refresh.h"
#include "app/core/session/user_session.h"
#include "app/utils/app_exception.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/language_store.h"
#include "app/utils/preferences.h"

namespace {

// Serves both as the endpoint of the delete request and as its name in the request and response
// logs.
const QString kDeleteMessage = QStringLiteral("deleteMessage");

void chatServiceLog(const QString& line)
{
    qDebug().noquote() << "[ChatService] " + line;
}

// The caught error as the caller sees it: the request core's user text.
AppException userTextError(const char* operation, const std::exception_ptr& failure)
{
    // The operation name goes to the log only; the exception carries just the text, ready to be
    // shown.
    const QString message = ApiBaseService::getErrorMessage(failure);
    chatServiceLog(QString::fromLatin1(operation) + " failed: " + message);
    return AppException(message);
}

// token while it is valid; a refreshed one, kept for this request only, once it has expired.
QCoro::Task<QString> usableToken(QString token)
{
    if (!AuthenticationService::isTokenExpired(token))
        co_return token;
    // Only the held session's user has an expired token renewed: another account's goes as it is,
    // to be refused, and never takes the session's token.
    if (SessionRefresh::isOfAnotherAccount(token))
        co_return token;
    // The renewed token goes back to the caller of this function alone; nothing here stores it.
    const QString fresh = co_await AuthenticationService::createNewToken();
    // Asked a second time because the held session can change while the refresh is awaited. It
    // stands before the empty check, so a token found to be another account's goes out unchanged
    // instead of raising the refresh error.
    if (SessionRefresh::isOfAnotherAccount(token, fresh))
        co_return token;
    if (fresh.isEmpty())
        throw AppException(QStringLiteral("Failed to refresh authentication token"));
    co_return fresh;
}

QCoro::Task<QString> validToken(std::optional<QString> token)
{
    const QString valid = co_await AuthenticationService::validateAndRefreshToken(token);
    // An empty token counts as a failed sign-in, so callers can put the result into a request
    // without testing it.
    if (valid.isEmpty())
        throw AppException(QStringLiteral("Authentication failed"));
    co_return valid;
}

QCoro::Task<QString> storedUserId()
{
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    // A missing id and an empty one are refused alike, so no request goes out with a blank
    // "user_id".
    if (!userId || userId->isEmpty())
        throw AppException(QStringLiteral("Missing user id"));
    co_return *userId;
}

// One attempt of a request; retryRequest makes each anew. Kept in a named variable: a temporary
// with a destructor inside co_await is destroyed twice by this compiler.
using Request = std::function<QCoro::Task<HttpResponse>()>;

// The body's "error" as text; none when the body has none. Raises JsonFormatError for a body that
// is not a JSON object.
std::optional<QString> errorText(const HttpResponse& response)
{
    const Json body = ApiBaseService::parseJsonResponse(response.bodyText());
    // A missing "error" and one that is null both read as null here, so callers fall back to their
    // own text in either case.
    const Json error = WireJson::valueOr(body, "error", nullptr);
    return error.is_null() ? std::nullopt : std::optional<QString>(WireJson::text(error));
}

// A number of seconds as text, always with a fractional part ("12.0", "12.25").
QString decimalText(double seconds)
{
    return WireJson::dump(Json(seconds));
}

} // namespace

QCoro::Task<std::shared_ptr<ChatSSEManager>> ChatService::talkToTalvioStreaming(QString communicationMode,
    std::optional<QString> image, ChatSSEManager::Callbacks callbacks, QString sessionId, QString token, QString userId,
    QString message)
{
    std::exception_ptr failure;
    try {
        const QString sent = co_await usableToken(token);
        // This inner try keeps a failed version change from ending the call: it is logged and the
        // message is still sent, with the version left as it stands.
        try {
            const bool premium = Preferences::instance().getPremiumStatus();
            const QString version = premium ? QStringLiteral("v3") : QStringLiteral("v2");
            // Awaited before the endpoint is read further down, so that the address is built with
            // the version chosen here.
            co_await ApiEndpointManager::instance().setVersion(version);
        } catch (...) {
            chatServiceLog("Could not set the stream version: " + exceptionText(std::current_exception()));
        }
        // The callbacks are moved into the manager, so this coroutine must not use them after this
        // line.
        std::shared_ptr<ChatSSEManager> manager = ChatSSEManager::create(std::move(callbacks));
        Json body = Json::object();
        body["session_id"] = sessionId;
        body["message"] = message;
        body["user_id"] = userId;
        body["language"] = LanguageStore::languageCode().value_or(QStringLiteral("en"));
        body["communication_mode"] = communicationMode;
        body["timestamp"] = IsoDateTime::now().toString();
        body["stream"] = true;
        // The key is left out altogether when there is no image, rather than sent as null.
        if (image)
            body["image"] = *image;
        const QString url = apiUrl(Endpoints::sendMessageStreaming()).toString();
        chatServiceLog(QStringLiteral("Streaming to ") + Endpoints::sendMessageStreaming());
        const QString text = WireJson::dump(body);
        const HttpHeaders headers = createHeaders(sent);
        // The body text, headers and address are named locals, so they stay alive in the coroutine
        // frame until the stream has been started.
        co_await manager->startStreaming(text, headers, url);
        co_return manager;
    } catch (...) {
        // Reached by token errors as well as those of starting the stream; the error is kept and
        // raised again below as user text.
        failure = std::current_exception();
    }
    throw userTextError("talkToTalvioStreaming", failure);
}

QCoro::Task<GetChatHistoryResponseModel> ChatService::getConversationThread(
    std::optional<QString> token, std::optional<QString> cursor)
{
    std::exception_ptr failure;
    try {
        const QString valid = co_await validToken(token);
        const QString userId = co_await storedUserId();
        QueryParams query
            = { { QStringLiteral("user_id"), userId }, { QStringLiteral("page_size"), QStringLiteral("10") } };
        // An empty cursor means the same as none: the query then asks for the first page.
        if (cursor && !cursor->isEmpty())
            query.append({ QStringLiteral("cursor"), *cursor });
        const QString endpoint = Endpoints::getConversationThread();
        // Captures copies, so each attempt sends the same endpoint, token and query however often
        // retryRequest calls it.
        const Request request = [endpoint, valid, query] { return makeGetRequest(endpoint, valid, query); };
        const HttpResponse response = co_await retryRequest<HttpResponse>(request);
        logResponse(endpoint, response);
        if (response.statusCode == 200)
            co_return GetChatHistoryResponseModel::fromJson(parseJsonResponse(response.bodyText()));
        const std::optional<QString> error = errorText(response);
        // Either sign is enough: a 404 whatever its error says, or the phrase in any letter case
        // under another status. A 500 with "Failed to load conversation" therefore also gives an
        // empty page.
        if (response.statusCode == 404
            || (error && error->contains(QLatin1String("failed to load conversation"), Qt::CaseInsensitive))) {
            GetChatHistoryResponseModel empty;
            empty.message = error;
            // Set to an empty list, so the caller has a list to go through even though nothing was
            // loaded.
            empty.messages = QList<ChatItems>();
            empty.status = QStringLiteral("empty");
            co_return empty;
        }
        // Raised inside the try, so this text too passes through userTextError. A 503 without an
        // "error" starts out as "Error 503".
        throw AppException(error.value_or(QStringLiteral("Error %1").arg(response.statusCode)));
    } catch (...) {
        failure = std::current_exception();
    }
    throw userTextError("getConversationThread", failure);
}

QCoro::Task<> ChatService::updateMessageSaveState(bool isAssistantMessage, std::optional<QString> messageId, bool saved,
    QString sessionId, std::optional<double> timestamp, std::optional<QString> token)
{
    // Token and user id are settled before the identifier check, so a sign-in problem is reported
    // ahead of a missing identifier.
    const QString valid = co_await validToken(token);
    const QString userId = co_await storedUserId();
    // An empty id counts as none. With id "" and time 12.5 the body carries only "timestamp"; with
    // id "" and no time the call is refused before anything is sent. When both are given, both go.
    const bool hasId = messageId && !messageId->isEmpty();
    if (!hasId && !timestamp)
        throw AppException(QStringLiteral("Message identifier is required to update bookmark state"));
    Json body = Json::object();
    body["user_id"] = userId;
    body["session_id"] = sessionId;
    body["message_type"] = isAssistantMessage ? "assistant" : "user";
    body["saved"] = saved;
    if (hasId)
        body["message_id"] = *messageId;
    if (timestamp)
        body["timestamp"] = *timestamp;
    const QString endpoint = Endpoints::setMessageSaved();
    const Request request = [endpoint, valid, body] { return makePostRequest(endpoint, valid, body); };
    const HttpResponse response = co_await retryRequest<HttpResponse>(request);
    // Only 200 is success here; deleteMessage also takes 204.
    if (response.statusCode == 200)
        co_return;
    throw AppException(errorText(response).value_or(QStringLiteral("Failed to update save state")));
}

QCoro::Task<bool> ChatService::deleteMessage(
    std::optional<QString> messageId, QString sender, QString sessionId, QString token, double timestamp)
{
    std::exception_ptr failure;
    try {
        const QString sent = co_await usableToken(token);
        Json body = Json::object();
        body["session_id"] = sessionId;
        // Sent as text, while updateMessageSaveState sends its time as a number: 12 goes out as
        // the string "12.0".
        body["timestamp"] = decimalText(timestamp);
        if (messageId && !messageId->isEmpty())
            body["message_id"] = *messageId;
        // An empty sender is left out, so the message is then looked up without one.
        if (!sender.isEmpty())
            body["sender"] = sender;
        logRequest(QStringLiteral("DELETE"), kDeleteMessage, body);
        const Request request = [sent, body] { return makeDeleteRequest(kDeleteMessage, sent, body); };
        const HttpResponse response = co_await retryRequest<HttpResponse>(request);
        logResponse(kDeleteMessage, response);
        // Answered before the body is parsed, since a 204 carries none and parsing it would raise.
        if (response.statusCode == 200 || response.statusCode == 204)
            co_return true;
        throw AppException(errorText(response).value_or(QStringLiteral("Error %1").arg(response.statusCode)));
    } catch (...) {
        failure = std::current_exception();
    }
    throw userTextError("deleteMessage", failure);
}
