#include "app/api/api_base_service.h"
#include "app/api/api_client.h"
#include "app/api/api_requests.h"
#include "app/api/auth_api.h"
#include "app/api/authentication_service.h"
#include "app/api/base_api_service.h"
#include "app/api/direct_request.h"
#include "app/api/http_errors.h"
#include "app/api/session_refresh.h"
#include "app/config/env_config.h"
#include "app/core/device/device_fingerprint_service.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/chat_service.h"
#include "app/services/network_services.h"
#include "app/utils/exception_text.h"
#include "app/utils/jwt_decoder.h"
#include "app/utils/preferences.h"
#include "host/plugins/cognito_auth_client.h"
#include "host/plugins/cognito_user_pool_api.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

namespace {

class RecordService final : public BaseApiService { };

const FromJson<QString> readName = [](const Json& json) { return JsonReader(json).string("name"); };
const FromJson<Json> asIs = [](const Json& json) { return json; };

// The failure of a finished task: its type name and text.
QPair<QString, QString> failureOf(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return { exceptionTypeName(error), e.message() };
    } catch (const HttpClientError& e) {
        return { exceptionTypeName(error), e.message() };
    } catch (...) {
        return { exceptionTypeName(error), exceptionText(error) };
    }
}

template <class T> QPair<QString, QString> failureOf(QCoro::Task<T> task)
{
    try {
        TaskTest::waitForTask(std::move(task));
    } catch (...) {
        return failureOf(std::current_exception());
    }
    return {};
}

void storeToken(const QString& token)
{
    TaskTest::waitForTask(UserSession::instance().saveToken(token));
}

// One request to "/thing" with token through the named request client; its outcome is of no
// interest, only what reached the server.
QCoro::Task<> sendThing(QString client, QString token, QUrl direct)
{
    try {
        if (client == "ApiBaseService") {
            co_await ApiBaseService::makeGetRequest("thing", token);
        } else if (client == "BaseApiService") {
            RecordService service;
            co_await service.get<QString>("thing", readName, token);
        } else if (client == "DirectRequest") {
            co_await DirectRequest::send("test", DirectRequest::jsonRequest("GET", direct, token));
        } else if (client == "ApiClient") {
            co_await ApiClient::instance().get<QString>("thing", {}, readName);
        } else {
            NetworkService service;
            co_await service.getMethod("/thing");
        }
    } catch (const std::exception&) {
    }
}

// The same, with the repeats its services add: ApiBaseService's requests go through
// retryRequest.
QCoro::Task<> sendThingAsServicesDo(QString client, QString token, QUrl direct)
{
    if (client != "ApiBaseService") {
        co_await sendThing(client, token, direct);
        co_return;
    }
    const std::function<QCoro::Task<HttpResponse>()> request
        = [token] { return ApiBaseService::makeGetRequest("thing", token); };
    try {
        co_await ApiBaseService::retryRequest<HttpResponse>(request);
    } catch (const std::exception&) {
    }
}

// A chat request with token through ApiRequests ("direct call") or the chat service ("chat
// service"), or one through ApiClient, which reads the session's token itself; its outcome is of
// no interest, only what reached the server.
QCoro::Task<> sendChatRequest(QString client, QString token)
{
    try {
        if (client == "direct call")
            co_await ApiRequests::getChatHistory(QStringLiteral("s-1"), token);
        else if (client == "chat service")
            co_await ChatService::deleteMessage(
                QStringLiteral("m-1"), QStringLiteral("user"), QStringLiteral("s-1"), token, 1.0);
        else
            co_await ApiClient::instance().get<QString>("thing", {}, readName);
    } catch (...) {
    }
}

// The n-th ID token of user sub in the running case, valid for lifetime seconds (negative:
// expired since). Tokens of one case alone: a token renewed in an earlier case would go as its
// renewal.
QString caseToken(const QString& sub, int n, qint64 lifetime = 600)
{
    const QString payload = QStringLiteral(R"({"sub":"%1","exp":%2,"case":"%3","n":%4})")
                                .arg(sub, QString::number(Clock::instance().nowMs() / 1000 + lifetime),
                                    QString::fromLatin1(QTest::currentDataTag()), QString::number(n));
    return FakeAuthClient::idTokenWithPayload(payload.toUtf8());
}

// A renewal's answer as the user pool gives it, long enough to be cut half way.
QByteArray renewalAnswerBody()
{
    const QString token = FakeAuthClient::idTokenExpiringIn(3600);
    return QStringLiteral(R"({"AuthenticationResult":{"AccessToken":"%1","ExpiresIn":3600,"IdToken":"%1",)"
                          R"("TokenType":"Bearer"}})")
        .arg(token)
        .toUtf8();
}

// body in gzip form.
QByteArray gzipped(const QByteArray& body)
{
    // qCompress gives a 4-byte length, then a zlib stream: a 2-byte header, raw deflate data and
    // a 4-byte checksum. Gzip wraps the same data in a header of its own and a trailer of the
    // CRC-32 and the length.
    const QByteArray zlib = qCompress(body, 9);
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : body) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    QByteArray trailer(8, Qt::Uninitialized);
    qToLittleEndian(crc, trailer.data());
    qToLittleEndian(quint32(body.size()), trailer.data() + 4);
    return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10) + zlib.mid(6, zlib.size() - 10) + trailer;
}

// An expired ID token of the user that token names.
QString expiredTokenOf(const QString& token)
{
    const QString sub = QString::fromStdString(JwtDecoder::payload(token).value("sub", std::string()));
    const QString payload
        = QStringLiteral(R"({"sub":"%1","exp":%2})").arg(sub, QString::number(Clock::instance().nowMs() / 1000 - 5));
    return FakeAuthClient::idTokenWithPayload(payload.toUtf8());
}

// HTTP/2 error codes of a stream reset.
constexpr quint32 kHttp2ProtocolError = 0x1;
constexpr quint32 kHttp2InternalError = 0x2;

// Marks a reply a test has dealt with. A mark on the reply itself, not its address: a reply
// deleted since may leave its address to the next one.
constexpr char kHandled[] = "testHandled";

// The replies of owner's network access managers that are under way, whose status line has
// arrived and that are not marked handled.
QList<QNetworkReply*> repliesWithStatus(const QPointer<QObject>& owner)
{
    QList<QNetworkReply*> found;
    if (!owner)
        return found;
    for (QNetworkReply* reply : owner->findChildren<QNetworkReply*>()) {
        if (!reply->isFinished() && !reply->property(kHandled).toBool()
            && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            found << reply;
    }
    return found;
}

} // namespace

class TestRequestClients : public QObject {
    Q_OBJECT

private slots:
    // ---- BaseApiService ----

    void baseServiceStatuses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, needsData);
        QFETCH(bool, success);
        QFETCH(QString, text);
        ApiTestFixture f;
        f.server.on("GET", "/notifications/preferences", FakeResponse::reply(status, body));
        RecordService service;
        const QString token = FakeAuthClient::idTokenExpiringIn(600);

        const ApiResponse<QString> response = TaskTest::waitForTask(
            service.get<QString>("notifications/preferences", needsData ? readName : FromJson<QString>(), token));
        QCOMPARE(response.success(), success);
        QCOMPARE(success ? response.data().value_or("<none>") : response.error().value_or("<none>"), text);
        QCOMPARE(f.server.requestCount(), 1);
        const RecordedRequest sent = f.server.requests().last();
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
    }
    void baseServiceStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("needsData");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text");
        QTest::newRow("200 record") << 200 << QByteArray(R"({"name":"Ada"})") << true << true << "Ada";
        QTest::newRow("201 record") << 201 << QByteArray(R"({"name":"Bo"})") << true << true << "Bo";
        QTest::newRow("200 array") << 200 << QByteArray("[1]") << true << false << "Failed to parse response";
        QTest::newRow("200 reader fails")
            << 200 << QByteArray(R"({"name":3})") << true << false << "Failed to parse response";
        QTest::newRow("204 empty") << 204 << QByteArray() << true << false << "Failed to parse response";
        QTest::newRow("204 empty, no data needed") << 204 << QByteArray() << false << true << "";
        QTest::newRow("200 text, no data needed") << 200 << QByteArray("<ok/>") << false << true << "";
        QTest::newRow("422 message") << 422 << QByteArray(R"({"message":"Invalid field"})") << true << false
                                     << "Invalid field";
        QTest::newRow("400 error first") << 400 << QByteArray(R"({"message":"m","error":"Bad"})") << true << false
                                         << "Bad";
        QTest::newRow("401 error") << 401 << QByteArray(R"({"error":"Token revoked"})") << true << false
                                   << "Token revoked";
        QTest::newRow("404 no text") << 404 << QByteArray("{}") << true << false << "Error 404";
        QTest::newRow("418 error not text")
            << 418 << QByteArray(R"({"error":{"code":1}})") << true << false << "Error 418";
        QTest::newRow("500 HTML") << 500 << QByteArray("<html>oops</html>") << true << false
                                  << "Error 500: Internal Server Error";
    }

    // An expired token is refused without a request; being offline is found out first.
    void baseServiceChecksBeforeSending()
    {
        QFETCH(bool, online);
        QFETCH(QString, token);
        QFETCH(QString, error);
        ApiTestFixture f;
        f.connectivity->setOnline(online);
        RecordService service;
        const Json body = { { "a", 1 } };
        const ApiResponse<Json> response
            = TaskTest::waitForTask(service.post<Json>("dm/register-user", body, asIs, token));
        QVERIFY(!response.success());
        QCOMPARE(response.error(), std::optional<QString>(error));
        QCOMPARE(f.server.requestCount(), 0);
    }
    void baseServiceChecksBeforeSending_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("error");
        VirtualClock clock;
        QTest::newRow("expired") << true << FakeAuthClient::idTokenExpiringIn(-1) << "Token expired";
        QTest::newRow("not a JWT") << true << "opaque"
                                   << "Token expired";
        QTest::newRow("offline and expired")
            << false << FakeAuthClient::idTokenExpiringIn(-1) << "No Internet Connection";
    }

    // Every method reaches its path; bodies go out as JSON except on GET and DELETE.
    void baseServiceMethods()
    {
        ApiTestFixture f;
        f.server.on("*", "/friends/requests", FakeResponse::json({ { "ok", true } }));
        RecordService service;
        const QString token = FakeAuthClient::idTokenExpiringIn(600);
        const Json body = { { "to_user_id", "u-2" }, { "amount", 1.0 } };
        const QString endpoint = QStringLiteral("friends/requests");
        QVERIFY(TaskTest::waitForTask(service.post<Json>(endpoint, body, asIs, token)).success());
        QVERIFY(TaskTest::waitForTask(service.put<Json>(endpoint, body, asIs, token)).success());
        QVERIFY(TaskTest::waitForTask(service.patch<Json>(endpoint, body, asIs, token)).success());
        QVERIFY(TaskTest::waitForTask(service.deleteRequest<Json>(endpoint, asIs, token)).success());
        QueryParams query { { "cursor", "a b" } };
        QVERIFY(TaskTest::waitForTask(service.get<Json>(endpoint, asIs, token, query)).success());

        const QList<RecordedRequest> sent = f.server.requests();
        QCOMPARE(sent.size(), 5);
        const QByteArrayList methods { "POST", "PUT", "PATCH", "DELETE", "GET" };
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(sent[i].method, methods[i]);
            QCOMPARE(sent[i].body, i < 3 ? QByteArray(R"({"to_user_id":"u-2","amount":1.0})") : QByteArray());
        }
        QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(sent[4].rawQuery, QByteArray("cursor=a%20b"));
    }

    // Four attempts that time out: 4 × 15 s plus 2 + 4 + 6 s of waits. A POST or PATCH that got
    // no answer in time is sent once: the backend may have carried it out (a message stored), and
    // a second one would do it again.
    void baseServiceTimesOut_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("attempts");
        QTest::newRow("GET") << QByteArray("GET") << 4;
        QTest::newRow("PUT") << QByteArray("PUT") << 4;
        QTest::newRow("DELETE") << QByteArray("DELETE") << 4;
        QTest::newRow("POST: sent once") << QByteArray("POST") << 1;
        QTest::newRow("PATCH: sent once") << QByteArray("PATCH") << 1;
    }
    void baseServiceTimesOut()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, attempts);
        ApiTestFixture f;
        f.server.on("*", "/clips", FakeResponse::json({ { "name", "late" } }).after(600'000));
        RecordService service;
        const QString token = FakeAuthClient::idTokenExpiringIn(600);
        const Json body = { { "content", "Hi" } };
        const auto call = [&]() -> QCoro::Task<ApiResponse<QString>> {
            if (method == "POST")
                return service.post<QString>("clips", body, readName, token);
            if (method == "PUT")
                return service.put<QString>("clips", body, readName, token);
            if (method == "PATCH")
                return service.patch<QString>("clips", body, readName, token);
            if (method == "DELETE")
                return service.deleteRequest<QString>("clips", readName, token);
            return service.get<QString>("clips", readName, token);
        };
        const qint64 start = f.clock.monotonicMs();
        TaskTest::Running<ApiResponse<QString>> running(call());
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            QVERIFY(f.server.waitForRequests(attempt));
            f.clock.advance(15'000);
            if (attempt < attempts) {
                QVERIFY(!running.done());
                f.clock.advance(attempt * 2000);
            }
        }
        QTRY_VERIFY(running.done());
        QCOMPARE(f.clock.monotonicMs() - start, attempts == 4 ? 72'000 : 15'000);
        QCOMPARE(running.result().error(), std::optional<QString>("Request timed out. Please try again."));
        // Nothing more goes out later.
        f.clock.advance(60'000);
        QVERIFY(!f.server.waitForRequests(attempts + 1, 200));
        QCOMPARE(f.server.requests().constLast().method, method);
    }

    // A network failure is tried four times, then reported with the network text.
    void baseServiceReportsNetworkFailures()
    {
        ApiTestFixture f;
        EnvConfig::setApiBaseUrlOverride(FakeHttpServer::closedBaseUrl().toString());
        RecordService service;
        TaskTest::Running<ApiResponse<QString>> running(
            service.get<QString>("clips", readName, FakeAuthClient::idTokenExpiringIn(600)));
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QVERIFY(QTest::qWaitFor([&] { return f.clock.nextDueInMs() == attempt * 2000; }));
            f.clock.advance(attempt * 2000);
        }
        QTRY_VERIFY(running.done());
        QCOMPARE(
            running.result().error(), std::optional<QString>("Network connection issue. Please check your internet."));
    }

    // ---- ApiClient ----

    void apiClientStatuses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        QFETCH(QString, errorType);
        QFETCH(QString, message);
        ApiTestFixture f;
        storeToken(FakeAuthClient::idTokenExpiringIn(600));
        f.server.on("GET", "/getUserInfo", FakeResponse::reply(status, body));
        const QueryParams query { { "user_id", "u-1" } };
        try {
            const Json json = TaskTest::waitForTask(ApiClient::instance().get<Json>("getUserInfo", {}, asIs, query));
            QVERIFY2(errorType.isEmpty(), "no error raised");
            QCOMPARE(WireJson::dump(json), result);
        } catch (...) {
            const auto [type, text] = failureOf(std::current_exception());
            QCOMPARE(type, errorType);
            QVERIFY2(text.startsWith(message), qPrintable(text));
        }
        QCOMPARE(f.server.requestCount(), 1);
        QCOMPARE(f.server.requests().last().rawQuery, QByteArray("user_id=u-1"));
    }
    void apiClientStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("errorType");
        QTest::addColumn<QString>("message");
        QTest::newRow("200 object") << 200 << QByteArray(R"({"b":1,"a":2})") << R"({"b":1,"a":2})"
                                    << ""
                                    << "";
        QTest::newRow("201 empty") << 201 << QByteArray() << "{}"
                                   << ""
                                   << "";
        QTest::newRow("200 array") << 200 << QByteArray("[1,2]") << R"({"data":[1,2]})"
                                   << ""
                                   << "";
        QTest::newRow("200 not JSON") << 200 << QByteArray("<p>") << ""
                                      << "ApiException"
                                      << "Failed to parse response: ";
        QTest::newRow("400") << 400 << QByteArray(R"({"message":"Bad input","error":"x"})") << ""
                             << "BadRequestException"
                             << "Bad input";
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"Nope"})") << ""
                             << "UnauthorizedException"
                             << "Nope";
        QTest::newRow("403 empty") << 403 << QByteArray() << ""
                                   << "ForbiddenException"
                                   << "Unknown error";
        QTest::newRow("404 text") << 404 << QByteArray("<gone>") << ""
                                  << "NotFoundException"
                                  << "<gone>";
        QTest::newRow("404 no message") << 404 << QByteArray(R"({"detail":1})") << ""
                                        << "NotFoundException"
                                        << "Unknown error";
        QTest::newRow("500 message not text") << 500 << QByteArray(R"({"message":5})") << ""
                                              << "ServerException"
                                              << R"({"message":5})";
        QTest::newRow("502") << 502 << QByteArray(R"({"error":"Bad gateway"})") << ""
                             << "ServerException"
                             << "Bad gateway";
        QTest::newRow("503") << 503 << QByteArray(R"({"error":"Down"})") << ""
                             << "ServerException"
                             << "Down";
        QTest::newRow("504") << 504 << QByteArray("upstream") << ""
                             << "ApiException"
                             << "Unexpected status code: 504\nupstream";
        QTest::newRow("422") << 422 << QByteArray(R"({"message":"x"})") << ""
                             << "ApiException"
                             << "Unexpected status code: 422\n{\"message\":\"x\"}";
    }

    // The reader's failure becomes an ApiException, and every member reads "ApiException: ...".
    void apiClientReaderFailures()
    {
        ApiTestFixture f;
        storeToken(FakeAuthClient::idTokenExpiringIn(600));
        f.server.on("GET", "/getUserInfo", FakeResponse::json({ { "name", 7 } }));
        try {
            TaskTest::waitForTask(ApiClient::instance().get<QString>("/getUserInfo", {}, readName));
            QFAIL("no error");
        } catch (const ApiException& e) {
            QVERIFY(e.message().startsWith("Failed to parse response: "));
            QCOMPARE(e.toString(), "ApiException: " + e.message());
        }
        QCOMPARE(NotFoundException("gone").toString(), QStringLiteral("ApiException: gone"));
    }

    // Its own headers first, then the caller's; a caller's Authorization never replaces the token.
    void apiClientHeaders()
    {
        ApiTestFixture f;
        const QString token = FakeAuthClient::idTokenExpiringIn(600);
        storeToken(token);
        f.server.on("GET", "/chats", FakeResponse::json({}));
        const HttpHeaders headers { { "Authorization", "Bearer stale" }, { "X-Trace", "t-1" }, { "accept", "*/*" } };
        TaskTest::waitForTask(ApiClient::instance().get<Json>("chats", headers, asIs));
        const RecordedRequest sent = f.server.requests().last();
        QByteArrayList names;
        for (const auto& [name, value] : sent.headers) {
            if (QByteArrayList({ "Content-Type", "Authorization", "Accept", "X-Platform", "X-Trace" }).contains(name))
                names << name;
        }
        QCOMPARE(names, QByteArrayList({ "Content-Type", "Authorization", "Accept", "X-Platform", "X-Trace" }));
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(sent.header("Accept"), QByteArray("*/*"));
        QCOMPARE(sent.header("X-Platform"), QByteArray("mobile"));
    }

    // How the session token is found, refreshed and retried.
    void apiClientTokens()
    {
        QFETCH(QString, stored);
        QFETCH(bool, refreshWorks);
        QFETCH(QList<int>, statuses);
        QFETCH(QByteArray, message401);
        QFETCH(QString, outcome);
        QFETCH(int, requests);
        ApiTestFixture f;
        const QString fresh = FakeAuthClient::idTokenExpiringIn(3600);
        if (stored == "valid")
            storeToken(FakeAuthClient::idTokenExpiringIn(600));
        else if (stored == "expired")
            storeToken(FakeAuthClient::idTokenExpiringIn(-1));
        if (refreshWorks)
            f.auth->refreshedIdToken = fresh;
        QList<FakeResponse> answers;
        for (int status : statuses)
            answers << (status == 401 ? FakeResponse::json({ { "message", message401.toStdString() } }, 401)
                                      : FakeResponse::json({ { "name", "Ada" } }));
        f.server.onSequence("GET", "/getUserInfo", answers);

        const auto [type, text] = failureOf(ApiClient::instance().get<QString>("getUserInfo", {}, readName));
        QCOMPARE(type.isEmpty() ? QStringLiteral("ok") : type + ": " + text, outcome);
        QCOMPARE(f.server.requestCount(), requests);
        if (requests > 0 && refreshWorks && (stored == "expired" || requests == 2))
            QCOMPARE(f.server.requests().last().header("Authorization"), "Bearer " + fresh.toUtf8());
        if (outcome == "ok" && refreshWorks)
            QCOMPARE(f.env.secureStore().values.value("user_token"), fresh);
    }
    void apiClientTokens_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refreshWorks");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QByteArray>("message401");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("requests");
        const QByteArray invalid = "Invalid token";
        QTest::newRow("no token") << "none" << true << QList<int> { 200 } << invalid
                                  << "UnauthorizedException: No authentication token found" << 0;
        QTest::newRow("expired, refreshed") << "expired" << true << QList<int> { 200 } << invalid << "ok" << 1;
        QTest::newRow("expired, refresh fails") << "expired" << false << QList<int> { 200 } << invalid
                                                << "UnauthorizedException: Failed to refresh expired token" << 0;
        QTest::newRow("401 invalid token, then 200")
            << "valid" << true << QList<int> { 401, 200 } << invalid << "ok" << 2;
        QTest::newRow("401 invalid token twice")
            << "valid" << true << QList<int> { 401, 401 } << invalid << "UnauthorizedException: Invalid token" << 2;
        QTest::newRow("401 invalid token, refresh fails")
            << "valid" << false << QList<int> { 401, 200 } << invalid
            << "UnauthorizedException: Session expired. Please login again." << 1;
        QTest::newRow("401 other message") << "valid" << true << QList<int> { 401, 200 } << QByteArray("Forbidden user")
                                           << "UnauthorizedException: Forbidden user" << 1;
    }

    void apiClientNetworkFailures()
    {
        ApiTestFixture f;
        storeToken(FakeAuthClient::idTokenExpiringIn(600));
        f.server.on("GET", "/slow", FakeResponse::json({}).after(600'000));
        TaskTest::Running<Json> slow(ApiClient::instance().get<Json>("slow", {}, asIs));
        QVERIFY(f.server.waitForRequests(1));
        f.clock.advance(29'999);
        QVERIFY(!slow.done());
        f.clock.advance(1);
        QTRY_VERIFY(slow.done());
        QCOMPARE(failureOf(slow.error()),
            qMakePair(QStringLiteral("NetworkException"), QStringLiteral("Request timed out")));

        EnvConfig::setApiBaseUrlOverride(FakeHttpServer::closedBaseUrl().toString());
        QCOMPARE(failureOf(ApiClient::instance().get<Json>("slow", {}, asIs)),
            qMakePair(QStringLiteral("NetworkException"), QStringLiteral("No internet connection")));
    }

    // ---- NetworkService ----

    void networkServiceStatuses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        QFETCH(QString, error);
        QFETCH(QString, transfer);
        ApiTestFixture f;
        std::optional<Http2CleartextOffered> http2;
        if (transfer == "reset") {
            // Over HTTP/2, which the client offers on a new connection.
            http2.emplace();
            f.server.on("POST", "/createDailySession", FakeResponse::resetAfterHeaders(status, kHttp2InternalError));
        } else if (transfer == "undecodable") {
            // Qt asks for compressed answers and inflates them itself.
            f.server.on("POST", "/createDailySession",
                FakeResponse::reply(status, body).withHeader("Content-Encoding", "gzip"));
        } else {
            f.server.on("POST", "/createDailySession", FakeResponse::reply(status, body));
        }
        NetworkService service;
        const Json request = { { "user_id", "u-1" }, { "initial_message_text", "hi" } };
        try {
            const Json json = TaskTest::waitForTask(service.postMethod("/createDailySession", request));
            QVERIFY2(error.isEmpty(), "no error raised");
            QCOMPARE(WireJson::dump(json), result);
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"user_id":"u-1","initial_message_text":"hi"})"));
    }
    void networkServiceStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("error");
        // How the answer travels: "" whole, "reset" (its HTTP/2 stream reset after the headers),
        // "undecodable" (said to be gzip, which it is not).
        QTest::addColumn<QString>("transfer");
        QTest::newRow("200 object") << 200 << QByteArray(R"({"session_id":"s-1"})") << R"({"session_id":"s-1"})"
                                    << ""
                                    << "";
        QTest::newRow("201 empty") << 201 << QByteArray() << R"({"success":true})"
                                   << ""
                                   << "";
        QTest::newRow("200 array") << 200 << QByteArray("[1]") << R"({"data":[1]})"
                                   << ""
                                   << "";
        QTest::newRow("500 message") << 500 << QByteArray(R"({"message":"Down","error":"x"})") << ""
                                     << "Down"
                                     << "";
        QTest::newRow("400 error") << 400 << QByteArray(R"({"error":"Bad"})") << ""
                                   << "Bad"
                                   << "";
        QTest::newRow("404 message not text") << 404 << QByteArray(R"({"message":3})") << ""
                                              << "HTTP 404"
                                              << "";
        QTest::newRow("500 empty") << 500 << QByteArray() << ""
                                   << "HTTP 500: Empty response"
                                   << "";
        QTest::newRow("200 not JSON") << 200 << QByteArray("oops") << ""
                                      << "Invalid JSON response"
                                      << "";
        QTest::newRow("502 HTML") << 502 << QByteArray("<html>") << ""
                                  << "Invalid JSON response"
                                  << "";
        // No answer came: not an empty one, which would read as a created session.
        QTest::newRow("200, then the transfer fails") << 200 << QByteArray() << ""
                                                      << "SocketException: Internal server error"
                                                      << "reset";
        QTest::newRow("200, body not inflatable") << 200 << QByteArray(R"({"session_id":"s-1"})") << ""
                                                  << "SocketException: Decompression failed: "
                                                  << "undecodable";
    }

    // Token, user id and install id go out when known; the base address is joined as it is.
    void networkServiceHeaders()
    {
        QFETCH(bool, signedIn);
        ApiTestFixture f;
        f.server.on("GET", "/getActiveSession", FakeResponse::json({ { "session", nullptr } }));
        const QString token = FakeAuthClient::idTokenExpiringIn(600);
        if (signedIn) {
            storeToken(token);
            UserSession::instance().saveUserId("u-7");
        }
        const std::optional<QString> installId
            = TaskTest::waitForTask(DeviceFingerprintService::instance().getDeviceId());
        NetworkService service;
        TaskTest::waitForTask(service.getMethod("/getActiveSession?user_id=u-7"));
        const RecordedRequest sent = f.server.requests().last();
        QCOMPARE(sent.rawPath, QByteArray("/getActiveSession"));
        QCOMPARE(sent.rawQuery, QByteArray("user_id=u-7"));
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        QCOMPARE(sent.header("Authorization"), signedIn ? "Bearer " + token.toUtf8() : QByteArray());
        QCOMPARE(sent.header("X-User-ID"), signedIn ? QByteArray("u-7") : QByteArray());
        QCOMPARE(sent.header("X-Device-ID"), installId.value_or(QString()).toUtf8());
        QVERIFY(!installId.value_or(QString()).isEmpty());
    }
    void networkServiceHeaders_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }

    // A 401 refreshes the token once and repeats the call once; a 401 to the repeat too ends the
    // session.
    void networkServiceRefreshesAfter401()
    {
        QFETCH(bool, refreshWorks);
        QFETCH(QList<int>, statuses);
        QFETCH(QString, outcome);
        QFETCH(int, requests);
        QSignalSpy lost(&AppNotices::instance(), &AppNotices::sessionLost);
        ApiTestFixture f;
        const QString fresh = FakeAuthClient::idTokenExpiringIn(3600);
        if (refreshWorks)
            f.auth->signIn(fresh);
        QList<FakeResponse> answers;
        for (int status : statuses)
            answers << (status == 401 ? FakeResponse::json({ { "message", "Token expired" } }, 401)
                                      : FakeResponse::json({ { "session_id", "s-1" } }));
        f.server.onSequence("GET", "/getActiveSession", answers);
        NetworkService service;
        QString result;
        try {
            result = WireJson::dump(TaskTest::waitForTask(service.getMethod("/getActiveSession?user_id=u")));
        } catch (const std::runtime_error& e) {
            result = QString::fromUtf8(e.what());
        }
        QCOMPARE(result, outcome);
        QCOMPARE(f.server.requestCount(), requests);
        QVERIFY(!service.isRefreshing());
        const bool refusedAgain = statuses == QList<int> { 401, 401 };
        if (refreshWorks && !refusedAgain)
            QCOMPARE(f.env.secureStore().values.value("user_token"), fresh);
        QTRY_COMPARE(lost.size(), refusedAgain ? 1 : 0);
        QTRY_COMPARE(f.env.secureStore().values.contains("user_token"), refreshWorks && !refusedAgain);
    }
    void networkServiceRefreshesAfter401_data()
    {
        QTest::addColumn<bool>("refreshWorks");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("requests");
        QTest::newRow("then 200") << true << QList<int> { 401, 200 } << R"({"session_id":"s-1"})" << 2;
        QTest::newRow("401 twice") << true << QList<int> { 401, 401 } << "Token expired" << 2;
        QTest::newRow("refresh fails") << false << QList<int> { 401, 200 } << "Token expired" << 1;
    }

    void networkServiceFailures()
    {
        ApiTestFixture f;
        f.server.on("POST", "/createDailySession", FakeResponse::json({}).after(600'000));
        NetworkService service;
        TaskTest::Running<Json> slow(service.postMethod("/createDailySession", Json::object()));
        QVERIFY(f.server.waitForRequests(1));
        f.clock.advance(10'000);
        QTRY_VERIFY(slow.done());
        QCOMPARE(failureOf(slow.error()),
            qMakePair(QStringLiteral("std::runtime_error"), QStringLiteral("Request timeout")));

        // Network errors pass as they come.
        EnvConfig::setApiBaseUrlOverride(FakeHttpServer::closedBaseUrl().toString());
        QCOMPARE(failureOf(service.getMethod("/getActiveSession?user_id=u")).first, QStringLiteral("SocketException"));
    }

    // The daily-session calls against the fake backend.
    void networkServiceAgainstTheFakeBackend()
    {
        ApiTestFixture f;
        FakeBackend backend;
        QVERIFY(backend.listen());
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        NetworkService service;

        // No token: the backend refuses, and no session can be refreshed.
        QCOMPARE(failureOf(service.getMethod("/getActiveSession?user_id=u-1")).second, QStringLiteral("Invalid token"));

        storeToken(FakeAuthClient::idTokenExpiringIn(600));
        const Json active = TaskTest::waitForTask(service.getMethod("/getActiveSession?user_id=u-1"));
        QVERIFY(active.at("session").is_null());
        const Json request = { { "user_id", "u-1" }, { "initial_message_text", "Hello" } };
        const Json created = TaskTest::waitForTask(service.postMethod("/createDailySession", request));
        const Json session = created.at("session");
        QCOMPARE(session.at("user_id").get<QString>(), QStringLiteral("u-1"));
        QVERIFY(session.at("is_active").get<bool>());
        QCOMPARE(session.at("metadata").at("initial_message_text").get<QString>(), QStringLiteral("Hello"));
        const Json again = TaskTest::waitForTask(service.getMethod("/getActiveSession?user_id=u-1"));
        QCOMPARE(again.at("session").at("session_id").get<QString>(), session.at("session_id").get<QString>());
        // The same day gives the same session.
        const Json second = TaskTest::waitForTask(service.postMethod("/createDailySession", request));
        QCOMPARE(second.at("session").at("session_id").get<QString>(), session.at("session_id").get<QString>());
    }

    // ---- A refused token, whichever client sent it ----

    // The backend answers 401: the session is refreshed once (forced) and the request sent again
    // with the new token. A refresh the sign-in service refuses ends the session once: signed out,
    // the sign-in screen asked for a single time however many requests found it out. So does a
    // backend that refuses the renewed token too: more refreshes would be refused alike, for as
    // long as the app asks. Without a network, or while the sign-in service throttles or fails,
    // the session stays and the 401 stands. Once renewed, a refused token that a client kept goes
    // as the renewed one.
    void aRefusedTokenIsRefreshedOnce()
    {
        QFETCH(QString, client);
        QFETCH(QString, refresh);
        QFETCH(int, requests);
        QFETCH(bool, lost);
        ApiTestFixture f;
        const QString stale = FakeAuthClient::idTokenExpiringIn(600);
        const QString fresh = FakeAuthClient::idTokenExpiringIn(3600);
        f.auth->signIn(stale);
        storeToken(stale);
        const bool refusedAgain = refresh == "renews, refused again";
        const QHash<QString, QString> clientErrors { { "refused", "SessionExpiredException" },
            { "unreachable", "NetworkException" }, { "throttled", "TooManyRequestsException" },
            { "failing", "InternalErrorException" } };
        if (refresh.startsWith("renews"))
            f.auth->refreshedIdToken = fresh;
        else
            f.auth->session = AuthSession { true, std::nullopt,
                AuthException(clientErrors.value(refresh), QStringLiteral("Not this time")) };
        f.server.on("*", "/thing", [&](const RecordedRequest& r) {
            return r.header("Authorization") == "Bearer " + fresh.toUtf8() && !refusedAgain
                ? FakeResponse::json({ { "name", "Ada" } })
                : FakeResponse::json({ { "message", "Invalid token" } }, 401);
        });
        QSignalSpy lostSignals(&AppNotices::instance(), &AppNotices::sessionLost);

        // Two requests refused at the same time share the one refresh.
        const QUrl direct(f.server.url("/thing"));
        const auto first = TaskTest::start(sendThing(client, stale, direct));
        const auto second = TaskTest::start(sendThing(client, stale, direct));
        first.finish();
        second.finish();

        QCOMPARE(f.server.requestCount(), 2 * requests);
        QCOMPARE(f.auth->forcedRefreshCount, refresh.startsWith("renews") ? 1 : int(f.auth->forcedRefreshCount));
        QTRY_COMPARE(lostSignals.size(), lost ? 1 : 0);
        if (refresh.startsWith("renews"))
            QCOMPARE(f.server.requests().last().header("Authorization"), "Bearer " + fresh.toUtf8());
        if (refresh == "renews") {
            QCOMPARE(f.env.secureStore().values.value("user_token"), fresh);
            // A client that kept the refused token (read before the refresh) makes one request,
            // with the renewed token, rather than be refused again first.
            const int before = f.server.requestCount();
            TaskTest::waitForTask(sendThing(client, stale, direct));
            QCOMPARE(f.server.requestCount(), before + 1);
            QCOMPARE(f.server.requests().last().header("Authorization"), "Bearer " + fresh.toUtf8());
        }
        // Only a refusal signs out.
        QTRY_COMPARE(f.env.secureStore().values.contains("user_token"), !lost);
        QCOMPARE(f.auth->signOutCount, lost ? 1 : 0);

        if (refusedAgain) {
            // What the app asks next (a poll) refreshes nothing and signs out no more.
            TaskTest::waitForTask(sendThing(client, fresh, direct));
            QCOMPARE(f.auth->forcedRefreshCount, 1);
            QCOMPARE(lostSignals.size(), 1);
            QCOMPARE(f.auth->signOutCount, 1);
        }
    }
    void aRefusedTokenIsRefreshedOnce_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<int>("requests"); // each
        QTest::addColumn<bool>("lost");
        for (const char* client :
            { "ApiBaseService", "BaseApiService", "DirectRequest", "ApiClient", "NetworkService" }) {
            QTest::addRow("%s, refresh renews", client) << client << "renews" << 2 << false;
            QTest::addRow("%s, refresh refused", client) << client << "refused" << 1 << true;
            QTest::addRow("%s, renewed token refused again", client) << client << "renews, refused again" << 2 << true;
            QTest::addRow("%s, no network", client) << client << "unreachable" << 1 << false;
            QTest::addRow("%s, sign-in service throttles", client) << client << "throttled" << 1 << false;
            QTest::addRow("%s, sign-in service fails", client) << client << "failing" << 1 << false;
        }
    }

    // A renewal whose answer says nothing of the session (none came, or the sign-in service is
    // throttling or failing) keeps it; any other failure ends it as a refusal does, found out by an
    // expired token or by a refused one: the request core hands back "" and sends nothing again,
    // and the user is signed out once (the client too, its refresh token revoked) and sent to
    // sign in, rather than kept in a session whose every request is refused.
    void aFailedRenewalEndsTheSessionUnlessTheServiceIsAway()
    {
        QFETCH(QString, path);
        QFETCH(QString, fault);
        QFETCH(bool, ends);
        ApiTestFixture f;
        // The real client, signed in to the user pool of a backend of its own.
        FakeBackend pool;
        QVERIFY(pool.listen());
        auto* client = new CognitoAuthClient;
        const QPointer<QObject> poolClient(client);
        client->configure(pool.area<CognitoArea>().clientConfiguration(53682));
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(client));
        TaskTest::waitForTask(client->signIn(
            QString::fromLatin1(CognitoArea::kDemoEmail), QString::fromLatin1(CognitoArea::kDemoPassword)));
        const QString token = TaskTest::waitForTask(UserSession::instance().token()).value_or(QString());
        QVERIFY(!token.isEmpty());
        f.server.on("GET", "/thing", FakeResponse::json({ { "message", "Invalid token" } }, 401));
        // Answers that the test spoils once their status line has reached the client: cut there,
        // or left to stall past the client's time-out.
        QList<QPointer<ResponseWriter>> spoilt;
        const auto spoiltAnswer = [&spoilt](int status) {
            return FakeResponse::manual(
                [&spoilt](ResponseWriter* writer) { spoilt << writer; }, status, "application/x-amz-json-1.1");
        };
        const QHash<QString, FakeResponse> answers {
            { "cut after the status line", spoiltAnswer(200) },
            { "200 stalled past the time-out", spoiltAnswer(200) },
            { "cut 400", spoiltAnswer(400) },
            { "not JSON", FakeResponse::text("<html>\x01 not json", 200, "application/json") },
            { "400", FakeResponse::reply(400, "{}") },
            { "InvalidParameterException",
                FakeResponse::text(R"({"__type":"InvalidParameterException","message":"Missing REFRESH_TOKEN"})", 400,
                    "application/x-amz-json-1.1") },
            { "no answer", FakeResponse::drop() },
            // An HTTP/2 stream reset after the headers: Qt reports the status with an error.
            { "200, then the transfer fails", FakeResponse::resetAfterHeaders(200, kHttp2InternalError) },
            { "200, then a protocol error", FakeResponse::resetAfterHeaders(200, kHttp2ProtocolError) },
            { "429", FakeResponse::reply(429, "{}") },
            { "503", FakeResponse::reply(503, "{}") },
        };
        if (fault == "no client") {
            PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(AuthClientPlugin::kChannel));
        } else if (fault == "200 gzip, cut") {
            // Compressed when the client takes it: its length named, its first half comes, then the
            // cut.
            pool.server().on("POST", "/cognito-idp", [&spoilt](const RecordedRequest& r) {
                const bool gzip = r.header("Accept-Encoding").contains("gzip");
                const QByteArray whole = gzip ? gzipped(renewalAnswerBody()) : renewalAnswerBody();
                FakeResponse answer = FakeResponse::manual(
                    [&spoilt, half = whole.left(whole.size() / 2)](ResponseWriter* writer) {
                        writer->write(half);
                        spoilt << writer;
                    },
                    200, "application/x-amz-json-1.1");
                answer.withHeader("Content-Length", QByteArray::number(whole.size()));
                if (gzip)
                    answer.withHeader("Content-Encoding", "gzip");
                return answer;
            });
        } else {
            pool.server().on("POST", "/cognito-idp", answers.value(fault));
        }
        pool.server().clearRequests();
        // The reset needs HTTP/2, which the client offers on a new connection only.
        std::optional<Http2CleartextOffered> http2;
        if (answers.value(fault).resetStreamWith) {
            http2.emplace();
            for (QNetworkAccessManager* manager : poolClient->findChildren<QNetworkAccessManager*>())
                manager->clearConnectionCache();
        }
        QSignalSpy lost(&AppNotices::instance(), &AppNotices::sessionLost);
        LogCapture logs;
        // The renewal went over HTTP/2 when its answer was to reset the stream.
        const auto checkProtocol = [&] {
            const QList<RecordedRequest> renewals = pool.server().requestsTo(QStringLiteral("/cognito-idp"));
            if (http2)
                QCOMPARE(renewals.value(0).header("Upgrade"), QByteArray("h2c"));
        };
        // Runs the renewal to its end, spoiling each answer of the pool once its status line has
        // reached the client; true when it ended.
        const auto renewing = [&](const auto& task) {
            while (!task.done()) {
                if (!QTest::qWaitFor([&] { return task.done() || !repliesWithStatus(poolClient).isEmpty(); }, 10'000))
                    return false;
                for (QNetworkReply* reply : repliesWithStatus(poolClient))
                    reply->setProperty(kHandled, true);
                if (fault == "200 stalled past the time-out") {
                    f.clock.advance(CognitoUserPoolApi::kTimeoutMs);
                } else {
                    for (const QPointer<ResponseWriter>& writer : std::as_const(spoilt)) {
                        if (writer)
                            writer->abort();
                    }
                }
            }
            return true;
        };

        if (path == "expired token") {
            const QString expired = expiredTokenOf(token);
            const auto validating = TaskTest::start(AuthenticationService::validateAndRefreshToken(expired));
            QVERIFY2(renewing(validating), "the renewal did not end");
            QCOMPARE(validating.result(), ends ? QString() : expired);
        } else if (path == "expired token, direct call") {
            // The direct calls report the lost session; the app's routing of it signs out. The
            // client's own tokens have expired too, so it must renew them.
            f.server.on("GET", "/getChatHistory", FakeResponse::json({ { "message", "Invalid token" } }, 401));
            f.clock.advance(2 * 3600 * 1000);
            const QString expired = expiredTokenOf(token);
            QVERIFY2(renewing(TaskTest::start(ApiRequests::getChatHistory(QStringLiteral("s-1"), expired))),
                "the renewal did not end");
            QCOMPARE(f.server.requestsTo(QStringLiteral("/getChatHistory")).isEmpty(), ends);
            QTRY_COMPARE(lost.size(), ends ? 1 : 0);
            QCoreApplication::processEvents();
            QCOMPARE(lost.size(), ends ? 1 : 0);
            checkProtocol();
            return;
        } else {
            const auto sending = TaskTest::start(ApiBaseService::makeGetRequest("thing", token));
            QVERIFY2(renewing(sending), "the renewal did not end");
            QCOMPARE(sending.result().statusCode, 401);
            QCOMPARE(f.server.requestCount(), 1);
        }
        checkProtocol();
        QTRY_COMPARE(lost.size(), ends ? 1 : 0);
        QTRY_COMPARE(UserSession::instance().heldToken().has_value(), !ends);
        QCoreApplication::processEvents();
        QCOMPARE(lost.size(), ends ? 1 : 0);
        QStringList operations;
        for (const RecordedRequest& request : pool.server().requestsTo(QStringLiteral("/cognito-idp")))
            operations << QString::fromLatin1(request.header("X-Amz-Target")).section(QLatin1Char('.'), -1);

        QCOMPARE(operations.count(QStringLiteral("RevokeToken")), ends && fault != "no client" ? 1 : 0);
        // The log says what went wrong with the renewal, and never with a token.
        if (fault == "400") {
            const QStringList failed = logs.linesStartingWith(QStringLiteral("[CognitoAuth] session refresh failed: "));
            QCOMPARE(failed.size(), 1);
            QVERIFY2(failed.first().contains(QStringLiteral("status 400")), qPrintable(failed.first()));
        }
        for (const QString& line : logs.lines())
            QVERIFY2(!line.contains(token), qPrintable(line));
    }
    void aFailedRenewalEndsTheSessionUnlessTheServiceIsAway_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("ends");
        for (const char* path : { "expired token", "refused token", "expired token, direct call" }) {
            // Anything but no answer, a 429 or a 5xx ends the session.
            for (const char* fault : { "not JSON", "400", "InvalidParameterException", "no client" })
                QTest::addRow("%s, %s", path, fault) << path << fault << true;
            // A reply spoiled on its way is no answer, whatever status line came first.
            for (const char* fault :
                { "no answer", "cut after the status line", "200 gzip, cut", "200 stalled past the time-out",
                    "200, then the transfer fails", "200, then a protocol error", "cut 400", "429", "503" })
                QTest::addRow("%s, %s", path, fault) << path << fault << false;
        }
    }

    // A request of an account signed out since, refused now that another account is signed in,
    // is never sent again with that account's token, nor does it renew or end that session. A
    // refused older token of the same account goes once more as the current one.
    void aRefusedTokenOfAnotherAccountIsNotRepeated()
    {
        QFETCH(QString, client);
        QFETCH(QString, sender);
        QFETCH(int, requests);
        ApiTestFixture f;
        const QString current = caseToken(QStringLiteral("u-2"), 2);
        const QString refused = caseToken(sender, 1);
        f.auth->signIn(current);
        storeToken(current);
        f.server.on("*", "/thing", [&](const RecordedRequest& r) {
            return r.header("Authorization") == "Bearer " + current.toUtf8()
                ? FakeResponse::json({ { "name", "Bo" } })
                : FakeResponse::json({ { "message", "Invalid token" } }, 401);
        });
        QSignalSpy lost(&AppNotices::instance(), &AppNotices::sessionLost);

        TaskTest::waitForTask(sendThing(client, refused, QUrl(f.server.url("/thing"))));
        QCOMPARE(f.server.requestCount(), requests);
        QCOMPARE(f.server.requests().first().header("Authorization"), "Bearer " + refused.toUtf8());
        QCOMPARE(f.auth->forcedRefreshCount, 0);
        QCoreApplication::processEvents();
        QCOMPARE(lost.size(), 0);
        QCOMPARE(UserSession::instance().heldToken(), std::optional<QString>(current));
    }
    void aRefusedTokenOfAnotherAccountIsNotRepeated_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("requests");
        // The clients that send the token their caller holds.
        for (const char* client : { "ApiBaseService", "BaseApiService", "DirectRequest" }) {
            QTest::addRow("%s, another account", client) << client << "u-1" << 1;
            QTest::addRow("%s, the same account", client) << client << "u-2" << 2;
        }
    }

    // A renewal that outlives its session: while the refresh of A's refused token is under way,
    // A signs out and B signs in. Whatever the stale refresh brings (B's session, as the client
    // answers after a sign-in; a renewal of A's; a refusal), A's request is not sent again, A's
    // token is not remembered as renewed by B's, and B's session stays as it is.
    void aRenewalOutlivedByAnotherSignInLeavesIt()
    {
        QFETCH(QString, client);
        QFETCH(QString, staleRefresh);
        ApiTestFixture f;
        const QString a = caseToken(QStringLiteral("u-1"), 1);
        const QString b = caseToken(QStringLiteral("u-2"), 2);
        constexpr qint64 kRefreshMs = 1000;
        f.auth->signIn(a);
        storeToken(a);
        f.server.on("*", "/thing", [&](const RecordedRequest& r) {
            if (r.header("Authorization") == "Bearer " + b.toUtf8())
                return FakeResponse::json({ { "name", "Bo" } });
            // A's token is refused; the refresh it brings about is held open.
            f.auth->fetchDelayMs = kRefreshMs;
            return FakeResponse::json({ { "message", "Invalid token" } }, 401);
        });
        QSignalSpy lost(&AppNotices::instance(), &AppNotices::sessionLost);

        const auto sending = TaskTest::start(sendThing(client, a, QUrl(f.server.url("/thing"))));
        QVERIFY(QTest::qWaitFor([&] { return f.auth->forcedRefreshCount == 1; }));
        // A signs out and B signs in while the refresh is under way.
        f.auth->fetchDelayMs = 0;
        TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
        f.auth->signIn(b);
        storeToken(b);
        if (staleRefresh == "renews A's token")
            f.auth->refreshedIdToken = caseToken(QStringLiteral("u-1"), 3);
        else if (staleRefresh == "is refused")
            f.auth->fetchError = AuthException("SessionExpiredException", "Refresh Token has expired");
        f.clock.advance(kRefreshMs);
        sending.finish();

        QCOMPARE(f.server.requestCount(), 1);
        QCOMPARE(f.server.requests().first().header("Authorization"), "Bearer " + a.toUtf8());
        QCOMPARE(UserSession::instance().heldToken(), std::optional<QString>(b));
        QVERIFY(!SessionRefresh::renewalOf(a));
        QCoreApplication::processEvents();
        QCOMPARE(lost.size(), 0);
        QCOMPARE(f.auth->signOutCount, 0);
    }
    void aRenewalOutlivedByAnotherSignInLeavesIt_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("staleRefresh");
        for (const char* client :
            { "ApiBaseService", "BaseApiService", "DirectRequest", "ApiClient", "NetworkService" }) {
            for (const char* refresh : { "answers B's session", "renews A's token", "is refused" })
                QTest::addRow("%s, the refresh %s", client, refresh) << client << refresh;
        }
    }

    // An expired token is renewed only for the user of the session held: one of an account signed
    // out since, found expired while B is signed in (or once B signed in during its renewal), is
    // not given B's token, and B's session is neither renewed for it nor ended.
    void anExpiredTokenOfAnotherAccountIsNotRenewed()
    {
        QFETCH(QString, path);
        QFETCH(bool, signInDuringRenewal);
        ApiTestFixture f;
        const QString expired = caseToken(QStringLiteral("u-1"), 1, -5);
        const QString b = caseToken(QStringLiteral("u-2"), 2);
        constexpr qint64 kRefreshMs = 1000;
        const auto signInB = [&] {
            f.auth->signIn(b);
            storeToken(b);
        };
        if (signInDuringRenewal) {
            f.auth->signIn(caseToken(QStringLiteral("u-1"), 3, -5));
            storeToken(expired);
            f.auth->fetchDelayMs = kRefreshMs;
        } else {
            signInB();
        }
        f.server.on("GET", "/getChatHistory", FakeResponse::json({ { "message", "Invalid token" } }, 401));
        QSignalSpy lost(&AppNotices::instance(), &AppNotices::sessionLost);

        const auto renewing = path == "validateAndRefreshToken"
            ? TaskTest::start(AuthenticationService::validateAndRefreshToken(expired))
            : TaskTest::start([](QString client, QString token) -> QCoro::Task<QString> {
                  // A task of the validation's kind.
                  co_await sendChatRequest(client, token);
                  co_return QString();
              }(path, expired));
        if (signInDuringRenewal) {
            QVERIFY(QTest::qWaitFor([&] { return f.auth->fetchCount > 0; }));
            // ApiClient reads the session first (twice): B signs in during the renewal after.
            QVERIFY(QTest::qWaitFor([&] {
                if (path != "ApiClient" || f.auth->forcedRefreshCount > 0)
                    return true;
                f.clock.advance(kRefreshMs);
                return false;
            }));
            f.auth->fetchDelayMs = 0;
            TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
            signInB();
            f.clock.advance(kRefreshMs);
        }
        const QString result = renewing.finish();

        if (path == "validateAndRefreshToken")
            QCOMPARE(result, expired);
        for (const RecordedRequest& request : f.server.requests())
            QVERIFY(request.header("Authorization") != "Bearer " + b.toUtf8());
        QCOMPARE(UserSession::instance().heldToken(), std::optional<QString>(b));
        if (!signInDuringRenewal)
            QCOMPARE(f.auth->forcedRefreshCount, 0);
        QCoreApplication::processEvents();
        QCOMPARE(lost.size(), 0);
        QCOMPARE(f.auth->signOutCount, 0);
    }
    void anExpiredTokenOfAnotherAccountIsNotRenewed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signInDuringRenewal");
        for (const char* path : { "validateAndRefreshToken", "direct call", "chat service" }) {
            QTest::addRow("%s, another account signed in", path) << path << false;
            QTest::addRow("%s, another account signs in meanwhile", path) << path << true;
        }
        // ApiClient reads the session's own token: only a sign-in during its renewal is another's.
        QTest::addRow("ApiClient, another account signs in meanwhile") << "ApiClient" << true;
    }

    // Only a token that names another user is another account's: an expired token is renewed
    // (and the renewal stored where the path stores it) while the session holds a token that
    // names no user, and a token that cannot be read counts as expired whatever the session holds.
    void anExpiredTokenThatNamesNoOtherUserIsRenewed()
    {
        QFETCH(QString, path);
        QFETCH(QString, held);
        QFETCH(QString, given);
        ApiTestFixture f;
        const QString fresh = caseToken(QStringLiteral("u-1"), 2);
        f.auth->signIn(fresh);
        f.auth->refreshedIdToken = fresh;
        storeToken(held == "stored" ? held : caseToken(QStringLiteral("u-1"), 1));
        const QString token = given == "not-a-jwt" ? given : caseToken(QStringLiteral("u-1"), 3, -5);
        f.server.on("GET", "/getChatHistory", FakeResponse::json({ { "messages", Json::array() } }));
        f.server.on("DELETE", "/deleteMessage", FakeResponse::json({ { "success", true } }));
        QSignalSpy lost(&AppNotices::instance(), &AppNotices::sessionLost);

        if (path == "validateAndRefreshToken") {
            QCOMPARE(TaskTest::waitForTask(AuthenticationService::validateAndRefreshToken(token)), fresh);
            QCOMPARE(UserSession::instance().heldToken(), std::optional<QString>(fresh));
        } else {
            TaskTest::waitForTask(sendChatRequest(path, token));
            QCOMPARE(f.server.requestCount(), 1);
            QCOMPARE(f.server.requests().first().header("Authorization"), "Bearer " + fresh.toUtf8());
        }
        QCoreApplication::processEvents();
        QCOMPARE(lost.size(), 0);
    }
    void anExpiredTokenThatNamesNoOtherUserIsRenewed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("given");
        for (const char* path : { "validateAndRefreshToken", "direct call", "chat service" })
            QTest::addRow("%s, held token names no user", path) << path << "stored"
                                                                << "expired";
        QTest::newRow("validateAndRefreshToken, a token that cannot be read") << "validateAndRefreshToken"
                                                                              << "u-1"
                                                                              << "not-a-jwt";
    }

    // ---- A redirect elsewhere, whichever client followed it ----

    // A redirect that would take the token to another origin is refused as a protocol error, and
    // no client sends the request again, whatever it repeats otherwise: it would only be refused
    // again.
    void aRedirectElsewhereIsNeverRepeated_data()
    {
        QTest::addColumn<QString>("client");
        for (const char* client :
            { "ApiBaseService", "BaseApiService", "DirectRequest", "ApiClient", "NetworkService" })
            QTest::newRow(client) << client;
    }
    void aRedirectElsewhereIsNeverRepeated()
    {
        QFETCH(QString, client);
        ApiTestFixture f;
        const QString token = FakeAuthClient::idTokenExpiringIn(600);
        f.auth->signIn(token);
        storeToken(token);
        FakeHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.on("*", "/landed", FakeResponse::json({ { "name", "Ada" } }));
        f.server.on("*", "/thing", FakeResponse::empty(302).withHeader("Location", elsewhere.url("/landed").toUtf8()));

        const auto sending = TaskTest::start(sendThingAsServicesDo(client, token, QUrl(f.server.url("/thing"))));
        // Long enough for every wait a client makes between its attempts.
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return sending.done(); }, 30'000));
        QCOMPARE(f.server.requestsTo(QStringLiteral("/thing")).size(), 1);
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    // ---- AuthApi ----

    void refreshTokenReadsTheSession()
    {
        QFETCH(int, situation);
        QFETCH(QString, outcome);
        ApiTestFixture f;
        switch (situation) {
        case 0:
            f.auth->signIn(QStringLiteral("id-token"));
            break;
        case 1:
            break;
        case 2:
            f.auth->fetchError = AuthException("NetworkException", "The network is down");
            break;
        case 3:
            f.auth->signIn(QStringLiteral("id-token"));
            f.auth->session.userPoolTokens.reset();
            f.auth->session.userPoolTokensError = AuthException("SessionExpiredException", "Refresh token expired");
            break;
        case 4:
            PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(AuthClientPlugin::kChannel));
            break;
        case 5:
        case 6:
            f.auth->signIn(QStringLiteral("id-token"));
            f.auth->session.userPoolTokens.reset();
            f.auth->session.userPoolTokensError = situation == 5
                ? AuthException("TooManyRequestsException", "Rate exceeded")
                : AuthException("InternalErrorException", "Internal error");
            break;
        }
        QString result;
        try {
            result = TaskTest::waitForTask(AuthApi::refreshToken());
            QCOMPARE(f.auth->forcedRefreshCount, 0);
        } catch (const AuthException& e) {
            result = e.kind() + ": " + e.message();
        } catch (const PlatformException& e) {
            result = "PlatformException: " + e.code();
        }
        QCOMPARE(result, outcome);
        if (situation == 0)
            QCOMPARE(f.env.secureStore().values.value("user_token"), QStringLiteral("id-token"));
    }
    void refreshTokenReadsTheSession_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("signed in") << 0 << "id-token";
        QTest::newRow("signed out") << 1 << "UnauthorizedException: Failed to refresh token: Session expired";
        // No network is told apart from a refusal.
        QTest::newRow("network error") << 2 << "NetworkException: The network is down";
        QTest::newRow("token error") << 3 << "UnauthorizedException: Failed to refresh token: Refresh token expired";
        QTest::newRow("no client") << 4 << "PlatformException: unimplemented";
        // Only a refusal is an unauthorized session: throttling and a failing service pass as
        // they are, as no network does.
        QTest::newRow("throttled") << 5 << "TooManyRequestsException: Rate exceeded";
        QTest::newRow("server error") << 6 << "InternalErrorException: Internal error";
    }

    // Sign-out wipes the session store even when the client fails to sign out.
    void logoutAlwaysClearsTheSession()
    {
        QFETCH(bool, signOutFails);
        ApiTestFixture f;
        f.auth->signIn(FakeAuthClient::idTokenExpiringIn(600));
        storeToken(QStringLiteral("stored"));
        UserSession::instance().saveUserId("u-1");
        if (signOutFails)
            f.auth->signOutError = AuthException("NetworkException", "offline");
        TaskTest::waitForTask(AuthApi::logout());
        QCOMPARE(f.auth->signOutCount, 1);
        QVERIFY(!f.env.secureStore().values.contains("user_token"));
        QVERIFY(!f.env.preferences().value("user_id"));
    }
    void logoutAlwaysClearsTheSession_data()
    {
        QTest::addColumn<bool>("signOutFails");
        QTest::newRow("signed out") << false;
        QTest::newRow("sign-out fails") << true;
    }

    void isLoggedIn()
    {
        ApiTestFixture f;
        QVERIFY(!TaskTest::waitForTask(AuthApi::isLoggedIn()));
        f.auth->signIn(QStringLiteral("id"));
        QVERIFY(TaskTest::waitForTask(AuthApi::isLoggedIn()));
        f.auth->fetchError = AuthException("NetworkException", "offline");
        QVERIFY(!TaskTest::waitForTask(AuthApi::isLoggedIn()));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestRequestClients)
#include "tst_request_clients.moc"
