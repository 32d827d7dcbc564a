/*
 * Tests the fake backend itself, first as a separate program started through QProcess and then as
 * an object inside the test process. The program tests check its argument handling, exit code and
 * first output line. The others send plain HTTP requests with QNetworkAccessManager, wait for the
 * replies and compare them with the state the backend exposes, such as its request and synthesis
 * counts. Timed faults run on a VirtualClock, so a test ends a 30 second hang by advancing the
 * clock and not by waiting.
 */
#include "app/utils/wire_json.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/health_area.h"
#include "tools/fake-backend/text_to_speech_area.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

class TestFakeBackend : public QObject {
    Q_OBJECT
private slots:
    // The program starts only on arguments it knows: anything else gets the usage line, never a
    // backend on a port nobody asked for.
    void theProgramRefusesArgumentsItDoesNotKnow_data()
    {
        // The column name has to match the variable named in QFETCH, which looks the value up by
        // it.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("a mistyped option") << QStringList { "--prot", "9000" };
        QTest::newRow("a port that is no number") << QStringList { "--port", "eighty" };
        // A port has 16 bits, so 65535 is the highest and 70000 cannot be one, though it is a
        // valid number.
        QTest::newRow("a port out of range") << QStringList { "--port", "70000" };
        QTest::newRow("no port after the option") << QStringList { "--port" };
        // The port is fine here; the extra word alone must be enough for a refusal.
        QTest::newRow("one more word") << QStringList { "--port", "9000", "--verbose" };
    }
    void theProgramRefusesArgumentsItDoesNotKnow()
    {
        QFETCH(QStringList, arguments);
        QProcess program;
        program.start(QStringLiteral(TALVIO_FAKE_BACKEND_PROGRAM), arguments);
        // A program that wrongly accepted its arguments would go on running as a server, and this
        // wait would fail after 10 seconds.
        QVERIFY(program.waitForFinished(10'000));
        QCOMPARE(program.exitCode(), 2);
        QCOMPARE(program.readAllStandardError(), QByteArray("usage: talvio-fake-backend [--port N]\n"));
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }
    void theProgramStartsOnThePortItIsGiven()
    {
        QTcpServer probe;
        // Listening without a port number lets the system pick a free one.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // The port has to be read before close, since a QTcpServer that is not listening reports
        // 0. The probe is then closed so that the program can bind the same port.
        const quint16 port = probe.serverPort();
        probe.close();
        QProcess program;
        program.start(QStringLiteral(TALVIO_FAKE_BACKEND_PROGRAM), { QStringLiteral("--port"), QString::number(port) });
        // The program prints its line once it is listening, so the first output also marks the end
        // of the start.
        QVERIFY(program.waitForReadyRead(20'000));
        QVERIFY(program.readLine().startsWith(
            QStringLiteral("talvio-fake-backend listening on http://127.0.0.1:%1").arg(port).toUtf8()));
        // The server does not end by itself, so it is killed and then waited for before the
        // QProcess is destroyed.
        program.kill();
        program.waitForFinished();
    }

    void everyAreaIsInstalledAndServes()
    {
        FakeBackend backend;
        QVERIFY(backend.listen());
        (void)backend.area<HealthArea>();

        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(backend.server().url("/health")));
        request.setTransferTimeout(5000);
        QNetworkReply* reply = nam.get(request);
        QVERIFY(WidgetTest::waitFor([reply] { return reply->isFinished(); }));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // This compares raw text, so it depends on the JSON being written without a space after
        // the colon.
        QVERIFY(reply->readAll().contains("\"status\":\"ok\""));
        reply->deleteLater();
    }

    // The fault switch, as a person uses it with curl: a hang takes requests in and answers them
    // when it wakes, those whose client gave up meanwhile included; refusing ends by listening on
    // the same port again; refused tokens are answered 401 while new ones are taken; every request
    // can be answered with one status, or with a body that is not JSON.
    void theFaultSwitch()
    {
        // Declared before the backend so that it exists for the backend's whole life.
        VirtualClock clock;
        FakeBackend backend;
        QVERIFY(backend.listen());
        QNetworkAccessManager nam;
        // Sends a request without a body and returns at once, which lets a test have several under
        // way. The Authorization header is set only when a token is given.
        const auto send = [&](const QByteArray& method, const QString& path, const QString& token = {}) {
            QNetworkRequest request(QUrl(backend.server().url(path)));
            request.setTransferTimeout(5000);
            if (!token.isEmpty())
                request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
            return nam.sendCustomRequest(request, method);
        };
        // Waits for the reply and schedules its deletion, so a reply passed in here must not be
        // used afterwards. A reply that never finishes gives -1, which matches no HTTP status and
        // fails the comparison.
        const auto status = [&](QNetworkReply* reply) {
            if (!WidgetTest::waitFor([reply] { return reply->isFinished(); }))
                return -1;
            reply->deleteLater();
            return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };

        QCOMPARE(status(send("POST", "/dev/faults/hang?seconds=30")), 200);
        QNetworkReply* abandoned = send("GET", "/health");
        QNetworkReply* waiting = send("GET", "/health");
        // Both requests must have reached the server before one is aborted; otherwise the
        // abandoned one might never be taken in.
        QVERIFY(WidgetTest::waitFor([&] { return backend.server().heldRequestCount() == 2; }));
        QVERIFY(!waiting->isFinished());
        abandoned->abort();
        abandoned->deleteLater();
        // Held requests are not in this count yet. Once the hang ends both are added, the aborted
        // one too, hence before + 2.
        const int before = backend.server().requestCount();
        // The clock counts in milliseconds, so this is exactly the 30 seconds asked for.
        clock.advance(30'000);
        QCOMPARE(status(waiting), 200);
        QCOMPARE(backend.server().requestCount(), before + 2);

        QCOMPARE(status(send("POST", "/dev/faults/refuse?seconds=10")), 200);
        // No time passes, but work due right now gets its turn, so the fault is in force before
        // the next request goes out.
        clock.advance(0);
        QNetworkReply* refused = send("GET", "/health");
        QVERIFY(WidgetTest::waitFor([refused] { return refused->isFinished(); }));
        // The connection itself fails, so there is no HTTP status to compare and the network error
        // is checked instead.
        QCOMPARE(refused->error(), QNetworkReply::ConnectionRefusedError);
        refused->deleteLater();
        clock.advance(10'000);
        QCOMPARE(status(send("GET", "/health")), 200);

        CognitoArea& pool = backend.area<CognitoArea>();
        const QString token = pool.signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        QCOMPARE(status(send("GET", "/dm/channels", token)), 200);
        QCOMPARE(status(send("POST", "/dev/faults/unauthorized?token=" + token)), 200);
        QCOMPARE(status(send("GET", "/dm/channels", token)), 401);
        // The same user signs in again and must get a token that differs from the refused one, as
        // the refusal applies to a token and not to the user.
        QCOMPARE(
            status(send("GET", "/dm/channels", pool.signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail)))), 200);

        // Every request, the user pool's among them, answered with one status, then with a body
        // that is not JSON; each ends by itself.
        QCOMPARE(status(send("POST", "/dev/faults/status?code=503&seconds=10")), 200);
        clock.advance(0);
        QCOMPARE(status(send("POST", "/cognito-idp")), 503);
        QCOMPARE(status(send("GET", "/health")), 503);
        clock.advance(10'000);
        QCOMPARE(status(send("GET", "/health")), 200);
        QCOMPARE(status(send("POST", "/dev/faults/garbage?seconds=10")), 200);
        clock.advance(0);
        // The reply is handled by hand because its body is needed as well as its status.
        QNetworkReply* garbage = send("GET", "/health");
        QVERIFY(WidgetTest::waitFor([garbage] { return garbage->isFinished(); }));
        // The status is still 200, so a client can notice this fault only by failing to parse the
        // body.
        QCOMPARE(garbage->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(!WireJson::tryParse(garbage->readAll()));
        garbage->deleteLater();
        clock.advance(10'000);
        QCOMPARE(status(send("GET", "/health")), 200);
    }

    void speaksWithTheSampleAndPlausibleTimings()
    {
        FakeBackend backend;
        QVERIFY(backend.listen());
        QNetworkAccessManager nam;
        const auto post = [&](const QByteArray& body) {
            const QString path = QStringLiteral("/v1/text-to-speech/cgSgspJ2msm6clMCkdW9/with-timestamps");
            QNetworkRequest request(QUrl(backend.server().url(path)));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            request.setTransferTimeout(5000);
            QNetworkReply* reply = nam.post(request, body);
            // The test object takes the reply over from the network manager and frees it in the
            // end, so callers can read it without deleting it.
            reply->setParent(this);
            WidgetTest::waitFor([reply] { return reply->isFinished(); });
            return reply;
        };

        const QString text = QStringLiteral("Hi there. How are you?");
        QNetworkReply* reply = post(WireJson::dumpUtf8(Json {{"text", text}, {"model_id", "eleven_turbo_v2_5"}}));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const Json answer = WireJson::parse(reply->readAll());
        const std::string encoded = answer["audio_base64"].get<std::string>();
        const QByteArray audio = QByteArray::fromBase64(QByteArray::fromStdString(encoded));
        QCOMPARE(audio, TextToSpeechArea::sampleMp3());
        QVERIFY(audio.size() > 10'000 && audio.size() < 50'000);
        const Json& alignment = answer["normalized_alignment"];
        // One entry for each character, spaces and punctuation included: "Hi there." has 9, the
        // space 1 and "How are you?" 12, which makes 22.
        QCOMPARE(alignment["characters"].size(), std::size_t(text.size()));
        QCOMPARE(alignment["character_start_times_seconds"].size(), std::size_t(text.size()));
        // Starting below zero allows the first character to begin at 0.0 and still pass the strict
        // comparison.
        double last = -1;
        for (std::size_t i = 0; i < alignment["characters"].size(); ++i) {
            const double start = alignment["character_start_times_seconds"][i].get<double>();
            const double end = alignment["character_end_times_seconds"][i].get<double>();
            // Starts must strictly rise and no character may have zero length. Gaps or overlaps
            // between neighbours are not checked.
            QVERIFY(start > last && end > start);
            last = start;
        }
        // After the loop, last is the start of the final character. With 21 steps before it, the
        // range allows roughly 48 to 143 milliseconds a character.
        QVERIFY(last > 1.0 && last < 3.0); // a calm pace for 22 characters
        QCOMPARE(backend.area<TextToSpeechArea>().synthesisCount(), 1);

        // Text of only spaces is refused with 400, and the synthesis count stays at 1 because a
        // refused request is not counted.
        QNetworkReply* empty = post(WireJson::dumpUtf8(Json {{"text", "  "}}));
        QCOMPARE(empty->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
        QCOMPARE(backend.area<TextToSpeechArea>().synthesisCount(), 1);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestFakeBackend)
#include "tst_fake_backend.moc"
