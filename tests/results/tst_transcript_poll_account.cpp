#include "app/features/results/transcript_watch.h"
#include "app/services/api/video_session_service.h"
#include "tests/results/results_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestTranscriptPollAccount : public QObject {
    Q_OBJECT

private slots:
    // A transcript poll asks for the user it started for. After a sign-out and a sign-in of
    // another account (its screen still shown or closed), it ends before asking for the room with
    // that account's token; a renewed token of the same user goes on asking.
    void pollKeepsTheUserItStartedFor_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("screenShown");
        for (const bool shown : { true, false }) {
            const char* screen = shown ? "screen shown" : "screen closed";
            QTest::addRow("another account, %s", screen) << "another account" << shown;
            QTest::addRow("same user renewed, %s", screen) << "same user renewed" << shown;
        }
    }
    void pollKeepsTheUserItStartedFor()
    {
        QFETCH(QString, next);
        QFETCH(bool, screenShown);
        ResultsFixture r;
        const QString room = QStringLiteral("/video/transcript/room-1");
        r.f.server.on("GET", "/video/transcript/{roomId}", FakeResponse::rawJson(R"({"status":"transcribing"})"));
        auto watch = std::make_unique<TranscriptWatch>();
        QSignalSpy finished(watch.get(), &TranscriptWatch::finished);
        watch->start(QStringLiteral("room-1"), 120);
        // The first answer is in; the poll waits for its next round on the clock.
        QVERIFY(QTest::qWaitFor([&] { return watch->transcriptData().has_value(); }));
        QVERIFY(QTest::qWaitFor([&] { return !ServerTime::answerOnItsWay(); }));
        if (!screenShown)
            watch.reset();

        const QString subject = next == "another account" ? QStringLiteral("u-2") : QStringLiteral("u-1");
        const QString payload = QStringLiteral(R"({"sub":"%1","exp":%2,"n":2})")
                                    .arg(subject, QString::number(r.f.clock.nowMs() / 1000 + 24 * 3600));
        const QString other = FakeAuthClient::idTokenWithPayload(payload.toUtf8());
        if (next == "another account")
            TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
        r.f.auth->signIn(other);
        TaskTest::waitForTask(UserSession::instance().saveToken(other));
        LogCapture logs;

        r.f.clock.advance(VideoSessionService::kFirstWaitSeconds * 1000);
        const auto stopped = [&] {
            return !logs.linesStartingWith(QStringLiteral("VideoSessionService: Another account is signed in"))
                        .isEmpty();
        };
        // The next round either asks (with some token) or ends the poll.
        QVERIFY(QTest::qWaitFor([&] { return r.f.server.requestsTo(room).size() == 2 || stopped(); }));
        QVERIFY(QTest::qWaitFor([&] { return !ServerTime::answerOnItsWay(); }));

        for (const RecordedRequest& request : r.f.server.requestsTo(room)) {
            if (next == "another account")
                QVERIFY(request.header("Authorization") != "Bearer " + other.toUtf8());
        }
        if (next == "another account") {
            QCOMPARE(r.f.server.requestsTo(room).size(), 1);
            QVERIFY(stopped());
            if (screenShown)
                QTRY_COMPARE(finished.size(), 1);
        } else {
            QCOMPARE(r.f.server.requestsTo(room).size(), 2);
            QCOMPARE(r.f.server.requestsTo(room).last().header("Authorization"), "Bearer " + other.toUtf8());
            QVERIFY(!stopped());
        }
        if (screenShown && watch)
            QVERIFY(!watch->error());
    }

    // A first round that finds no one signed in names no account: the user who signs in next is
    // asked for, not taken for another account.
    void aFirstRoundWithoutATokenDoesNotStopTheUser()
    {
        ResultsFixture r(false);
        const QString room = QStringLiteral("/video/transcript/room-1");
        r.f.server.on("GET", "/video/transcript/{roomId}", FakeResponse::rawJson(R"({"status":"transcribing"})"));
        LogCapture logs;
        const auto polling = TaskTest::start(VideoSessionService::pollForTranscript(QStringLiteral("room-1"), {}));
        QVERIFY(QTest::qWaitFor([&] {
            return !logs.linesStartingWith(QStringLiteral("VideoSessionService: No auth token available")).isEmpty();
        }));

        r.f.auth->signIn(r.token);
        TaskTest::waitForTask(UserSession::instance().saveToken(r.token));
        r.f.clock.advance(VideoSessionService::kFirstWaitSeconds * 1000);
        QVERIFY(QTest::qWaitFor([&] { return r.f.server.requestsTo(room).size() == 1 || polling.done(); }));
        QVERIFY(QTest::qWaitFor([&] { return !ServerTime::answerOnItsWay(); }));

        QVERIFY(!polling.done());
        QCOMPARE(r.f.server.requestsTo(room).size(), 1);
        QCOMPARE(r.f.server.requestsTo(room).first().header("Authorization"), "Bearer " + r.token.toUtf8());
        QVERIFY(logs.linesStartingWith(QStringLiteral("VideoSessionService: Another account is signed in")).isEmpty());
    }
};

TALVIO_TEST_GUILESS_MAIN(TestTranscriptPollAccount)
#include "tst_transcript_poll_account.moc"
