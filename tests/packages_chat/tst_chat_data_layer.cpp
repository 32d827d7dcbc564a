/*
 * Runs the chat data layer from use case through repository and remote source to HTTP against a
 * fake server, and checks both the request that goes out and the Result that comes back. Streams
 * are drained into a list, so that the order of events and the way they end can be compared. A
 * test builds the fixture first and the Layer after it, because the sources take the server's
 * address when they are constructed. Where a stream must break midway, a source written here
 * replaces the remote one.
 */
#include "app/config/env_config.h"
#include "app/utils/iso_date_time.h"
#include "packages/chat/data/datasources/chat_remote_data_source_impl.h"
#include "packages/chat/data/datasources/session_remote_data_source_impl.h"
#include "packages/chat/data/repositories/chat_repository_impl.h"
#include "packages/chat/data/repositories/session_repository_impl.h"
#include "packages/chat/domain/usecases/create_session.h"
#include "packages/chat/domain/usecases/get_chat_history.h"
#include "packages/chat/domain/usecases/send_message_streaming.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/task_helpers.h"

#include <QTest>

namespace {

// The data layer as the module's providers assemble it, on the test's server, with a token the
// test changes between requests.
struct Layer {
    // The sources hold lambdas that capture this Layer and read token on demand, so a Layer must
    // not be copied or moved: the copy's sources would still read the first one's token. Members
    // are initialised in declaration order, so the sources have to stay above the repositories
    // built from them.
    QString token = "tok-1";
    std::shared_ptr<ChatRemoteDataSourceImpl> chatSource
        = std::make_shared<ChatRemoteDataSourceImpl>(EnvConfig::apiBaseUrl(), [this] { return token; });
    std::shared_ptr<SessionRemoteDataSourceImpl> sessionSource
        = std::make_shared<SessionRemoteDataSourceImpl>(EnvConfig::apiBaseUrl(), [this] { return token; });
    std::shared_ptr<ChatRepositoryImpl> chat = std::make_shared<ChatRepositoryImpl>(chatSource);
    std::shared_ptr<SessionRepositoryImpl> session = std::make_shared<SessionRepositoryImpl>(sessionSource);
};

// The results a stream delivered, until it ended.
QList<Result<StreamEvent>> collect(EventStream<Result<StreamEvent>> stream)
{
    QList<Result<StreamEvent>> results;
    bool ended = false;
    // The handlers write to this call's locals by reference, so the subscription is kept inside
    // the call too. An error ends the wait like a normal close and its text is dropped: a failure
    // shows up in the list only if it arrives as a Result.
    StreamSubscription subscription = stream.listen([&](const Result<StreamEvent>& r) { results.append(r); },
        [&](const QString&) { ended = true; }, [&] { ended = true; });
    // A stream that hangs gives just a warning after 5 s; the caller's comparison then judges
    // whatever has arrived.
    if (!QTest::qWaitFor([&] { return ended; }, 5000))
        qWarning("the stream did not end");
    return results;
}

// A chat data source whose reply stream breaks with an error of its own.
class BrokenStreamSource : public ChatRemoteDataSource {
public:
    QCoro::Task<QList<MessageDTO>> getChatHistory(QString) override { co_return QList<MessageDTO> {}; }
    EventStream<StreamEvent> sendMessageStreaming(QString, QString, QString) override
    {
        return EventStream<StreamEvent>([](const std::shared_ptr<EventStream<StreamEvent>::Sink>& sink) {
            // Queued, so that listen() can return before the first event arrives. The lambda
            // copies the shared pointer, which keeps the sink alive until the event loop runs it.
            // The sink is not closed after the error, so ending the stream is left to the
            // repository.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [sink] {
                    sink->add(StreamEvent::token("Hi"));
                    sink->addError("connection reset");
                },
                Qt::QueuedConnection);
        });
    }
};

} // namespace

class TestChatDataLayer : public QObject {
    Q_OBJECT
private slots:
    void historyBecomesMessagesOrAFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("contents"); // on success
        QTest::addColumn<QString>("failure"); // else

        // The user's entry and the assistant's keep id and text under different keys; both texts
        // must come out as content, in list order.
        QTest::newRow("two messages")
            << 200
            << QByteArray(R"({"items":[{"message_id":"m1","sender":"user","message_text":"Hi","timestamp":1.5},)"
                          R"({"assistant_message_id":"a1","response_text":"Hello","timestamp":2}]})")
            << QStringList { "Hi", "Hello" } << QString();
        QTest::newRow("no items entry") << 200 << QByteArray(R"({"session_id":"s1"})") << QStringList {} << QString();
        QTest::newRow("null items") << 200 << QByteArray(R"({"items":null})") << QStringList {} << QString();
        // The words appear twice because the inner exception already carries them and is quoted
        // whole behind the same prefix.
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"boom"})") << QStringList {}
                                      << "Failed to get chat history: Exception: Failed to get chat history: 500";
        // A number given as text is not converted: one such timestamp fails the whole history.
        // JsonFormatError is a marker for the test function below, not the exact ending of the
        // message.
        QTest::newRow("a timestamp as text")
            << 200 << QByteArray(R"({"items":[{"message_id":"m1","timestamp":"12.5"}]})") << QStringList {}
            << "Failed to get chat history: JsonFormatError";
        QTest::newRow("items not a list") << 200 << QByteArray(R"({"items":{"a":1}})") << QStringList {}
                                          << "Failed to get chat history: JsonFormatError";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QStringList {}
                                  << "Failed to get chat history: JsonFormatError";
    }

    void historyBecomesMessagesOrAFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, contents);
        QFETCH(QString, failure);
        ApiTestFixture f;
        f.server.on("GET", "/getChatHistory", FakeResponse::rawJson(body, status));
        Layer layer;
        // This id tests the escaping. With a bare ampersand in the query, the value would break
        // off there and the server would read "s 1/".
        const Result<QList<Message>> result
            = TaskTest::finish(TaskTest::start(GetChatHistory(layer.chat).call({ "s 1/&x" })));

        const RecordedRequest request = f.server.requests().first();
        QCOMPARE(request.queryValue("session_id"), QString("s 1/&x"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        if (failure.isEmpty()) {
            QVERIFY2(result.isSuccess(), qPrintable(result.toString()));
            QStringList got;
            for (const Message& m : result.data())
                got << m.content;
            QCOMPARE(got, contents);
            return;
        }
        QVERIFY(!result.isSuccess());
        const NetworkFailure* network = result.error().as<NetworkFailure>();
        QVERIFY(network);
        // A failure of this layer carries only its message.
        QCOMPARE(network->statusCode(), std::nullopt);
        QVERIFY(!network->originalError().isValid());
        // For the marked rows just the prefix is compared, which leaves the parser's wording open;
        // the row with status 500 has to match to the letter.
        if (failure.endsWith("JsonFormatError"))
            QVERIFY2(network->message().startsWith("Failed to get chat history: "), qPrintable(network->message()));
        else
            QCOMPARE(network->message(), failure);
    }

    void historyReadsTheTokenForEveryRequest()
    {
        ApiTestFixture f;
        f.server.on("GET", "/getChatHistory", FakeResponse::json({ { "items", Json::array() } }));
        Layer layer;
        (void)TaskTest::finish(TaskTest::start(layer.chat->getChatHistory("s1")));
        // The same Layer goes on with a new token: the source asks for it per request, so a token
        // renewed in between is picked up without rebuilding anything.
        layer.token = "tok-2";
        (void)TaskTest::finish(TaskTest::start(layer.chat->getChatHistory("s1")));
        QCOMPARE(f.server.requests().at(1).header("Authorization"), QByteArray("Bearer tok-2"));

        // The address has changed, so a new Layer is built to take it up. No server answers, hence
        // no status in the message; the check stops at SocketException and leaves the socket's own
        // text open.
        f.pointAtClosedPort();
        Layer offline;
        const Result<QList<Message>> result = TaskTest::finish(TaskTest::start(offline.chat->getChatHistory("s1")));
        QVERIFY(!result.isSuccess());
        QVERIFY2(result.error().message().startsWith("Failed to get chat history: SocketException: "),
            qPrintable(result.error().message()));
    }

    void createsTheDailySession_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("failure");

        QTest::newRow("created") << 200
                                 << QByteArray(
                                        R"({"session_id":"s-9","user_id":"u-1","created_at":"2026-01-15T08:00:00Z",)"
                                        R"("is_active":true})")
                                 << "s-9" << QString();
        // The session may stand at the top level or under the key session. Under another key it is
        // not found, and the next row expects an empty session as a success, not a failure.
        QTest::newRow("nested under session, as the backend answers")
            << 200 << QByteArray(R"({"session":{"session_id":"s-8","user_id":"u-1","is_active":true}})") << "s-8"
            << QString();
        QTest::newRow("nested under another key: empty session")
            << 200 << QByteArray(R"({"data":{"session_id":"s-9"}})") << "" << QString();
        QTest::newRow("refused") << 503 << QByteArray(R"({"error":"down"})") << ""
                                 << "Failed to create daily session: Exception: Failed to create daily session: 503";
    }

    void createsTheDailySession()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        ApiTestFixture f;
        f.server.on("POST", "/createDailySession", FakeResponse::rawJson(body, status));
        Layer layer;
        layer.token.clear();
        const Result<Session> result = TaskTest::finish(TaskTest::start(CreateSession(layer.session).call({ "" })));

        const RecordedRequest request = f.server.requests().first();
        // Signed out: an empty user id and a bare "Bearer " still go out (HTTP drops the space).
        QCOMPARE(request.body, QByteArray(R"({"user_id":""})"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer"));
        if (!failure.isEmpty()) {
            QCOMPARE(result.error(), Failure::network(failure));
            return;
        }
        QVERIFY(result.isSuccess());
        QTEST(result.data().id, "id");
        // Holds for the empty session as well, where no is_active was found: a missing value
        // counts as active. Its creation time falls back to the fixture's clock, which must not
        // move before the comparison below.
        QVERIFY(result.data().isActive);
        if (result.data().id.isEmpty()) {
            QCOMPARE(result.data().userId, QString());
            QCOMPARE(result.data().createdAt, f.clock.now());
        }
    }

    void streamsTheMessageWithItsBodyInOrder()
    {
        ApiTestFixture f;
        // The closing [DONE] carries no text, so the "Hi" in the done event has to come from the
        // tokens gathered before it.
        f.server.on("POST", "/talkToTalvio/stream/v2",
            FakeResponse::eventStream({ { 0, "data: {\"token\":\"Hi\"}\n" }, { 0, "data: [DONE]\n" } }));
        Layer layer;
        const QList<Result<StreamEvent>> results
            = collect(SendMessageStreaming(layer.chat).call({ "s-1", "  How are you?  ", "u-1" }));
        QCOMPARE(results,
            (QList<Result<StreamEvent>> { Result<StreamEvent>::success(StreamEvent::token("Hi")),
                Result<StreamEvent>::success(StreamEvent::done("Hi", "Hi")) }));

        // The key check needs a Json type that keeps insertion order; a sorted one would list
        // communication_mode first.
        const Json body = f.server.requests().first().json();
        QStringList keys;
        for (const auto& [key, value] : body.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys,
            (QStringList {
                "session_id", "message", "user_id", "language", "communication_mode", "timestamp", "stream" }));
        // All three arguments of the call are plain strings, so swapping two of them would still
        // compile; these checks would catch it. The message was passed with two spaces on either
        // side and goes out trimmed.
        QVERIFY(body["session_id"] == Json("s-1"));
        QVERIFY(body["message"] == Json("How are you?"));
        QVERIFY(body["user_id"] == Json("u-1"));
        QVERIFY(body["language"] == Json("en"));
        QVERIFY(body["communication_mode"] == Json("text"));
        QVERIFY(body["timestamp"] == Json(IsoDateTime::fromDateTime(f.clock.now()).toString().toStdString()));
        QVERIFY(body["stream"] == Json(true));
    }

    void aBlankMessageFailsValidationWithoutARequest()
    {
        ApiTestFixture f;
        Layer layer;
        // Spaces, a line break and a tab count as empty. The refusal still arrives through the
        // stream, as one failed Result before it ends, so a caller needs no second way to learn of
        // it.
        const QList<Result<StreamEvent>> results
            = collect(SendMessageStreaming(layer.chat).call({ "s-1", " \n\t ", "u" }));
        QCOMPARE(results,
            QList<Result<StreamEvent>> {
                Result<StreamEvent>::failure(Failure::validation("Message cannot be empty")) });
        QVERIFY(results.first().error().as<ValidationFailure>()->errors().isEmpty());
        QCOMPARE(f.server.requestCount(), 0);
    }

    void errorEventsPassAndABrokenStreamEndsWithAFailure()
    {
        ApiTestFixture f;
        // A refusal by the server does not make the Result fail: it arrives as an error event
        // inside a success, with the status in its text. Callers have to look at the event as well
        // as at the Result.
        f.server.on("POST", "/talkToTalvio/stream/v2", FakeResponse::json({ { "error", "no" } }, 401));
        Layer layer;
        QCOMPARE(collect(layer.chat->sendMessageStreaming("Hi", "s", "u")),
            QList<Result<StreamEvent>> {
                Result<StreamEvent>::success(StreamEvent::error("HTTP 401", "Failed to connect to chat stream")) });

        // Here the stream itself breaks, and that does give a failed Result. The token sent before
        // it stays delivered, so a listener may already hold part of a reply when the failure
        // comes.
        ChatRepositoryImpl broken(std::make_shared<BrokenStreamSource>());
        QCOMPARE(collect(broken.sendMessageStreaming("Hi", "s", "u")),
            (QList<Result<StreamEvent>> { Result<StreamEvent>::success(StreamEvent::token("Hi")),
                Result<StreamEvent>::failure(Failure::network("Stream error: connection reset")) }));
    }
};

#include "tests/support/test_registration.h"
// No widgets are used, but the queued call in BrokenStreamSource and the waits still need an
// application object and its event loop.
TALVIO_TEST_GUILESS_MAIN(TestChatDataLayer)
#include "tst_chat_data_layer.moc"
