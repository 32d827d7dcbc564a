/*
 * Drives the chat, topic chat, guest chat and session services end to end, checking the exact
 * bytes they send and what they make of each answer. Except in the last test, a server scripted
 * per test stands in for the backend, and data tables pair an answer with the expected request and
 * outcome. The services read process-wide state (API version, language, preferences, user
 * session), so a test sets what it needs before calling. Streaming results arrive through
 * callbacks collected in a Reply, while the other calls give a value or throw AppException. The
 * last test runs a whole conversation against the fake backend, where each step uses what the
 * earlier ones stored.
 */
#include "app/api/api_endpoint_manager.h"
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/services/api/chat_service.h"
#include "app/services/api/public_chat_service.h"
#include "app/services/api/session_service.h"
#include "app/services/api/topic_chat_service.h"
#include "app/utils/app_exception.h"
#include "app/utils/language_store.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/chat_stream_area.h"
#include "tools/fake-backend/cognito_area.h"

#include <QTest>

#include <algorithm>

namespace {

// What AppException's text reads for the request core's wrapping of one of the service's own errors.
const QString kWrapped = QStringLiteral("Exception: An unexpected error occurred: Exception: ");

// Stands for a token that needs no renewal. The tests for expired tokens pass a negative number to
// the same helper instead.
QString chatServiceValidToken()
{
    return FakeAuthClient::idTokenExpiringIn(600);
}

// What a reply stream reported.
struct Reply {
    // The reply and thinking texts are filled on completion and the error text on failure, so an
    // empty error after the end means that onError did not report a text.
    QString reply;
    QString thinking;
    QString error;
    QStringList phases;
    // Set by completion and by failure alike, so a test waiting on it stops in both cases and must
    // then check reply or error to know which one happened.
    bool ended = false;
};

// The callbacks hold a reference to r, not a copy, so the Reply must outlive any stream that can
// still call them.
ChatSSEManager::Callbacks callbacksFor(Reply& r)
{
    ChatSSEManager::Callbacks callbacks;
    callbacks.onComplete = [&r](const QString&, const QString& reply, const QString& thinking) {
        r.reply = reply;
        r.thinking = thinking;
        r.ended = true;
    };
    callbacks.onError = [&r](const QString& error) {
        r.error = error;
        r.ended = true;
    };
    // A phase adds its status to the list in order of arrival and does not end the reply.
    callbacks.onPhase = [&r](const Json& phase) { r.phases.append(WireJson::text(phase["status"])); };
    return callbacks;
}

// Two server-sent events, each closed by a blank line: one token, then the end marker. The
// finished reply is therefore "Hi.", without the marker.
const QByteArray kDone = "data: {\"token\":\"Hi.\"}\n\ndata: [DONE]\n\n";

// Conversation pages and bookmarks take no user id as an argument; they find it in the session, so
// their tests must call this first.
void setUserId(const QString& userId)
{
    UserSession::instance().saveUserId(userId);
}

} // namespace

// Lets a test table have a std::optional<double> column, which bookmarks_data() uses for its
// timestamp. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<double>)

class TestChatService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so a language or
    // version set by one row does not reach the next.
    void init()
    {
        LanguageStore::setLanguageCode(std::nullopt);
        // Starting from v3 gives the v2 rows their meaning: they pass only if the service itself
        // switches the version.
        TaskTest::waitForTask(ApiEndpointManager::instance().setVersion(QStringLiteral("v3")));
    }

    // ---- Streaming ----

    void streamingRequest()
    {
        QFETCH(bool, premium);
        QFETCH(std::optional<QString>, language);
        QFETCH(std::optional<QString>, image);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        ApiTestFixture f;
        f.server.on("POST", path, FakeResponse::eventStream({ { 0, kDone } }));
        // The flag chooses the endpoint version: true is expected to reach the v3 path, false the
        // v2 path.
        Preferences::instance().setBool(QStringLiteral("is_premium_user"), premium);
        LanguageStore::setLanguageCode(language);
        const QString token = chatServiceValidToken();
        Reply r;
        const std::shared_ptr<ChatSSEManager> manager
            = TaskTest::waitForTask(ChatService::talkToTalvioStreaming(QStringLiteral("text"), image, callbacksFor(r),
                "s-1", token, "u-1", QString::fromUtf16(u"Hello \u2014 you")));
        QVERIFY(manager);
        // The task yields the manager, while the reply comes through callbacks, so the event loop
        // has to run until one of them ends it.
        QVERIFY(QTest::qWaitFor([&] { return r.ended; }));
        QCOMPARE(r.reply, QStringLiteral("Hi."));

        const RecordedRequest sent = f.server.requestsTo(path).last();
        // The bodies are compared as bytes, so the order of the keys and the absence of spaces
        // count as well as the values.
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(sent.header("Accept"), QByteArray("text/event-stream"));
        QCOMPARE(sent.header("Cache-Control"), QByteArray("no-cache"));
        QVERIFY(sent.hasHeader("X-User-Timezone"));
    }
    void streamingRequest_data()
    {
        QTest::addColumn<bool>("premium");
        QTest::addColumn<std::optional<QString>>("language");
        QTest::addColumn<std::optional<QString>>("image");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // The dash is written as a UTF-16 escape and turned into UTF-8, so the expected body holds
        // its three bytes E2 80 94 and not a JSON escape sequence.
        const QByteArray start
            = QString::fromUtf16(u"{\"session_id\":\"s-1\",\"message\":\"Hello \u2014 you\",\"user_id\":\"u-1\",")
                  .toUtf8();
        // A literal timestamp can match only because time stands still in these tests; the service
        // must take it from the controlled clock.
        const QByteArray end = R"("communication_mode":"text","timestamp":"2026-01-15T12:00:00.000","stream":true)";
        // An unset language is sent as "en", while an unset image leaves its key out of the body
        // altogether.
        QTest::newRow("premium, no language yet")
            << true << std::optional<QString>() << std::optional<QString>() << "/talkToTalvio/stream/v3"
            << start + R"("language":"en",)" + end + "}";
        // The image key comes last, after "stream", which is why the closing brace is not part of
        // the shared end text.
        QTest::newRow("free, Spanish, an image")
            << false << std::optional<QString>("es") << std::optional<QString>("aGVsbG8=") << "/talkToTalvio/stream/v2"
            << start + R"("language":"es",)" + end + R"(,"image":"aGVsbG8="})";
    }

    // A premium flag that cannot be read leaves the version as it was.
    void unreadablePremiumFlagKeepsTheVersion()
    {
        QFETCH(QString, held);
        QFETCH(QString, path);
        ApiTestFixture f;
        // Replaces the v3 set by init(), so that each row starts from its own version.
        TaskTest::waitForTask(ApiEndpointManager::instance().setVersion(held));
        // Stored as a string where the service expects a boolean, which makes the flag present but
        // unreadable.
        Preferences::instance().setString(QStringLiteral("is_premium_user"), QStringLiteral("yes"));
        f.server.on("POST", path, FakeResponse::eventStream({ { 0, kDone } }));
        Reply r;
        TaskTest::waitForTask(ChatService::talkToTalvioStreaming(
            "text", std::nullopt, callbacksFor(r), "s-1", chatServiceValidToken(), "u-1", "Hi"));
        QVERIFY(QTest::qWaitFor([&] { return r.ended; }));
        QCOMPARE(f.server.requestsTo(path).size(), 1);
        QCOMPARE(ApiEndpointManager::instance().version(), held);
    }
    void unreadablePremiumFlagKeepsTheVersion_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("path");
        QTest::newRow("v2") << "v2"
                            << "/talkToTalvio/stream/v2";
        QTest::newRow("v3") << "v3"
                            << "/talkToTalvio/stream/v3";
        // A version other than v2 and v3 gives the path without a version suffix.
        QTest::newRow("other") << "v1"
                               << "/talkToTalvio/stream";
    }

    // The session holds a token that names no user, the same user's expired token, or none: the
    // expired token is renewed, or the call fails before sending anything.
    void expiredTokens_data()
    {
        QTest::addColumn<QString>("held");
        // "stored" is itself saved as the token. It is no real token, so no user can be read from
        // it.
        QTest::newRow("held token names no user") << "stored";
        // "expired" is a keyword here: the test replaces it with the very token it also passes to
        // the call.
        QTest::newRow("held token of the same user") << "expired";
        QTest::newRow("none held") << "";
    }
    void expiredTokens()
    {
        QFETCH(QString, held);
        ApiTestFixture f;
        // The test sets no premium flag, yet v2 is expected although init() chose v3: without the
        // flag the user is treated as not premium.
        f.server.on("POST", "/talkToTalvio/stream/v2", FakeResponse::eventStream({ { 0, kDone } }));
        const QString expired = FakeAuthClient::idTokenExpiringIn(-10);
        if (!held.isEmpty())
            TaskTest::waitForTask(UserSession::instance().saveToken(held == "expired" ? expired : held));
        Reply r;
        // No fresh token: nothing is sent.
        QCOMPARE(TaskTest::failureText(ChatService::talkToTalvioStreaming(
                     "text", std::nullopt, callbacksFor(r), "s-1", expired, "u-1", "Hi")),
            kWrapped + "Failed to refresh authentication token");
        QCOMPARE(f.server.requestCount(), 0);
        // The failure reaches the caller through the task alone; neither onComplete nor onError
        // may run when nothing was sent.
        QVERIFY(!r.ended);

        // A fresh one is used for this request only.
        const QString fresh = chatServiceValidToken();
        // From here the fake client has a token to hand out, so the same call that failed above
        // now succeeds.
        f.auth->refreshedIdToken = fresh;
        TaskTest::waitForTask(
            ChatService::talkToTalvioStreaming("text", std::nullopt, callbacksFor(r), "s-1", expired, "u-1", "Hi"));
        // The count covers both calls, so a total of one also shows that the failed call still
        // sent nothing.
        QCOMPARE(f.server.requestCount(), 1);
        QCOMPARE(f.server.requests().last().header("Authorization"), "Bearer " + fresh.toUtf8());
    }

    // A refused stream still gives the manager; the failure goes to onError.
    void aRefusedStreamReportsThroughTheManager()
    {
        ApiTestFixture f;
        f.server.on("POST", "/talkToTalvio/stream/v2", FakeResponse::json({ { "error", "busy" } }, 503));
        Reply r;
        const auto manager = TaskTest::waitForTask(ChatService::talkToTalvioStreaming(
            "text", std::nullopt, callbacksFor(r), "s-1", chatServiceValidToken(), "u-1", "Hi"));
        QVERIFY(manager);
        // Read without waiting for r.ended, so onError has to run before the task finishes. The
        // text carries the status 503 and not the body's "busy".
        QCOMPARE(r.error, QStringLiteral("Exception: Failed to connect: 503"));

        // The topic chat is the same service.
        Reply topic;
        QVERIFY(TaskTest::waitForTask(TopicChatService::talkToTalvioStreaming(
            "text", std::nullopt, callbacksFor(topic), "s-1", chatServiceValidToken(), "u-1", "Hi")));
        QCOMPARE(topic.error, r.error);
    }

    // The guest call takes no token and no user id. The path has no version suffix, and the device
    // id header is what is sent in place of Authorization.
    void guestStreaming()
    {
        ApiTestFixture f;
        f.server.on("POST", "/talkToTalvioPublic/stream", FakeResponse::eventStream({ { 0, kDone } }));
        ApiBaseService::deviceId = QStringLiteral("device-1");
        Reply r;
        TaskTest::waitForTask(PublicChatService::talkToTalvioPublicStreaming(callbacksFor(r), "guest-1", "Hi there"));
        QVERIFY(QTest::qWaitFor([&] { return r.ended; }));
        const RecordedRequest sent = f.server.requests().last();
        // The key is "sessionId" here, unlike "session_id" in the signed-in request, and there is
        // no timestamp or user id.
        QCOMPARE(
            sent.body, QByteArray(R"({"sessionId":"guest-1","message":"Hi there","language":"en","stream":true})"));
        QVERIFY(!sent.hasHeader("Authorization"));
        QCOMPARE(sent.header("X-Device-ID"), QByteArray("device-1"));
        QCOMPARE(sent.header("Accept"), QByteArray("text/event-stream"));
    }

    // ---- Conversation pages ----

    void conversationPages()
    {
        QFETCH(std::optional<QString>, cursor);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, query);
        QFETCH(QString, outcome);
        ApiTestFixture f;
        // The slash shows that the id is escaped in the query: "u/1" must arrive as "u%2F1".
        setUserId("u/1");
        f.server.on("GET", "/getConversationThread", FakeResponse::reply(status, body));
        QString result;
        try {
            const GetChatHistoryResponseModel page
                = TaskTest::waitForTask(ChatService::getConversationThread(chatServiceValidToken(), cursor));
            result = WireJson::dump(page.toJson());
        } catch (const AppException& e) {
            // Pages and errors share one outcome column; the prefix keeps an error text from being
            // taken for a page.
            result = "raised:" + QString::fromUtf8(e.what());
        }
        QCOMPARE(result, outcome);
        // Holds for the 500 and 502 rows too: an answer with an error status is not tried again,
        // unlike a refused connection.
        QCOMPARE(f.server.requestCount(), 1);
        QCOMPARE(f.server.requests().last().rawQuery, query);
    }
    void conversationPages_data()
    {
        QTest::addColumn<std::optional<QString>>("cursor");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("outcome");
        const QByteArray first = "user_id=u%2F1&page_size=10";
        // The outcome is the page written back as JSON, so it shows the defaults: 12 becomes 12.0,
        // a missing is_saved becomes false, and the absent fields of next_token become null.
        QTest::newRow("first page")
            << std::optional<QString>() << 200
            << QByteArray(
                   R"({"status":"success","messages":[{"message_text":"Hi","sender":"user","timestamp":12}],"next_token":{"cursor":"c/2"}})")
            << first
            << R"({"message":null,"status":"success","messages":[{"message_text":"Hi","sender":"user","timestamp":12.0,"is_saved":false}],"next_token":{"session_id":null,"timestamp":null,"cursor":"c/2"}})";
        // The cursor is added after the page size and escaped, "c/2" becoming "c%2F2". A missing
        // status is left out of the output, while a missing message is written as null.
        QTest::newRow("next page") << std::optional<QString>("c/2") << 200 << QByteArray(R"({"messages":[]})")
                                   << first + "&cursor=c%2F2"
                                   << R"({"message":null,"messages":[]})";
        QTest::newRow("empty cursor is none")
            << std::optional<QString>("") << 200 << QByteArray("{}") << first << R"({"message":null})";
        // A user without a thread is not an error: the server's error text moves to message and
        // the status becomes "empty".
        QTest::newRow("404 is an empty page")
            << std::optional<QString>() << 404 << QByteArray(R"({"error":"No thread"})") << first
            << R"({"message":"No thread","status":"empty","messages":[]})";
        QTest::newRow("404 without a body") << std::optional<QString>() << 404 << QByteArray() << first
                                            << R"({"message":null,"status":"empty","messages":[]})";
        // This error text makes even a 500 an empty page, whatever its letter case. The next row
        // shows that a 500 without it raises.
        QTest::newRow("failed to load, any case")
            << std::optional<QString>() << 500 << QByteArray(R"({"error":"FAILED to Load Conversation: timeout"})")
            << first << R"({"message":"FAILED to Load Conversation: timeout","status":"empty","messages":[]})";
        // With no error text in the body, the message is built from the status code.
        QTest::newRow("500 without error")
            << std::optional<QString>() << 500 << QByteArray("{}") << first << "raised:" + kWrapped + "Error 500";
        QTest::newRow("400 with error") << std::optional<QString>() << 400 << QByteArray(R"({"error":"bad cursor"})")
                                        << first << "raised:" + kWrapped + "bad cursor";
        // A body that is not JSON is reported as a format error, without the wrapping that the
        // service's own errors get.
        QTest::newRow("undecodable error body")
            << std::optional<QString>() << 502 << QByteArray("<html>bad gateway</html>") << first
            << "raised:Exception: Response format error: Server returned HTML instead of JSON. This usually indicates "
               "a server "
               "error or wrong endpoint.";
        // A number is not converted to text. One wrong field fails the whole page, and the error
        // names that field.
        QTest::newRow("wrong kind in a page")
            << std::optional<QString>() << 200 << QByteArray(R"({"messages":[{"message_text":3}]})") << first
            << "raised:Exception: Response format error: ChatItems.message_text: expected a string, found integer";
    }

    // The order of the steps matters: the second call has a valid token but must run before
    // setUserId(), and the count of zero must be read before the network attempts begin.
    void conversationNeedsATokenAndAUser()
    {
        ApiTestFixture f;
        QCOMPARE(TaskTest::failureText(ChatService::getConversationThread(FakeAuthClient::idTokenExpiringIn(-10))),
            kWrapped + "Authentication failed");
        QCOMPARE(TaskTest::failureText(ChatService::getConversationThread(chatServiceValidToken())),
            kWrapped + "Missing user id");
        QCOMPARE(f.server.requestCount(), 0);
        // A network failure is tried four times, then named as such.
        setUserId("u-1");
        f.pointAtClosedPort();
        // Running leaves the task unfinished, so the loop below can move the clock while the
        // attempts go on.
        TaskTest::Running<GetChatHistoryResponseModel> page(
            ChatService::getConversationThread(chatServiceValidToken()));
        // Each refusal comes from the network; the pauses between the attempts pass on the clock.
        QVERIFY(QTest::qWaitFor(
            [&] {
                f.clock.advance(100);
                // The limit is real time in milliseconds, separate from the clock moved above, and
                // bounds the test if the task never finishes.
                return page.done();
            },
            10'000));
        try {
            page.result();
            QFAIL("no error");
        } catch (const AppException& e) {
            QCOMPARE(e.message(), QStringLiteral("Network connection issue. Please check your internet."));
        }
    }

    // ---- Bookmarks and deletes ----

    void bookmarks()
    {
        QFETCH(bool, assistant);
        QFETCH(std::optional<QString>, messageId);
        QFETCH(std::optional<double>, timestamp);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiTestFixture f;
        setUserId("u-1");
        f.server.on("POST", "/setMessageSaved", FakeResponse::reply(status, answer));
        // The call yields no value on success, so this text stands for "nothing was thrown".
        QString result = QStringLiteral("<none>");
        try {
            TaskTest::waitForTask(ChatService::updateMessageSaveState(
                assistant, messageId, true, "s-1", timestamp, chatServiceValidToken()));
        } catch (const AppException& e) {
            // message() is the bare text. The rows of deletes() compare what(), which puts
            // "Exception: " in front.
            result = e.message();
        }
        QCOMPARE(result, outcome);
        // An empty body column means that the call must fail before anything is sent.
        QCOMPARE(f.server.requestCount(), body.isEmpty() ? 0 : 1);
        if (!body.isEmpty())
            QCOMPARE(f.server.requests().last().body, body);
    }
    void bookmarks_data()
    {
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<std::optional<QString>>("messageId");
        QTest::addColumn<std::optional<double>>("timestamp");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("by id")
            << true << std::optional<QString>("m-1") << std::optional<double>() << 200 << QByteArray("{}")
            << QByteArray(
                   R"({"user_id":"u-1","session_id":"s-1","message_type":"assistant","saved":true,"message_id":"m-1"})")
            << "<none>";
        // An empty id counts as none, so the timestamp identifies the message. It goes out as a
        // JSON number, whereas deletes send it as a string.
        QTest::newRow("by time")
            << false << std::optional<QString>("") << std::optional<double>(1714557600.25) << 200 << QByteArray("{}")
            << QByteArray(
                   R"({"user_id":"u-1","session_id":"s-1","message_type":"user","saved":true,"timestamp":1714557600.25})")
            << "<none>";
        // With neither an id nor a time the message cannot be identified, so the 200 answer
        // prepared here is never asked for.
        QTest::newRow("neither") << false << std::optional<QString>() << std::optional<double>() << 200
                                 << QByteArray("{}") << QByteArray()
                                 << "Message identifier is required to update bookmark state";
        // A 404 raises here, unlike for a conversation page, where it means an empty one.
        QTest::newRow("refused with error")
            << true << std::optional<QString>("m-1") << std::optional<double>() << 404
            << QByteArray(R"({"error":"Message not found"})")
            << QByteArray(
                   R"({"user_id":"u-1","session_id":"s-1","message_type":"assistant","saved":true,"message_id":"m-1"})")
            << "Message not found";
        // The fallback text is fixed and does not name the status, unlike the "Error 500" of pages
        // and deletes.
        QTest::newRow("refused without")
            << true << std::optional<QString>("m-1") << std::optional<double>() << 400 << QByteArray("{}")
            << QByteArray(
                   R"({"user_id":"u-1","session_id":"s-1","message_type":"assistant","saved":true,"message_id":"m-1"})")
            << "Failed to update save state";
    }

    // No user id is set because the request does not carry one; the session id and the timestamp
    // are in each expected body.
    void deletes()
    {
        QFETCH(std::optional<QString>, messageId);
        QFETCH(QString, sender);
        QFETCH(double, timestamp);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiTestFixture f;
        f.server.on("DELETE", "/deleteMessage", FakeResponse::reply(status, answer));
        QString result;
        try {
            result = TaskTest::waitForTask(
                         ChatService::deleteMessage(messageId, sender, "s-1", chatServiceValidToken(), timestamp))
                ? QStringLiteral("true")
                : QStringLiteral("false");
        } catch (const AppException& e) {
            result = QString::fromUtf8(e.what());
        }
        QCOMPARE(result, outcome);
        QCOMPARE(f.server.requests().last().body, body);
    }
    void deletes_data()
    {
        QTest::addColumn<std::optional<QString>>("messageId");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<double>("timestamp");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // The timestamp is sent as text and keeps one decimal even for whole seconds: 1714557600
        // becomes "1714557600.0".
        QTest::newRow("200, whole seconds")
            << std::optional<QString>("m-1") << "assistant" << 1714557600.0 << 200 << QByteArray("{}")
            << QByteArray(R"({"session_id":"s-1","timestamp":"1714557600.0","message_id":"m-1","sender":"assistant"})")
            << "true";
        // A 204 with no body is a success as well. An empty id and an empty sender are left out
        // instead of being sent as empty strings.
        QTest::newRow("204, fraction, no id or sender")
            << std::optional<QString>("") << "" << 12.25 << 204 << QByteArray()
            << QByteArray(R"({"session_id":"s-1","timestamp":"12.25"})") << "true";
        QTest::newRow("404 with error") << std::optional<QString>() << "user" << 12.5 << 404
                                        << QByteArray(R"({"error":"Message not found"})")
                                        << QByteArray(R"({"session_id":"s-1","timestamp":"12.5","sender":"user"})")
                                        << kWrapped + "Message not found";
        QTest::newRow("500 without error")
            << std::optional<QString>() << "user" << 12.5 << 500 << QByteArray("{}")
            << QByteArray(R"({"session_id":"s-1","timestamp":"12.5","sender":"user"})") << kWrapped + "Error 500";
    }

    // ---- Past sessions ----

    void pastSessions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiTestFixture f;
        f.server.on("GET", "/getPastSessions", FakeResponse::reply(status, body));
        const std::optional<SessionsResponse> sessions
            = TaskTest::waitForTask(SessionService::getPastSessions("u-1", chatServiceValidToken()));
        QCOMPARE(sessions ? WireJson::dump(sessions->toJson()) : QStringLiteral("<none>"), outcome);
        QCOMPARE(f.server.requests().last().rawQuery, QByteArray("user_id=u-1"));
    }
    void pastSessions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("200")
            << 200 << QByteArray(R"({"sessions":[{"session_id":"s-1","timestamp":12,"title":"Monday"}],"count":1})")
            << R"({"sessions":[{"session_id":"s-1","timestamp":12.0,"title":"Monday"}],"error":null,"count":1})";
        QTest::newRow("401") << 401 << QByteArray(R"({"message":"Invalid token"})") << "<none>";
        QTest::newRow("500") << 500 << QByteArray("{}") << "<none>";
        // A boolean timestamp makes the whole list unavailable even with status 200, where the
        // same kind of mistake in a conversation page raises.
        QTest::newRow("wrong kind") << 200 << QByteArray(R"({"sessions":[{"timestamp":true}]})") << "<none>";
    }

    // Covers the two failures without an answer, a token that cannot be renewed and a refused
    // connection. Both must give an empty optional.
    void pastSessionsNeverRaise()
    {
        ApiTestFixture f;
        QVERIFY(!TaskTest::waitForTask(SessionService::getPastSessions("u-1", FakeAuthClient::idTokenExpiringIn(-10))));
        QCOMPARE(f.server.requestCount(), 0);
        f.pointAtClosedPort();
        TaskTest::Running<std::optional<SessionsResponse>> sessions(
            SessionService::getPastSessions("u-1", chatServiceValidToken()));
        // Each refusal comes from the network; the pauses between the attempts pass on the clock.
        QVERIFY(QTest::qWaitFor(
            [&] {
                f.clock.advance(100);
                return sessions.done();
            },
            10'000));
        QVERIFY(!sessions.result());
    }

    // ---- Against the fake backend ----

    // A signed-in user talks with the companion: the reply streams with its thinking, and the
    // exchange then shows in the conversation and the past sessions, can be bookmarked and deleted.
    void aConversationWithTheFakeBackend()
    {
        // Still needed beside the backend for its clock; its own scripted server gets no routes
        // here.
        ApiTestFixture f;
        FakeBackend backend;
        QVERIFY(backend.listen());
        backend.area<ChatStreamArea>().setTokenGapMs(0);
        // From here the services call the fake backend instead of the fixture's server.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        CognitoArea& pool = backend.area<CognitoArea>();
        const QString email = QString::fromLatin1(CognitoArea::kDemoEmail);
        const QString userId = pool.accountState(email)->userId;
        // The token comes from the backend's own pool, so it belongs to the account whose id is
        // saved below.
        const QString token = pool.signInIdToken(email);
        setUserId(userId);

        const QString message = QStringLiteral("Work has been a lot lately and I barely sleep.");
        Reply r;
        // The screen keeps the manager while the reply streams.
        const std::shared_ptr<ChatSSEManager> manager = TaskTest::waitForTask(ChatService::talkToTalvioStreaming(
            "text", std::nullopt, callbacksFor(r), "session-7", token, userId, message));
        // The speech chunks after the first come 10 ms apart on the clock.
        const auto ended = [&f](const Reply& reply) {
            // Each poll moves the clock by one chunk gap, so the chunks still waiting fall due one
            // after another while the event loop runs.
            return QTest::qWaitFor([&] {
                f.clock.advance(ChatSSEManager::kChunkGapMs);
                return reply.ended;
            });
        };
        QVERIFY(ended(r));
        QCOMPARE(r.error, QString());
        QCOMPARE(r.reply, ChatStreamArea::replyTo(message));
        QCOMPARE(r.thinking, ChatStreamArea::thinkingFor(message));
        QCOMPARE(r.phases, (QStringList { "running", "completed" }));

        GetChatHistoryResponseModel page = TaskTest::waitForTask(ChatService::getConversationThread(token));
        QVERIFY(page.messages);
        QCOMPARE(page.messages->size(), 2);
        // A copy, because page is assigned again below and the ids and timestamp of this message
        // are needed until the delete.
        const ChatItems reply = page.messages->at(1);
        QCOMPARE(page.messages->at(0).messageText, message);
        QCOMPARE(reply.sender, QStringLiteral("assistant"));
        QCOMPARE(reply.messageText, ChatStreamArea::replyTo(message));

        // The bookmark goes by assistantMessageId, while the delete further down uses messageId.
        // No timestamp is given, so the id alone has to find the message.
        TaskTest::waitForTask(ChatService::updateMessageSaveState(
            true, reply.assistantMessageId, true, "session-7", std::nullopt, token));
        page = TaskTest::waitForTask(ChatService::getConversationThread(token));
        QVERIFY(page.messages->at(1).isSaved);

        const std::optional<SessionsResponse> sessions
            = TaskTest::waitForTask(SessionService::getPastSessions(userId, token));
        QVERIFY(sessions && sessions->sessions);
        // The session just used must come first in the list, ahead of the demo account's older
        // ones.
        QCOMPARE(sessions->sessions->first().sessionId, QStringLiteral("session-7"));

        QVERIFY(TaskTest::waitForTask(
            ChatService::deleteMessage(reply.messageId, "assistant", "session-7", token, *reply.timestamp)));
        page = TaskTest::waitForTask(ChatService::getConversationThread(token));
        // The demo account's past sessions, listed above, are older messages of the same thread.
        const auto keptHere = std::count_if(page.messages->cbegin(), page.messages->cend(),
            [](const ChatItems& item) { return item.sessionId == QStringLiteral("session-7"); });
        // The exchange had two messages and the assistant's was deleted, so the user's own is the
        // one left.
        QCOMPARE(keptHere, 1);

        // A guest is answered too, and nothing is kept for anyone.
        Reply guest;
        const std::shared_ptr<ChatSSEManager> guestManager
            = TaskTest::waitForTask(PublicChatService::talkToTalvioPublicStreaming(callbacksFor(guest), "g-1", "hi"));
        QVERIFY(ended(guest));
        QCOMPARE(guest.reply, ChatStreamArea::replyTo("hi"));
        // The override names a backend that is destroyed when this function returns, so it must
        // not stay in place.
        EnvConfig::setApiBaseUrlOverride(QString());
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestChatService)
#include "tst_chat_service.moc"
