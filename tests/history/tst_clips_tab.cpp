/*
 * Tests how the clips tab loads, polls, pauses, fails and takes consent, mostly through its
 * controller without any widget. A test sets the server's answer for the clips, starts the bench
 * and then moves a virtual clock, so that minutes of polling pass at once. Whether a poll really
 * loaded is read from the number of requests the server received. The answer has to be in place
 * before the start, since the first load already reads it.
 */
#include "app/features/history/clips_tab.h"
#include "app/features/history/clips_tab_controller.h"
#include "app/features/results/results_button.h"
#include "tests/history/history_fixture.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QSignalSpy>
#include <QTest>

using namespace HistoryFixture;
using State = ClipsTabController::State;

namespace {

// Answers are registered under this pattern, but loads() counts requests by the filled-in path, so
// the bench's room has to keep the id room-1.
const QString kClipsPath = QStringLiteral("/video/clips/room/{roomId}");

// A clips tab's controller for a call of the given length, against the local server.
struct ClipsBench {
    // Declared before the controller so that the server and the clock exist when the controller is
    // built and outlive it when the bench is destroyed.
    ResultsFixture r;
    ClipsTabController controller;

    // The default of 600 s is well above the 60 s from which a call without clips is still waited
    // for; no value gives a call without an end.
    explicit ClipsBench(std::optional<qint64> callSeconds = 600)
        : controller(room(QStringLiteral("room-1"), 0, callSeconds, { person("me"), person("partner-ann") }),
            QStringLiteral("partner-ann"))
    {
    }
    // Includes the first load, so the count is 1 after start().
    int loads() const { return int(r.f.server.requestsTo(QStringLiteral("/video/clips/room/room-1"), "GET").size()); }
    // Starts and waits for the first answer.
    void start()
    {
        // Waits for the user id as well as the clips, because showsConsent() depends on who is
        // signed in. A failed QVERIFY leaves only this helper, and the calling test runs on.
        controller.start();
        QVERIFY(
            WidgetTest::waitFor([&] { return controller.state() != State::loading && controller.currentUserId(); }));
    }
    void advance(qint64 seconds) { r.f.clock.advance(seconds * 1000); }
    // Fires the pending poll and reads its answer; true when it loaded again and polling goes on.
    bool firePoll()
    {
        // The count is taken before the clock moves, and the delay is that of the poll now
        // pending: with pollCount() at 0 the clock runs 10 s. A firing that ends polling sends no
        // request, so the comparison below fails and the result is false.
        const int before = loads();
        if (!ServerTime::run(r.f.clock, ClipsTabController::pollDelaySeconds(controller.pollCount()) * 1000))
            return false;
        return loads() == before + 1 && controller.isPollPending();
    }
};

} // namespace

// Qt Test runs each private slot; one whose name ends in _data fills the table for its namesake,
// which then runs once per row. Every run builds its own fixture, so nothing carries over between
// rows.
class TestClipsTab : public QObject {
    Q_OBJECT

private slots:
    // The tab's state follows the clips and the call's length; only unfinished work is polled.
    void resolvesState_data()
    {
        QTest::addColumn<qint64>("callSeconds"); // -1: the call has no end
        QTest::addColumn<QList<Json>>("clips");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("polling");
        const QList<Json> none;
        QTest::newRow("no end, no clips") << qint64(-1) << none << int(State::none) << false;
        // This row and the next fix the limit: 59 s is too short to expect clips, 60 s is already
        // enough.
        QTest::newRow("59 s, no clips") << qint64(59) << none << int(State::none) << false;
        QTest::newRow("60 s, no clips") << qint64(60) << none << int(State::generating) << true;
        // A failed clip counts as finished, so there is nothing to show and nothing to wait for,
        // even after a long call.
        QTest::newRow("all failed") << qint64(600) << QList<Json> { clipJson("a", "failed"), clipJson("b", "failed") }
                                    << int(State::none) << false;
        QTest::newRow("completed and failed")
            << qint64(600) << QList<Json> { clipJson("a", "completed"), clipJson("b", "failed") } << int(State::ready)
            << false;
        // An empty render state counts as unfinished work, and one such clip outweighs a completed
        // one.
        QTest::newRow("empty render state")
            << qint64(600) << QList<Json> { clipJson("a", "completed"), clipJson("b", "") } << int(State::rendering)
            << true;
    }
    void resolvesState()
    {
        QFETCH(qint64, callSeconds);
        QFETCH(QList<Json>, clips);
        // Turns the table's -1 back into an absent length, which leaves the room without an end
        // time.
        ClipsBench b(callSeconds < 0 ? std::nullopt : std::optional(callSeconds));
        b.r.f.server.on("GET", kClipsPath, FakeResponse::rawJson(clipsJson(clips)));
        b.start();
        QTEST(int(b.controller.state()), "state");
        QTEST(b.controller.isPollPending(), "polling");
        const auto loaded = b.r.f.events.take(QStringLiteral("session_detail_clips_loaded"));
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(
            loaded.first().properties.value("state").toString(), ClipsTabController::stateName(b.controller.state()));
        // The count covers failed clips too: the row with two failed ones reports state none and a
        // count of 2.
        QCOMPARE(loaded.first().properties.value("clip_count").toInt(), int(clips.size()));
    }

    // Polls come 10, 15, 20, 25, 30, 30 ... s apart, each after the previous answer.
    void pollDelays()
    {
        ClipsBench b;
        b.r.f.server.on("GET", kClipsPath, FakeResponse::rawJson(clipsJson({ clipJson("a", "rendering") })));
        b.start();
        for (const qint64 delay : { 10, 15, 20, 25, 30, 30 }) {
            const int before = b.loads();
            // Stops one second short to show that nothing is sent early: for the first delay 9 s
            // pass without a request, and the tenth brings it.
            b.advance(delay - 1);
            QCOMPARE(b.loads(), before);
            b.advance(1);
            // Waiting for the request alone is not enough. The next delay starts only once the
            // answer is read, so moving the clock sooner would upset the next round's timing.
            QVERIFY(WidgetTest::waitFor([&] { return b.loads() == before + 1 && b.controller.isPollPending(); }));
        }
    }

    // Polling stops more than 300 s after it began, or at the 31st firing should the clock be set
    // back meanwhile; a tab without clips then shows none, one with clips keeps rendering.
    void stopRules_data()
    {
        QTest::addColumn<bool>("budgetByCount");
        QTest::addColumn<bool>("withClips");
        QTest::newRow("300 s, no clips") << false << false;
        QTest::newRow("300 s, clips rendering") << false << true;
        QTest::newRow("31 firings, no clips") << true << false;
    }
    void stopRules()
    {
        QFETCH(bool, budgetByCount);
        QFETCH(bool, withClips);
        ClipsBench b;
        const QList<Json> clips = withClips ? QList<Json> { clipJson("a", "rendering") } : QList<Json> {};
        b.r.f.server.on("GET", kClipsPath, FakeResponse::rawJson(clipsJson(clips)));
        b.start();
        const QDateTime began = b.r.f.clock.now();
        int firings = 0;
        bool goesOn = true;
        // The limit of 40 lies above both expected results and only keeps the loop from running
        // forever should polling not stop.
        while (goesOn && firings < 40) {
            // Going back before each firing keeps the elapsed time at 30 s or less, so the 300 s
            // rule cannot apply and only the count can end polling.
            if (budgetByCount)
                b.r.f.clock.setNow(began);
            goesOn = b.firePoll();
            ++firings;
        }
        QCOMPARE(b.controller.isPollPending(), false);
        // Every firing but the last loaded: 10 + 15 + 20 + 25 + 30 × 7 = 280 s, so the 12th, at
        // 310 s, stops; with the clock set back, the 31st does.
        QCOMPARE(firings, budgetByCount ? 31 : 12);
        // The two numbers agree because the first load makes up for the last firing, which loads
        // nothing: 1 + 11 = 12 by time, 1 + 30 = 31 by count.
        QCOMPARE(b.loads(), firings);
        QCOMPARE(b.controller.state(), withClips ? State::rendering : State::none);
    }

    // A pause cancels the pending poll; a resume reloads with the budget kept, so after a pause
    // longer than 300 s the next firing ends polling.
    void pauseAndResume()
    {
        ClipsBench b;
        b.r.f.server.on("GET", kClipsPath, FakeResponse::rawJson(clipsJson({ clipJson("a", "rendering") })));
        b.start();
        b.controller.didChangeAppLifecycleState(AppLifecycleState::inactive);
        QVERIFY(!b.controller.isPollPending());
        // Longer than the whole 300 s budget, and no request may go out while the tab is paused.
        b.advance(400);
        QCOMPARE(b.loads(), 1);
        b.controller.didChangeAppLifecycleState(AppLifecycleState::resumed);
        QVERIFY(WidgetTest::waitFor([&] { return b.loads() == 2 && b.controller.isPollPending(); }));
        // The reload on resume is not a poll, so the count stays at 0 and the next delay is again
        // 10 s.
        QCOMPARE(b.controller.pollCount(), 0);
        // The poll now fires 410 s after the start, over the budget, and ends polling without a
        // third load. The state stays rendering because there is a clip.
        b.advance(10);
        QVERIFY(WidgetTest::waitFor([&] { return !b.controller.isPollPending(); }));
        QCOMPARE(b.loads(), 2);
        QCOMPARE(b.controller.state(), State::rendering);
        // A tab that is done is not reloaded on resume.
        b.controller.didChangeAppLifecycleState(AppLifecycleState::paused);
        // Polling has ended but the clip is still unfinished, so the next resume loads once more
        // and finds it completed.
        b.r.f.server.on("GET", kClipsPath, FakeResponse::rawJson(clipsJson({ clipJson("a", "completed") })));
        b.controller.didChangeAppLifecycleState(AppLifecycleState::resumed);
        QVERIFY(WidgetTest::waitFor([&] { return b.controller.state() == State::ready; }));
        b.controller.didChangeAppLifecycleState(AppLifecycleState::resumed);
        // Gives a request sent by mistake time to reach the server; checked at once, the count
        // could pass too early. The three loads are the start and the first two resumes.
        QVERIFY(ServerTime::settle());
        QCOMPARE(b.loads(), 3);
    }

    // A failed load shows the backend's text and ends polling; Retry starts a fresh budget.
    void errorAndRetry()
    {
        ClipsBench b;
        // The answers are used up in order: the first for the start, the 503 for the first poll,
        // the last for the retry.
        b.r.f.server.onSequence("GET", kClipsPath,
            { FakeResponse::json({ { "clips", Json::array({ clipJson("a", "rendering") }) } }),
                FakeResponse::json({ { "error", "Clips are resting" } }, 503),
                FakeResponse::json({ { "clips", Json::array({ clipJson("a", "rendering") }) } }) });
        b.start();
        b.advance(10);
        QVERIFY(WidgetTest::waitFor([&] { return b.controller.state() == State::error; }));
        QCOMPARE(b.controller.errorMessage(), QStringLiteral("Clips are resting"));
        QVERIFY(!b.controller.isPollPending());
        const auto errors = b.r.f.events.take(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().properties.value("context").toString(), QStringLiteral("session_detail_clips_tab"));
        // The poll that failed has been counted, which makes the 0 after retry() proof that the
        // budget was reset.
        QCOMPARE(b.controller.pollCount(), 1);
        b.controller.retry();
        QVERIFY(WidgetTest::waitFor([&] { return b.controller.state() == State::rendering; }));
        QCOMPARE(b.controller.pollCount(), 0);
        QVERIFY(b.controller.isPollPending());
    }

    // The error state's Retry, drawn with a refresh icon, loads the clips again.
    void retryButtonLoadsAgain()
    {
        ResultsFixture r;
        // The answers are set before the tab is built, because the tab starts loading without a
        // call from the test.
        r.f.server.onSequence("GET", kClipsPath,
            { FakeResponse::json({ { "error", "Clips are resting" } }, 503),
                FakeResponse::rawJson(clipsJson({ clipJson("a", "completed") })) });
        ClipsTab tab(room(QStringLiteral("room-1"), 0, 600, { person("me"), person("partner-ann") }),
            QStringLiteral("partner-ann"));
        QVERIFY(WidgetTest::waitFor([&] { return tab.controller()->state() == State::error; }));
        // Removes widgets already marked for deletion, so that the search below cannot pick up a
        // button of an earlier state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResultsButton* retry = nullptr;
        for (ResultsButton* button : tab.findChildren<ResultsButton*>()) {
            if (button->text() == QLatin1String("Retry"))
                retry = button;
        }
        QVERIFY(retry);
        QVERIFY(retry->icon() == MaterialIcon::refresh);
        retry->click();
        QVERIFY(WidgetTest::waitFor([&] { return tab.controller()->state() == State::ready; }));
    }

    // Approve and Decline send one answer per tap, a second tap while the first is on its way
    // included; the clip is updated on success and kept on failure.
    void consent_data()
    {
        QTest::addColumn<bool>("approved");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("consent");
        QTest::addColumn<QString>("snack");
        QTest::newRow("approve") << true << 200 << "approved"
                                 << "Clip approved!";
        QTest::newRow("decline") << false << 200 << "declined"
                                 << "Clip declined";
        // A refusal leaves the clip awaiting consent, and the message carries the backend's own
        // text after "Failed: ".
        QTest::newRow("refused") << true << 403 << "consent_pending"
                                 << "Failed: Only the people in the clip can decide";
    }
    void consent()
    {
        QFETCH(bool, approved);
        QFETCH(int, status);
        QFETCH(QString, snack);
        ClipsBench b;
        // The clip's partner has to be the signed-in user, or no consent would be asked for.
        b.r.f.server.on("GET", kClipsPath,
            FakeResponse::rawJson(clipsJson({ clipJson("a", "completed", "consent_pending", "me") })));
        b.r.f.server.on("POST", "/video/clips/{clipId}/consent",
            status == 200 ? FakeResponse::json({ { "success", true } })
                          : FakeResponse::json({ { "error", "Only the people in the clip can decide" } }, status));
        b.start();
        // A copy, so both calls below pass the clip as it was before any answer.
        const ClipItem clip = b.controller.clips().first();
        QVERIFY(b.controller.showsConsent(clip));
        QSignalSpy snacks(&b.controller, &ClipsTabController::snackBar);
        b.controller.handleConsent(clip, approved);
        // Called before the event loop runs again, so the first answer cannot have arrived yet.
        b.controller.handleConsent(clip, approved);
        // Two messages mean both answers have been handled, so the consent and the counts checked
        // below are final.
        QVERIFY(WidgetTest::waitFor([&] { return snacks.size() == 2; }));
        QCOMPARE(snacks.first().first().toString(), snack);
        QCOMPARE(snacks.last().first().toString(), snack);
        QTEST(b.controller.clips().first().consentStatus, "consent");
        const auto sent = b.r.f.server.requestsTo(QStringLiteral("/video/clips/a/consent"), "POST");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.first().json().at("approved").get<bool>(), approved);
        // The event is logged per answer given, not per success: the refused row expects two as
        // well.
        QCOMPARE(b.r.f.events.take(QStringLiteral("session_detail_clip_consent")).size(), 2);
    }

    // Consent is the partner's to give; Share needs a finished, approved clip; a finished clip
    // with an address (even an empty one) plays.
    void cardConditions_data()
    {
        QTest::addColumn<QString>("render");
        QTest::addColumn<QString>("consent");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("video"); // "-": absent
        QTest::addColumn<bool>("showsConsent");
        QTest::addColumn<bool>("showsShare");
        QTest::addColumn<bool>("playable");
        QTest::newRow("partner asked") << "completed"
                                       << "consent_pending"
                                       << "me"
                                       << "https://cdn.talvio.app/a.mp4" << true << false << true;
        // The other person is the partner here, so no consent is asked of the user, and a
        // completed clip without an address does not play.
        QTest::newRow("creator waits") << "completed"
                                       << "consent_pending"
                                       << "partner-ann"
                                       << "-" << false << false << false;
        QTest::newRow("approved") << "completed"
                                  << "approved"
                                  << "me"
                                  << "" << false << true << true;
        // An unfinished clip can be neither shared nor played, even when it is approved and has an
        // address.
        QTest::newRow("approved, rendering") << "rendering"
                                             << "approved"
                                             << "me"
                                             << "https://cdn.talvio.app/a.mp4" << false << false << false;
        // Declining rules out sharing but not playing.
        QTest::newRow("declined") << "completed"
                                  << "declined"
                                  << "me"
                                  << "https://cdn.talvio.app/a.mp4" << false << false << true;
    }
    void cardConditions()
    {
        QFETCH(QString, render);
        QFETCH(QString, consent);
        QFETCH(QString, partner);
        QFETCH(QString, video);
        ClipsBench b;
        // A "-" in the table leaves video_url out of the answer, while an empty string is sent as
        // it is.
        b.r.f.server.on("GET", kClipsPath,
            FakeResponse::rawJson(clipsJson({ clipJson("a", render, consent, partner,
                                      video == "-" ? std::nullopt : std::optional(video)) }),
                200));
        b.start();
        const ClipItem clip = b.controller.clips().first();
        // Consent depends on the signed-in user and so is asked of this controller; the other two
        // are static and take only the clip.
        QTEST(b.controller.showsConsent(clip), "showsConsent");
        QTEST(ClipsTabController::showsShare(clip), "showsShare");
        QTEST(ClipsTabController::isPlayable(clip), "playable");
    }
};

TALVIO_TEST_MAIN(TestClipsTab)
#include "tst_clips_tab.moc"
