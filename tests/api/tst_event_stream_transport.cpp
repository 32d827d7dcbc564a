/*
 * Drives EventStreamTransport against a scripted HTTP server and compares, in order, the handler
 * calls it makes. TransportRecorder turns each call into a string, so one list comparison also
 * catches calls that should not have come. Tests either script the whole reply beforehand or use
 * TransportOpenStream to keep the response open and write its bytes themselves. Silence limits are
 * reached by moving f.clock by hand, so a test first waits for the request or read that starts the
 * limit and only then advances the clock.
 */
#include "app/api/event_stream_transport.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/task_helpers.h"

#include <QTest>

#include <memory>

namespace {

using Transport = EventStreamTransport;

const QString kTransportPath = QStringLiteral("/stream");
constexpr qint64 kLimitMs = 30'000;

// What a transport reported, one entry per handler call: "accepted", "refused:<status>",
// "line:<text>", "end", "error:<text>" or "silence".
struct TransportRecorder {
    QStringList events;
    // Runs after the entry is recorded.
    std::function<void(const QString& event)> then;

    void add(const QString& event)
    {
        events.append(event);
        if (then)
            then(event);
    }

    // The lambdas capture this, so the recorder must outlive the transport and stay at one
    // address. It also means that then may be set after handlers() was taken.
    Transport::Handlers handlers()
    {
        return { .onAccepted = [this] { add(QStringLiteral("accepted")); },
            .onRefused = [this](int status) { add(QStringLiteral("refused:%1").arg(status)); },
            .onLine = [this](QByteArrayView line) { add("line:" + QString::fromUtf8(line)); },
            .onEnd = [this] { add(QStringLiteral("end")); },
            .onError = [this](const QString& error) { add("error:" + error); },
            .onSilence = [this] { add(QStringLiteral("silence")); } };
    }
};

Transport::Options silenceOptions(Transport::SilenceStart startsAt, Transport::SilenceReset resetBy)
{
    return { .silence = { .limitMs = kLimitMs, .startsAt = startsAt, .resetBy = resetBy } };
}

// A transport on a stream that the test writes itself, accepted and waiting for its first byte.
struct TransportOpenStream {
    // Members are destroyed in reverse order, so the transport goes before the recorder its
    // handlers write to.
    TransportRecorder recorder;
    QPointer<ResponseWriter> writer;
    std::unique_ptr<Transport> transport;

    TransportOpenStream(ApiTestFixture& f, Transport::Options options)
    {
        // The route must be registered before open() sends the request. Its callback stores into
        // this object, which therefore must not be moved.
        f.server.on("POST", kTransportPath, FakeResponse::manual([this](ResponseWriter* w) { writer = w; }));
        transport = std::make_unique<Transport>(options, recorder.handlers());
        TaskTest::waitForTask(transport->open(QUrl(f.server.url(kTransportPath)), {}, "{}"));
        (void)QTest::qWaitFor([this] { return !writer.isNull(); }); // the tests check writer
    }
};

} // namespace

// Lets the enums travel through QTest data columns and QFETCH. The macro has to stand at global
// scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(EventStreamTransport::SilenceStart)
Q_DECLARE_METATYPE(EventStreamTransport::SilenceReset)

class TestEventStreamTransport : public QObject {
    Q_OBJECT

private slots:
    // The redirect's target never sees the request or its credentials.
    void aRedirectIsRefused()
    {
        QFETCH(int, status);
        ApiTestFixture f;
        f.server.on("POST", kTransportPath,
            FakeResponse::text("", status).withHeader("Location", f.server.url("/elsewhere").toUtf8()));
        // Any method matches, because a followed 302 may turn the POST into a GET while a 307
        // keeps it. Either would show up in requestsTo() below.
        f.server.on("*", "/elsewhere", FakeResponse::eventStream({ { 0, "data: elsewhere\n" } }));
        TransportRecorder recorder;
        Transport transport({}, recorder.handlers());
        TaskTest::waitForTask(
            transport.open(QUrl(f.server.url(kTransportPath)), { { "Authorization", "Bearer t" } }, "{}"));
        QCOMPARE(recorder.events, QStringList { QStringLiteral("refused:%1").arg(status) });
        QVERIFY(transport.isClosed());
        QCOMPARE(f.server.requestsTo("/elsewhere").size(), 0);
    }
    void aRedirectIsRefused_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("302") << 302;
        QTest::newRow("307 keeps the method") << 307;
    }

    // A handler may close the transport and let it go; nothing of the same read, nor the body's
    // end right behind it, is reported.
    void aHandlerMayCloseAndDeleteTheTransport()
    {
        QFETCH(QString, closeAt);
        QFETCH(QStringList, events);
        ApiTestFixture f;
        // Both lines come in one chunk, so the second is normally already at hand when the handler
        // closes the transport on the first.
        f.server.on("POST", kTransportPath, FakeResponse::eventStream({ { 0, "data: one\ndata: two\n" } }));
        TransportRecorder recorder;
        QPointer<Transport> transport = new Transport(
            silenceOptions(Transport::SilenceStart::Request, Transport::SilenceReset::EveryLine), recorder.handlers());
        recorder.then = [&](const QString& event) {
            if (event == closeAt) {
                transport->close();
                // deleteLater() rather than delete, since the transport is still on the call stack
                // while its handler runs. The QPointer turns null once the event loop has deleted
                // it.
                transport->deleteLater();
            }
        };
        TaskTest::waitForTask(transport->open(QUrl(f.server.url(kTransportPath)), {}, "{}"));
        QVERIFY(QTest::qWaitFor([&] { return transport.isNull(); }));
        // Twice the limit passes after the deletion, so a silence timer left running would add an
        // entry.
        f.clock.advance(kLimitMs * 2);
        QCOMPARE(recorder.events, events);
    }
    void aHandlerMayCloseAndDeleteTheTransport_data()
    {
        QTest::addColumn<QString>("closeAt");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("on acceptance") << "accepted" << QStringList { "accepted" };
        QTest::newRow("on the first line") << "line:data: one" << QStringList { "accepted", "line:data: one" };
    }

    // From the request on, a head that never comes is silence too; from the acceptance on, it is
    // not (the head has a limit of its own there, none here).
    void silenceCountsFromTheRequestOrTheAcceptance()
    {
        QFETCH(Transport::SilenceStart, startsAt);
        QFETCH(QStringList, events);
        ApiTestFixture f;
        // The reply is held back 600,000 ms while the clock below moves 29,999 + 30,001 = 60,000
        // ms, so the head never arrives during the test.
        f.server.on("POST", kTransportPath, FakeResponse::eventStream({ { 0, "data: late\n" } }).after(600'000));
        TransportRecorder recorder;
        Transport transport(silenceOptions(startsAt, Transport::SilenceReset::EveryRead), recorder.handlers());
        TaskTest::Running<void> opening(transport.open(QUrl(f.server.url(kTransportPath)), {}, "{}"));
        // The clock may move only once the request is out; otherwise the limit might not be
        // running yet.
        QVERIFY(f.server.waitForRequests(1));
        f.clock.advance(kLimitMs - 1);
        QVERIFY(recorder.events.isEmpty());
        f.clock.advance(kLimitMs + 1);
        QCOMPARE(recorder.events, events);
    }
    void silenceCountsFromTheRequestOrTheAcceptance_data()
    {
        QTest::addColumn<Transport::SilenceStart>("startsAt");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("request") << Transport::SilenceStart::Request << QStringList { "silence" };
        QTest::newRow("acceptance") << Transport::SilenceStart::Acceptance << QStringList();
    }

    // A read of half a line restarts the limit only where reads count.
    void silenceRestartsOnLinesOrOnReads()
    {
        QFETCH(Transport::SilenceReset, resetBy);
        QFETCH(qint64, silentAfterMs);
        ApiTestFixture f;
        TransportOpenStream stream(f, silenceOptions(Transport::SilenceStart::Acceptance, resetBy));
        QVERIFY(stream.writer);
        f.clock.advance(kLimitMs - 1);
        stream.writer->write("data: half a li");
        // Without this wait the clock could move on before the half line is read, and the read
        // would restart the limit too late.
        QVERIFY(QTest::qWaitFor([&] { return stream.transport->bytesRead() > 0; }));
        f.clock.advance(silentAfterMs - 1);
        QCOMPARE(stream.recorder.events, QStringList { "accepted" });
        f.clock.advance(1);
        QCOMPARE(stream.recorder.events, (QStringList { "accepted", "silence" }));
        QVERIFY(stream.transport->isClosed());
    }
    void silenceRestartsOnLinesOrOnReads_data()
    {
        QTest::addColumn<Transport::SilenceReset>("resetBy");
        QTest::addColumn<qint64>("silentAfterMs");
        // The half line arrives at 29,999 ms. It is no full line, so the limit still ends at
        // 30,000 ms, 1 ms later. Where reads count, the limit starts anew and ends 30,000 ms after
        // the read.
        QTest::newRow("lines") << Transport::SilenceReset::EveryLine << qint64(1);
        QTest::newRow("reads") << Transport::SilenceReset::EveryRead << kLimitMs;
    }

    // A connection cut mid-body is a network failure, not an end: the unfinished line is dropped.
    void aBodyCutOffIsAnError()
    {
        ApiTestFixture f;
        TransportOpenStream stream(f, {});
        QVERIFY(stream.writer);
        stream.writer->write("data: one\ndata: unfinis");
        // Waits for "accepted" and the first line, so that the cut comes after the complete line
        // was delivered.
        QVERIFY(QTest::qWaitFor([&] { return stream.recorder.events.size() == 2; }));
        stream.writer->abort();
        QVERIFY(QTest::qWaitFor([&] { return stream.transport->isClosed(); }));
        // The third entry is the error alone: neither the partial line nor "end" may be reported.
        QCOMPARE(stream.recorder.events.size(), 3);
        QCOMPARE(stream.recorder.events.mid(0, 2), (QStringList { "accepted", "line:data: one" }));
        QVERIFY2(stream.recorder.events.last().startsWith("error:SocketException: "),
            qPrintable(stream.recorder.events.last()));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestEventStreamTransport)
#include "tst_event_stream_transport.moc"
