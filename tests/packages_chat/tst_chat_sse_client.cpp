/*
 * Runs the streaming chat client against a local fake server and checks which events come out for
 * which bytes. A Recorder subscribes, turns each event into a short text line and notes when the
 * stream closes, so that a whole conversation compares as one list of strings. Bytes come either
 * in prepared chunks or through a writer the test holds, which allows silence and cancelling
 * mid-stream. Failures are expected as events in that list, followed by a normal close.
 */
#include "packages/chat/data/datasources/chat_sse_client.h"
#include "tests/support/api_test_fixture.h"

#include <QTest>

namespace {

using Chunks = std::vector<FakeResponse::Chunk>;

// Used both as the server's route and as the client's path, so the two can't drift apart.
const QString kPath = QStringLiteral("/talkToTalvio/stream/v2");

// What a stream delivered, one short line per event, "end" when it closed.
struct Recorder {
    QStringList events;
    // Set only by the close callback. After a cancel it stays false, so wait() is of use only for
    // streams that end by themselves.
    bool ended = false;
    StreamSubscription subscription;

    void listen(EventStream<StreamEvent> stream)
    {
        // The callbacks capture this, so a Recorder has to stay where it is while its stream runs.
        // No expected list contains a "stream failed" line, so a failure raised on the stream
        // itself, instead of as an error event, makes a test fail.
        subscription = stream.listen(
            [this](const StreamEvent& event) {
                events << event.when(
                    [](const QString& full, const QString& response, const std::optional<QString>& thinking,
                        const std::optional<QString>& id) {
                        // A missing value prints as "-" and an empty one as nothing, which keeps
                        // the two apart: "||" in an expected line is an empty response.
                        return QStringList { "done", full, response, thinking.value_or("-"), id.value_or("-") }.join(
                            '|');
                    },
                    [](const QString& message, const QVariant& error) {
                        return "error|" + message + '|' + error.toString();
                    },
                    [](const AgentPhase& phase) {
                        return "phase|" + phase.phase + '|' + phase.description.value_or("-");
                    },
                    [](const QString& content) { return "thinking|" + content; },
                    [](const QString& token, StreamTokenType) { return "token|" + token; });
            },
            [this](const QString& error) { events << "stream failed|" + error; }, [this] { ended = true; });
    }
    bool wait()
    {
        // Gives up after five seconds of real time, so a stream that never closes fails the test
        // instead of hanging it.
        return QTest::qWaitFor([this] { return ended; }, 5000);
    }
};

Chunks spaced(const QList<QByteArray>& parts)
{
    // The first part gets 0 and each later one 15, which keeps the parts from arriving as one
    // block. The row with a cut line depends on that.
    Chunks chunks;
    for (const QByteArray& part : parts)
        chunks.push_back({ chunks.empty() ? 0 : 15, part });
    return chunks;
}

} // namespace

class TestChatSseClient : public QObject {
    Q_OBJECT
private slots:
    void readsTheReplyStream_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("expected");

        // The marker carries no text: the done event is put together from the tokens, "Hel" and
        // "lo" giving "Hello" as both full text and response.
        QTest::newRow("tokens then the done marker")
            << QList<QByteArray> { "data: {\"token\":\"Hel\"}\n\n", "data: {\"token\":\"lo\"}\n\n", "data: [DONE]\n\n" }
            << QStringList { "token|Hel", "token|lo", "done|Hello|Hello|-|-" };
        // The tags are removed, and the closing one ends the thinking only after its own token, so
        // "step" still counts as thinking. The full text puts the response before the thinking:
        // "Hi" and then "Planstep".
        QTest::newRow("thinking tags across tokens")
            << QList<QByteArray> { "data: {\"token\":\"<thinking>Plan\"}\n", "data: {\"token\":\"step</thinking>\"}\n",
                   "data: {\"token\":\"Hi\"}\n", "data: [DONE]\n" }
            << QStringList { "thinking|Plan", "thinking|step", "token|Hi", "done|HiPlanstep|Hi|Planstep|-" };
        // Once a token has opened the thinking, a closing tag in the same token is plain text, so
        // "b" is thinking too and the response stays empty. There is no marker here: the closing
        // connection alone brings the done event.
        QTest::newRow("both tags in one token only open the thinking")
            << QList<QByteArray> { "data: {\"token\":\"<thinking>a</thinking>\"}\n", "data: {\"token\":\"b\"}\n" }
            << QStringList { "thinking|a</thinking>", "thinking|b", "done|a</thinking>b||a</thinking>b|-" };
        // Text that isn't JSON is trimmed and taken as a token, but text that starts like an
        // object and doesn't parse is dropped, as are an array and a token that is a number.
        // "stream complete" ends the stream like the marker, so "late" is never delivered.
        QTest::newRow("plain words are a token, broken JSON is dropped, other fields ignored")
            << QList<QByteArray> { "event: message\nid: 4\n: note\n", "data:  just words \n", "data: {oops\n",
                   "data: [1,2]\n", "data: {\"token\":5}\n", "data: stream complete\n", "data: {\"token\":\"late\"}\n" }
            << QStringList { "token|just words", "done|just words|just words|-|-" };
        // "Final" replaces "draft" in both texts of the done event, and nothing after it is
        // delivered.
        QTest::newRow("the final answer wins over the tokens") << QList<QByteArray> { "data: {\"token\":\"draft\"}\n",
            "data: {\"assistant_response\":\"Final\",\"assistant_message_id\":\"a-7\"}\n",
            "data: {\"token\":\"after\"}\n" } << QStringList { "token|draft", "done|Final|Final|-|a-7" };
        // Phases are passed on but add no text, so no done event follows them.
        QTest::newRow("phases carry their description") << QList<QByteArray> {
            "data: {\"phase\":\"planning\",\"description\":\"Reading\"}\n", "data: {\"phase\":\"writing\"}\n"
        } << QStringList { "phase|planning|Reading", "phase|writing|-" };
        // The cut falls inside the key "token", and the line feed comes only with the third chunk.
        // The line must be held back until it is complete.
        QTest::newRow("a line cut by a chunk boundary is handled once") << QList<QByteArray> { "data: {\"tok",
            "en\":\"whole\"}", "\ndata: [DONE]\n" } << QStringList { "token|whole", "done|whole|whole|-|-" };
        QTest::newRow("a last line without a line feed still counts")
            << QList<QByteArray> { "data: {\"token\":\"tail\"}" } << QStringList { "token|tail", "done|tail|tail|-|-" };
        // Even the marker gives no done event when no text has come in; the stream just closes.
        QTest::newRow("nothing accumulated: no done")
            << QList<QByteArray> { ": keep-alive\n\n", "data: [DONE]\n" } << QStringList {};
    }

    void readsTheReplyStream()
    {
        QFETCH(QList<QByteArray>, chunks);
        ApiTestFixture f;
        f.server.on("POST", kPath, FakeResponse::eventStream(spaced(chunks)));
        Recorder recorder;
        // The client is a temporary and is gone after this statement, while the reply is still to
        // come. The stream must not depend on it.
        recorder.listen(
            ChatSSEClient(f.server.baseUrl().toString(), "tok").stream(Json { { "message", "hi" } }, kPath));
        QVERIFY(recorder.wait());
        QTEST(recorder.events, "expected");
    }

    void sendsNothingUntilListenedToThenPostsTheBody()
    {
        ApiTestFixture f;
        f.server.on("POST", kPath, FakeResponse::eventStream(spaced({ "data: [DONE]\n" })));
        EventStream<StreamEvent> stream
            = ChatSSEClient(f.server.baseUrl().toString(), "tok-1").stream(Json { { "b", 1 }, { "a", "x" } }, kPath);
        // Gives a request that was started too early the chance to reach the server before the
        // count is checked.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(f.server.requestCount(), 0);
        Recorder recorder;
        recorder.listen(std::move(stream));
        QVERIFY(recorder.wait());
        const RecordedRequest request = f.server.requests().value(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(request.header("Accept"), QByteArray("text/event-stream"));
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
        QVERIFY(request.header("Content-Type").startsWith("application/json"));
        // "b" stays before "a": the body keeps the order in which the keys were given instead of
        // sorting them.
        QCOMPARE(request.body, QByteArray(R"({"b":1,"a":"x"})"));
    }

    void failuresBecomeOneErrorEvent()
    {
        ApiTestFixture f;
        f.server.on("POST", kPath, FakeResponse::json({ { "error", "Unauthorized" } }, 401));
        Recorder refused;
        refused.listen(ChatSSEClient(f.server.baseUrl().toString(), "").stream(Json::object(), kPath));
        QVERIFY(refused.wait());
        // The message is built from the status alone; "Unauthorized" from the body doesn't appear.
        QCOMPARE(refused.events, QStringList { "error|HTTP 401|Failed to connect to chat stream" });
        // An empty token still sends the scheme; HTTP drops the trailing space.
        QCOMPARE(f.server.requests().value(0).header("Authorization"), QByteArray("Bearer"));

        Recorder unreachable;
        unreachable.listen(
            ChatSSEClient(FakeHttpServer::closedBaseUrl().toString(), "t").stream(Json::object(), kPath));
        QVERIFY(unreachable.wait());
        QCOMPARE(unreachable.events.size(), 1);
        // Only the start is compared, since what follows depends on the system's own error text.
        QVERIFY2(unreachable.events.value(0).startsWith("error|Stream error: SocketException: "),
            qPrintable(unreachable.events.value(0)));

        // A route of its own, as kPath already answers 401 here. The valid token comes first, to
        // show that what was read before the bad bytes is still delivered.
        f.server.on(
            "POST", "/bad", FakeResponse::eventStream(spaced({ "data: {\"token\":\"ok\"}\n", "data: \xff\xfe\n" })));
        Recorder malformed;
        malformed.listen(ChatSSEClient(f.server.baseUrl().toString(), "t").stream(Json::object(), "/bad"));
        QVERIFY(malformed.wait());
        QCOMPARE(malformed.events.value(0), QString("token|ok"));
        QVERIFY(malformed.events.value(1).startsWith("error|Stream error: FormatException"));
        // The error takes the place of the done event, even though "ok" had been accumulated.
        QCOMPARE(malformed.events.size(), 2);
    }

    void aSilentStreamTimesOut()
    {
        ApiTestFixture f;
        QPointer<ResponseWriter> writer;
        // One token and then silence, with the connection left open, so only the timeout can end
        // this stream.
        f.server.on("POST", kPath, FakeResponse::manual([&writer](ResponseWriter* w) {
            writer = w;
            w->write("data: {\"token\":\"Hi\"}\n");
        }));
        Recorder recorder;
        recorder.listen(ChatSSEClient(f.server.baseUrl().toString(), "t").stream(Json::object(), kPath));
        // The token has to arrive, in real time, before the virtual clock moves; otherwise the
        // silence would not be measured from it.
        QVERIFY(QTest::qWaitFor([&] { return !recorder.events.isEmpty(); }, 5000));
        // One second short of the limit nothing may happen yet; the next 1000 ms reach it exactly.
        f.clock.advance(ChatSSEClient::kSilenceTimeoutMs - 1000);
        QCOMPARE(recorder.events, QStringList { "token|Hi" });
        f.clock.advance(1000);
        QVERIFY(recorder.wait());
        QCOMPARE(recorder.events.size(), 2);
        QVERIFY2(recorder.events.value(1).startsWith("error|Stream error: TimeoutException"),
            qPrintable(recorder.events.value(1)));
    }

    void cancellingStopsTheDelivery()
    {
        ApiTestFixture f;
        QPointer<ResponseWriter> writer;
        f.server.on("POST", kPath, FakeResponse::manual([&writer](ResponseWriter* w) { writer = w; }));
        Recorder recorder;
        recorder.listen(ChatSSEClient(f.server.baseUrl().toString(), "t").stream(Json::object(), kPath));
        QVERIFY(QTest::qWaitFor([&] { return !writer.isNull(); }, 5000));
        writer->write("data: {\"token\":\"one\"}\n");
        QVERIFY(QTest::qWaitFor([&] { return !recorder.events.isEmpty(); }, 5000));
        recorder.subscription.cancel();
        // Both lines go out after the cancel, so neither the second token nor the done event may
        // reach the recorder.
        writer->write("data: {\"token\":\"two\"}\ndata: [DONE]\n");
        // The client drops the connection.
        QVERIFY(QTest::qWaitFor([&] { return writer.isNull() || !writer->isOpen(); }, 5000));
        QCOMPARE(recorder.events, QStringList { "token|one" });
        // Cancelling is not an ending: the close callback is not called.
        QVERIFY(!recorder.ended);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestChatSseClient)
#include "tst_chat_sse_client.moc"
