#include "app/api/sse_line_decoder.h"
#include "app/services/sse_client_with_body.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/task_helpers.h"

#include <QTest>

#include <memory>

namespace {

using Chunks = std::vector<FakeResponse::Chunk>;

const QString kPath = QStringLiteral("/stream");

// What a client reported, one entry per callback: "message:<text>", "phase:<json>", "done" or
// "error:<text>".
struct SseClientRecorder {
    QStringList events;

    bool ended() const
    {
        return !events.isEmpty() && (events.last() == QLatin1String("done") || events.last().startsWith("error:"));
    }
};

std::unique_ptr<SSEClientWithBody> makeClient(const QString& url, SseClientRecorder& recorder,
    HttpHeaders headers = { { "Content-Type", "application/json" } },
    QString body = QStringLiteral(R"({"message":"hi"})"), bool listensToPhases = true)
{
    SSEClient::PhaseCallback onPhase;
    if (listensToPhases)
        onPhase = [&recorder](const Json& phase) { recorder.events.append("phase:" + WireJson::dump(phase)); };
    return std::make_unique<SSEClientWithBody>(
        url, std::move(headers), std::move(body),
        [&recorder](const QString& token) { recorder.events.append("message:" + token); },
        [&recorder](const QString& error) { recorder.events.append("error:" + error); },
        [&recorder] { recorder.events.append(QStringLiteral("done")); }, std::move(onPhase));
}

// Streams chunks (written a few milliseconds apart, so that they arrive as separate reads) and
// returns what the client reported until the stream ended.
QStringList streamed(ApiTestFixture& f, Chunks chunks, bool listensToPhases = true)
{
    f.server.on("POST", kPath, FakeResponse::eventStream(std::move(chunks)));
    SseClientRecorder recorder;
    const auto client = makeClient(f.server.url(kPath), recorder, { { "Content-Type", "application/json" } },
        QStringLiteral("{}"), listensToPhases);
    TaskTest::waitForTask(client->connect());
    if (!QTest::qWaitFor([&] { return recorder.ended(); }, 5000))
        recorder.events.append(QStringLiteral("<still open>"));
    return recorder.events;
}

// A connected client on a stream that the test writes itself.
struct OpenStream {
    SseClientRecorder recorder;
    QPointer<ResponseWriter> writer;
    std::unique_ptr<SSEClientWithBody> client;

    explicit OpenStream(ApiTestFixture& f)
    {
        f.server.on("POST", kPath, FakeResponse::manual([this](ResponseWriter* w) { writer = w; }));
        client = makeClient(f.server.url(kPath), recorder);
        TaskTest::waitForTask(client->connect());
        (void)QTest::qWaitFor([this] { return !writer.isNull(); }); // the tests check writer
    }
};

Chunks spaced(const QList<QByteArray>& parts)
{
    Chunks chunks;
    for (const QByteArray& part : parts)
        chunks.push_back({ chunks.empty() ? 0 : 15, part });
    return chunks;
}

Chunks oneChunk(const QByteArray& body)
{
    return { { 0, body } };
}

} // namespace

class TestSseClient : public QObject {
    Q_OBJECT

private slots:
    // ---- Lines ----

    // Every way of cutting the bytes gives the same lines: at every single position, and byte by
    // byte.
    void decoderCutsLinesWhereverTheBytesSplit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(bool, valid);

        const auto decode = [](const QList<QByteArray>& parts, QStringList& out) {
            SseLineDecoder decoder;
            const auto collect = [&out](QByteArrayView line) { out.append(QString::fromUtf8(line)); };
            for (const QByteArray& part : parts) {
                if (!decoder.feed(part, collect))
                    return false;
            }
            return decoder.finish(collect);
        };
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            QStringList out;
            const bool ok = decode({ bytes.left(cut), bytes.mid(cut) }, out);
            QVERIFY2(ok == valid, qPrintable(QStringLiteral("cut at %1").arg(cut)));
            QCOMPARE(out, lines);
        }
        QList<QByteArray> single;
        for (char c : bytes)
            single.append(QByteArray(1, c));
        QStringList out;
        QCOMPARE(decode(single, out), valid);
        QCOMPARE(out, lines);
    }
    void decoderCutsLinesWhereverTheBytesSplit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("valid");
        QTest::newRow("LF") << QByteArray("a\nbc\n") << QStringList { "a", "bc" } << true;
        QTest::newRow("CR LF") << QByteArray("a\r\nbc\r\n") << QStringList { "a", "bc" } << true;
        QTest::newRow("CR") << QByteArray("a\rbc\r") << QStringList { "a", "bc" } << true;
        QTest::newRow("blank lines of each kind")
            << QByteArray("a\r\n\r\n\n\r\rb\n") << QStringList { "a", "", "", "", "", "b" } << true;
        QTest::newRow("unterminated last line") << QByteArray("a\nlast") << QStringList { "a", "last" } << true;
        QTest::newRow("multi-byte characters") << QByteArray("data: caf\xC3\xA9 \xF0\x9F\x98\x8A \xE2\x80\x94\n")
                                               << QStringList { QString::fromUtf16(u"data: café 😊 \u2014") } << true;
        QTest::newRow("a leading byte-order mark is dropped, once")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\n\xEF\xBB\xBFy\n")
            << QStringList { QString::fromUtf16(u"\uFEFFx"), QString::fromUtf16(u"\uFEFFy") } << true;
        QTest::newRow("a byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << QStringList() << true;
        QTest::newRow("a byte-order mark cut off") << QByteArray("\xEF\xBB") << QStringList() << false;
        QTest::newRow("malformed byte stops") << QByteArray("ok\nbad \xFF\nnever\n") << QStringList { "ok" } << false;
        QTest::newRow("overlong form") << QByteArray("ok\n\xC0\xAF\n") << QStringList { "ok" } << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80\nnever\n") << QStringList() << false;
        QTest::newRow("character cut off at the end") << QByteArray("ok\n\xE2\x82") << QStringList { "ok" } << false;
    }

    // A peer that never ends its line cannot fill memory: past the limit the decoder stops,
    // whether the line comes in one piece or in many.
    void decoderRefusesALineTooLong_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("terminated");
        QTest::addColumn<bool>("valid");
        QTest::newRow("the longest line") << SseLineDecoder::kMaxLineBytes << 1 << true << true;
        QTest::newRow("one byte more, in one piece") << SseLineDecoder::kMaxLineBytes + 1 << 1 << true << false;
        QTest::newRow("endless, in many pieces") << SseLineDecoder::kMaxLineBytes * 2 << 64 << false << false;
    }
    void decoderRefusesALineTooLong()
    {
        QFETCH(qsizetype, length);
        QFETCH(int, pieces);
        QFETCH(bool, terminated);
        QFETCH(bool, valid);
        SseLineDecoder decoder;
        int lines = 0;
        const auto count = [&lines](QByteArrayView) { ++lines; };
        QVERIFY(decoder.feed("ok\n", count));
        const qsizetype piece = length / pieces;
        bool ok = true;
        for (int i = 0; i < pieces && ok; ++i)
            ok = decoder.feed(QByteArray(piece, 'x'), count);
        if (ok && terminated)
            ok = decoder.feed("\n", count);
        QCOMPARE(ok, valid);
        QCOMPARE(decoder.lineTooLong(), !valid);
        QCOMPARE(lines, valid ? 2 : 1);
        // Nothing more is read once it has stopped.
        QCOMPARE(decoder.feed("more\n", count), valid);
        QCOMPARE(lines, valid ? 3 : 1);
    }

    // The same over a real chunked text/event-stream answer, the chunks written apart.
    void linesAcrossNetworkChunks()
    {
        QFETCH(QList<QByteArray>, parts);
        QFETCH(QStringList, events);
        ApiTestFixture f;
        QCOMPARE(streamed(f, spaced(parts)), events);
    }
    void linesAcrossNetworkChunks_data()
    {
        QTest::addColumn<QList<QByteArray>>("parts");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("LF") << QList<QByteArray> { "data: {\"token\":\"Hello\"}\n\n",
            "data: {\"token\":\" world\"}\n\ndata: [DONE]\n\n" }
                            << QStringList { "message:Hello", "message: world", "done" };
        QTest::newRow("CR at a chunk end, LF in the next") << QList<QByteArray> { "data: {\"token\":\"a\"}\r", "\n\r",
            "\ndata: {\"token\":\"b\"}\r\n\r\n", "data: [DONE]\r\n" }
                                                           << QStringList { "message:a", "message:b", "done" };
        QTest::newRow("CR only") << QList<QByteArray> { "data: {\"token\":\"a\"}\rdata: {\"token\":\"b\"}\r\r",
            "data: [DONE]\r" } << QStringList { "message:a", "message:b", "done" };
        QTest::newRow("character cut between chunks") << QList<QByteArray> { "data: {\"token\":\"caf\xC3",
            "\xA9 \xF0\x9F", "\x98\x8A\"}\n\n", "data: [DONE]\n\n" }
                                                      << QStringList { QString::fromUtf16(u"message:café 😊"), "done" };
        QTest::newRow("field name cut") << QList<QByteArray> { "da", "ta: {\"tok", "en\":\"x\"}\n", "\n" }
                                        << QStringList { "message:x", "done" };
        QTest::newRow("last line without a line break") << QList<QByteArray> { "data: {\"token\":\"a\"}\n\n",
            "data: {\"token\":\"tail\"}" } << QStringList { "message:a", "message:tail", "done" };
        QTest::newRow("malformed UTF-8 is a stream error") << QList<QByteArray> {
            "data: {\"token\":\"ok\"}\n\n", "data: \xFF\xFE\n\n", "data: {\"token\":\"never\"}\n\n"
        } << QStringList { "message:ok", "error:FormatException: Invalid UTF-8 in the event stream" };
    }

    // ---- Events and tokens ----

    void dataLines()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        ApiTestFixture f;
        QCOMPARE(streamed(f, oneChunk(body)), events);
    }
    void dataLines_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("keys in order") << QByteArray("data: {\"token\":\"t\",\"content\":\"c\"}\n"
                                                     "data: {\"delta\":\"d\",\"text\":\"x\"}\n"
                                                     "data: {\"text\":\"x\",\"message\":\"m\"}\n"
                                                     "data: {\"response\":\"r\",\"assistant_response\":\"a\"}\n"
                                                     "data: {\"response\":\"r\"}\n")
                                       << QStringList { "message:t", "message:d", "message:x", "message:a", "message:r",
                                              "done" };
        QTest::newRow("the first present key decides") << QByteArray("data: {\"token\":null,\"content\":\"word\"}\n\n"
                                                                     "data: {\"content\":\"\",\"text\":\"word\"}\n\n"
                                                                     "data: {\"other\":\"word\"}\n\n"
                                                                     "data: {}\n\n")
                                                       << QStringList { "done" };
        QTest::newRow("a value that is not text goes as it came")
            << QByteArray("data: {\"token\": 5}\n\ndata: {\"content\":[\"a\"]}\n\n")
            << QStringList { "message:{\"token\": 5}", "message:{\"content\":[\"a\"]}", "done" };
        QTest::newRow("data that is no object goes as it came")
            << QByteArray("data: \"hello\"\n\ndata: 42\n\ndata: plain words \n\ndata: [1,2]\n\ndata: null\n\n")
            << QStringList { "message:\"hello\"", "message:42", "message:plain words ", "message:[1,2]", "message:null",
                   "done" };
        QTest::newRow("Stream complete ends under message only") << QByteArray(
            "data: {\"token\":\"Stream complete\"}\n\ndata: {\"message\":\"Stream complete\"}\n\n"
            "data: {\"token\":\"never\"}\n\n") << QStringList { "message:Stream complete", "done" };
        QTest::newRow("DONE ends") << QByteArray(
            "data: {\"token\":\"a\"}\n\ndata: [DONE]\n\ndata: {\"token\":\"b\"}\n\n")
                                   << QStringList { "message:a", "done" };
        QTest::newRow("no space after the colon is no data")
            << QByteArray("data:{\"token\":\"x\"}\n\ndata:[DONE]\n\ndata: [DONE]\n\ndata: {\"token\":\"never\"}\n\n")
            << QStringList { "done" };
        QTest::newRow("data lines are never joined")
            << QByteArray("data: one\ndata: two\n\n") << QStringList { "message:one", "message:two", "done" };
        QTest::newRow("other fields only count")
            << QByteArray(": keep-alive\nid: 7\nretry: 100\nevent:phase\nfoo: bar\n\ndata: {\"token\":\"a\"}\n\n")
            << QStringList { "message:a", "done" };
        QTest::newRow("phase events")
            << QByteArray(
                   "event: phase\ndata: {\"type\":\"agent_phase\",\"phase\":\"thinking\",\"status\":\"running\"}\n\n"
                   "event:   phase  \ndata: [\"not an object\"]\n\n"
                   "event: phase\ndata: not json\n\n"
                   "data: {\"token\":\"after\"}\n\n")
            << QStringList { "phase:{\"type\":\"agent_phase\",\"phase\":\"thinking\",\"status\":\"running\"}",
                   "message:after", "done" };
        QTest::newRow("other event types stay for following lines")
            << QByteArray("event: token\ndata: {\"token\":\"a\"}\ndata: {\"token\":\"b\"}\n\n")
            << QStringList { "message:a", "message:b", "done" };
        QTest::newRow("a byte-order mark before the first event") << QByteArray("\xEF\xBB\xBF"
                                                                                "data: {\"token\":\"first\"}\n\n")
                                                                  << QStringList { "message:first", "done" };
        QTest::newRow("text after the JSON value is no JSON")
            << QByteArray("data: {\"token\":\"x\"}\0garbage\n\n", 29)
            << QStringList { QStringLiteral("message:") + QString::fromUtf8("{\"token\":\"x\"}\0garbage", 21), "done" };
        QTest::newRow("a phase line consumes the type")
            << QByteArray("event: phase\ndata: {\"phase\":\"p\"}\ndata: {\"token\":\"q\"}\n\n")
            << QStringList { "phase:{\"phase\":\"p\"}", "message:q", "done" };
    }

    void phasesWithoutAListenerAreDropped()
    {
        ApiTestFixture f;
        QCOMPARE(streamed(f, oneChunk("event: phase\ndata: {\"phase\":\"p\"}\n\ndata: {\"token\":\"a\"}\n\n"), false),
            (QStringList { "message:a", "done" }));
    }

    // ---- Request and connection ----

    void sendsAnEventStreamRequest()
    {
        ApiTestFixture f;
        f.server.on("POST", kPath, FakeResponse::eventStream(oneChunk("data: [DONE]\n\n")));
        SseClientRecorder recorder;
        const QString body = QString::fromUtf16(u"{\"message\":\"caf\u00E9 \u2014 ok\"}");
        const auto client = makeClient(f.server.url(kPath), recorder,
            { { "Content-Type", "application/json" }, { "accept", "application/json" },
                { "Authorization", "Bearer t-1" }, { "Cache-Control", "max-age=0" } },
            body);
        QCOMPARE(client->url(), f.server.url(kPath));
        TaskTest::waitForTask(client->connect());
        QVERIFY(QTest::qWaitFor([&] { return recorder.ended(); }));
        const RecordedRequest sent = f.server.requests().last();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, body.toUtf8());
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(sent.header("Accept"), QByteArray("text/event-stream"));
        QCOMPARE(sent.header("Cache-Control"), QByteArray("no-cache"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer t-1"));
    }

    // A refused status or connection is reported before connect() completes; nothing else follows.
    void failedConnections()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        ApiTestFixture f;
        QString url = f.server.url(kPath);
        if (status == 0)
            url = FakeHttpServer::closedBaseUrl().toString() + kPath;
        else
            f.server.on("POST", kPath, FakeResponse::json({ { "error", "nope" } }, status));
        SseClientRecorder recorder;
        const auto client = makeClient(url, recorder);
        TaskTest::waitForTask(client->connect());
        QCOMPARE(recorder.events.size(), 1);
        QVERIFY2(recorder.events.first().startsWith("error:" + error), qPrintable(recorder.events.first()));
        QVERIFY(client->isClosed());
        f.clock.advance(SSEClient::kIdleTimeoutMs * 2);
        QCOMPARE(recorder.events.size(), 1);
    }
    void failedConnections_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("401") << 401 << "Exception: Failed to connect: 401";
        QTest::newRow("503") << 503 << "Exception: Failed to connect: 503";
        QTest::newRow("redirect") << 302 << "Exception: Failed to connect: 302";
        QTest::newRow("other success status") << 202 << "Exception: Failed to connect: 202";
        QTest::newRow("refused") << 0 << "SocketException: ";
    }

    // The response head has as long as any request; the stream itself then has its idle limit.
    void aHeadThatNeverComesTimesOut()
    {
        ApiTestFixture f;
        f.server.on("POST", kPath, FakeResponse::eventStream(oneChunk("data: [DONE]\n\n")).after(600'000));
        SseClientRecorder recorder;
        const auto client = makeClient(f.server.url(kPath), recorder);
        TaskTest::Running<void> connecting(client->connect());
        QVERIFY(f.server.waitForRequests(1));
        f.clock.advance(SSEClient::kConnectTimeoutMs - 1);
        QVERIFY(!connecting.done());
        f.clock.advance(1);
        connecting.finish();
        QCOMPARE(recorder.events, QStringList { "error:TimeoutException: No response within 60000 ms" });
    }

    // ---- Idle limit and close ----

    void idleTimeout()
    {
        QFETCH(QByteArray, first);
        QFETCH(QString, end);
        ApiTestFixture f;
        OpenStream stream(f);
        QVERIFY(stream.writer);
        SseClientRecorder& recorder = stream.recorder;
        ResponseWriter* writer = stream.writer;
        SSEClientWithBody* client = stream.client.get();

        // The limit runs from the acceptance; the first line starts it again.
        f.clock.advance(SSEClient::kIdleTimeoutMs - 1);
        QVERIFY(recorder.events.isEmpty());
        writer->write(first);
        QVERIFY(QTest::qWaitFor([&] { return client->linesRead() > 0; }));
        f.clock.advance(SSEClient::kIdleTimeoutMs - 1);
        QVERIFY(!recorder.ended());
        f.clock.advance(1);
        QVERIFY(recorder.ended());
        QCOMPARE(recorder.events.last(), end);
        QVERIFY(client->isClosed());
    }
    void idleTimeout_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QString>("end");
        QTest::newRow("after a token: done") << QByteArray("data: {\"token\":\"so far\"}\n\n") << "done";
        QTest::newRow("an empty token is no content")
            << QByteArray("data: {\"token\":\"\"}\n\n") << "error:Stream timeout: No data received for 45 seconds";
        QTest::newRow("only a comment") << QByteArray(": hello\n")
                                        << "error:Stream timeout: No data received for 45 seconds";
    }

    // A stream accepted with 200 that never sends a line is silent too.
    void anAcceptedStreamWithoutLinesTimesOut()
    {
        ApiTestFixture f;
        OpenStream stream(f);
        QVERIFY(stream.writer);
        f.clock.advance(SSEClient::kIdleTimeoutMs - 1);
        QVERIFY(stream.recorder.events.isEmpty());
        f.clock.advance(1);
        QCOMPARE(stream.recorder.events, QStringList { "error:Stream timeout: No data received for 45 seconds" });
        QVERIFY(stream.client->isClosed());
    }

    // Every line starts the 45 seconds again.
    void eachLineRestartsTheLimit()
    {
        ApiTestFixture f;
        OpenStream stream(f);
        QVERIFY(stream.writer);
        SseClientRecorder& recorder = stream.recorder;
        ResponseWriter* writer = stream.writer;
        for (const char* token : { "one", "two", "three" }) {
            writer->write(QByteArray("data: {\"token\":\"") + token + "\"}\n\n");
            const QString expected = QStringLiteral("message:") + QLatin1String(token);
            QVERIFY(QTest::qWaitFor([&] { return recorder.events.contains(expected); }));
            f.clock.advance(SSEClient::kIdleTimeoutMs - 1);
        }
        QCOMPARE(recorder.events, (QStringList { "message:one", "message:two", "message:three" }));
        f.clock.advance(1);
        QCOMPARE(recorder.events.last(), QStringLiteral("done"));
    }

    void nothingFollowsClose()
    {
        ApiTestFixture f;
        OpenStream stream(f);
        QVERIFY(stream.writer);
        SseClientRecorder& recorder = stream.recorder;
        ResponseWriter* writer = stream.writer;
        SSEClientWithBody* client = stream.client.get();
        writer->write("data: {\"token\":\"one\"}\n\n");
        QVERIFY(QTest::qWaitFor([&] { return !recorder.events.isEmpty(); }));
        client->close();
        client->close();
        writer->write("data: {\"token\":\"two\"}\n\ndata: [DONE]\n\n");
        writer->finish();
        // The reply is gone with the close: nothing written later can arrive.
        f.clock.advance(SSEClient::kIdleTimeoutMs * 2);
        QCOMPARE(recorder.events, QStringList { "message:one" });
    }

    // A callback that closes the client stops the lines still waiting in the same read.
    void aCallbackMayClose()
    {
        ApiTestFixture f;
        f.server.on("POST", kPath,
            FakeResponse::eventStream(oneChunk("data: {\"token\":\"one\"}\n\ndata: {\"token\":\"two\"}\n\n")));
        QStringList events;
        SSEClientWithBody* self = nullptr;
        auto client = std::make_unique<SSEClientWithBody>(
            f.server.url(kPath), HttpHeaders(), QStringLiteral("{}"),
            [&](const QString& token) {
                events.append(token);
                self->close();
            },
            [&](const QString& error) { events.append(error); }, [&] { events.append(QStringLiteral("done")); });
        self = client.get();
        TaskTest::waitForTask(client->connect());
        QVERIFY(QTest::qWaitFor([&] { return !events.isEmpty(); }));
        f.clock.advance(SSEClient::kIdleTimeoutMs * 2);
        QCOMPARE(events, QStringList { "one" });
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestSseClient)
#include "tst_sse_client.moc"
