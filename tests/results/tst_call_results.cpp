/*
 * Checks what the page after a video call shows and sends: its texts, the friend request, the
 * transcript poll and the event tracking. The text rules are plain functions fed from data tables,
 * while the controller and watch tests talk to a fake HTTP server inside a ResultsFixture and,
 * where time matters, to a clock the test moves. Such a test sets its answers first, then starts
 * the controller or watch, waits for a state or a request, and at last compares recorded requests,
 * events or signals. Recorded events are drained with take() between steps, so a later check sees
 * just what the last step caused.
 */
#include "app/features/results/call_results_text.h"
#include "app/features/results/transcript_watch.h"
#include "app/features/results/video_call_results_controller.h"
#include "app/features/results/video_session_result.h"
#include "app/models/video_transcript_data.h"
#include "tests/results/results_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"

#include <QSignalSpy>
#include <QTest>
#include <QTime>

// QTest keeps table cells as meta-type values, so the enum must be declared here, at global scope
// and before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(SessionEndReason)

namespace {

// Body of the successful answer to a send in friendRequestFailsThenRetries; its to_user_id is the
// same p-1 that the calls there have as partner.
const QByteArray kFriendRequest
    = R"({"request_id":"fr-1","from_user_id":"me","from_user_name":"Me","to_user_id":"p-1",)"
      R"("to_user_name":"Maya","status":"pending","created_at":"2026-01-15T10:00:00.000Z",)"
      R"("expires_at":"2026-01-18T10:00:00.000Z"})";

// Goes through the model's own fromJson, so the context rows start from JSON as the server would
// send it, not from hand-filled fields.
VideoTranscriptData transcriptOf(const QByteArray& json)
{
    return VideoTranscriptData::fromJson(Json::parse(json.toStdString()));
}

// Marks a body as one answer of the transcript poll; the JSON goes out as written, which lets a
// row leave fields such as progress_percent out.
FakeResponse transcriptAnswer(const QByteArray& json)
{
    return FakeResponse::rawJson(json);
}

} // namespace

// QTest runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name, which then runs once per row.
class TestCallResults : public QObject {
    Q_OBJECT

private slots:
    // What the screen says about a call, by its length, ending and partner.
    void headlineAndPartnerRules_data()
    {
        // Cells are matched to columns by position and type, so a new column needs a cell at the
        // same place in each row. Lengths carry the LL suffix because a plain int would not match
        // qint64.
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<SessionEndReason>("reason");
        QTest::addColumn<QString>("name"); // "-": absent
        QTest::addColumn<bool>("withPartner");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<bool>("partnerSection");
        QTest::addColumn<QString>("status");

        using R = SessionEndReason;
        // One millisecond short of 30 s: the length is cut to 29s, not rounded, and the partner
        // section stays hidden.
        QTest::newRow("29 s") << 29'999LL << R::completed << "Maya" << true << "Quick hello with Maya!"
                              << "29s"
                              << "under_30s" << false << "Completed";
        // Exactly 30 s belongs to the next bucket and brings the partner section, while the
        // headline keeps its wording until 60 s.
        QTest::newRow("30 s") << 30'000LL << R::completed << "Maya" << true << "Quick hello with Maya!"
                              << "30s"
                              << "30s_1m" << true << "Completed";
        // 59'900 ms gives 59s, again cut down. Leaving early changes the status label but not the
        // headline.
        QTest::newRow("59.9 s") << 59'900LL << R::leftEarly << "Maya" << true << "Quick hello with Maya!"
                                << "59s"
                                << "30s_1m" << true << "Ended Early";
        // At 60 s headline and bucket move on together, and the seconds are written even when they
        // are zero.
        QTest::newRow("60 s") << 60'000LL << R::extended << "Maya" << true << "Nice intro with Maya!"
                              << "1m 0s"
                              << "1m_5m" << true << "Extended";
        QTest::newRow("300 s") << 300'000LL << R::completed << "Maya" << true << "Great conversation with Maya!"
                               << "5m 0s"
                               << "5m_15m" << true << "Completed";
        QTest::newRow("900 s") << 900'000LL << R::completed << "Maya" << true << "You really hit it off with Maya!"
                               << "15m 0s"
                               << "15m_plus" << true << "Completed";
        // 3'612'000 ms is 3612 s, or 1 h, 0 min and 12 s; the zero minutes stay in the text. With
        // an empty name the headline drops its "with" part.
        QTest::newRow("an hour") << 3'612'000LL << R::completed << "" << true << "You really hit it off!"
                                 << "1h 0m 12s"
                                 << "15m_plus" << true << "Completed";
        // A lost connection takes the place of the length-based headline, yet the partner section
        // stays, since 125 s is past the 30 s mark.
        QTest::newRow("lost connection") << 125'000LL << R::disconnected << "Maya" << true
                                         << "Connection lost with Maya"
                                         << "2m 5s"
                                         << "1m_5m" << true << "Lost Connection";
        // Same length as the row above, but an error hides the partner section as well.
        QTest::newRow("error") << 125'000LL << R::error << "Maya" << true << "Something went wrong with Maya"
                               << "2m 5s"
                               << "1m_5m" << false << "Something Went Wrong";
        // After a ban the headline leaves the partner's name out although it is known, and ten
        // minutes of talk do not bring the section back.
        QTest::newRow("safety ban") << 600'000LL << R::safetyBan << "Maya" << true << "Session ended"
                                    << "10m 0s"
                                    << "5m_15m" << false << "Ended";
        QTest::newRow("empty name") << 45'000LL << R::completed << "" << true << "Quick hello!"
                                    << "45s"
                                    << "30s_1m" << true << "Completed";
        // An absent name must read like an empty one: no dangling "with" after the headline.
        QTest::newRow("no name") << 45'000LL << R::disconnected << "-" << true << "Connection lost"
                                 << "45s"
                                 << "30s_1m" << true << "Lost Connection";
        // The name alone is enough for the headline, but without an id the section is hidden
        // however long the call was.
        QTest::newRow("no partner id") << 600'000LL << R::completed << "Maya" << false
                                       << "Great conversation with Maya!"
                                       << "10m 0s"
                                       << "5m_15m" << false << "Completed";
    }
    void headlineAndPartnerRules()
    {
        QFETCH(qint64, ms);
        QFETCH(SessionEndReason, reason);
        QFETCH(QString, name);
        QFETCH(bool, withPartner);
        // "-" becomes an absent name while "" stays a present but empty one, so both forms of a
        // missing name reach the text functions.
        const VideoSessionResult result
            = callOf(ms, reason, withPartner ? std::optional<QString>(QStringLiteral("p-1")) : std::nullopt,
                name == QLatin1String("-") ? std::nullopt : std::optional<QString>(name));
        // QTEST compares with the cell of that column in the current row, which is why these
        // columns are not fetched above.
        QTEST(CallResultsText::headline(result), "headline");
        QTEST(result.durationFormatted(), "duration");
        QTEST(result.durationBucket(), "bucket");
        QTEST(result.showsPartnerSection(), "partnerSection");
        QTEST(CallResultsText::statusLabel(reason), "status");
        // These two expectations follow from the name and need no column: Maya gives "M" and "Add
        // Maya as Friend", a missing or empty name gives "?" and "Add them as Friend".
        const bool named = name != QLatin1String("-") && !name.isEmpty();
        QCOMPARE(CallResultsText::avatarInitial(result), named ? name.left(1).toUpper() : QStringLiteral("?"));
        QCOMPARE(CallResultsText::addFriendLabel(result),
            named ? "Add " + name + " as Friend" : QStringLiteral("Add them as Friend"));
    }

    // Without a partner id the partner is whoever in the room is not the user.
    void partnerFromParticipants_data()
    {
        QTest::addColumn<QStringList>("participants");
        QTest::addColumn<QString>("self"); // empty: not known
        QTest::addColumn<QString>("partner"); // empty: none
        QTest::newRow("two, user first") << QStringList { "me", "b" } << "me"
                                         << "b";
        QTest::newRow("two, user second") << QStringList { "a", "me" } << "me"
                                          << "a";
        QTest::newRow("one other") << QStringList { "a" } << "me"
                                   << "a";
        // The user is never their own partner: a room holding no one else yields no partner at
        // all.
        QTest::newRow("only the user") << QStringList { "me" } << "me"
                                       << "";
        QTest::newRow("none") << QStringList {} << "me"
                              << "";
        // With the user unknown nobody can be ruled out, and the second entry is expected rather
        // than the first.
        QTest::newRow("user unknown, two") << QStringList { "a", "b" } << ""
                                           << "b";
        QTest::newRow("user not among two") << QStringList { "a", "b" } << "me"
                                            << "b";
        // A known user who is not in the list is handled like an unknown one: the second of three
        // is taken, not the first that differs from the user.
        QTest::newRow("user not among three") << QStringList { "a", "b", "c" } << "me"
                                              << "b";
        // There is no second entry to take here, so the sole participant is the partner.
        QTest::newRow("user unknown, one") << QStringList { "a" } << ""
                                           << "a";
    }
    void partnerFromParticipants()
    {
        QFETCH(QStringList, participants);
        QFETCH(QString, self);
        QFETCH(QString, partner);
        // The call is built without a partner id, otherwise the participant list set below would
        // not be consulted.
        VideoSessionResult result = callOf(90'000, SessionEndReason::completed, std::nullopt);
        result.participants = participants;
        const auto found = result.partnerUserId(self.isEmpty() ? std::nullopt : std::optional<QString>(self));
        // No partner turns into an empty string here, which is how the table writes "none".
        QCOMPARE(found.value_or(QString()), partner);
        // A partner id on the call wins over the participants, checked on top of each row's list,
        // the empty one included.
        result.partnerId = QStringLiteral("given");
        QCOMPARE(result.partnerUserId(self), QStringLiteral("given"));
    }

    // The rows sit where a twelve-hour clock goes wrong: hour 0 is written as 12 AM, hour 12 as 12
    // PM, and 13 becomes 1. Hours have no leading zero, minutes do, as in 1:07 PM.
    void endTimeOnTwelveHourClock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight") << QTime(0, 5) << "12:05 AM";
        QTest::newRow("noon") << QTime(12, 0) << "12:00 PM";
        QTest::newRow("afternoon") << QTime(13, 7) << "1:07 PM";
        QTest::newRow("evening") << QTime(21, 5) << "9:05 PM";
        QTest::newRow("morning") << QTime(11, 59) << "11:59 AM";
    }
    void endTimeOnTwelveHourClock()
    {
        QFETCH(QTime, time);
        QTEST(CallResultsText::formatTime(time), "text");
    }

    // The opening message handed to the companion, byte for byte.
    void companionContext_data()
    {
        QTest::addColumn<QByteArray>("transcript"); // empty: none
        QTest::addColumn<QString>("text");
        // The 2m 5s comes from the 125'000 ms call built in companionContext(); change one and the
        // other must follow.
        const QString opening = QStringLiteral(
            "I just finished a video conversation that lasted 2m 5s and I'd like to reflect on it with you.\n\n");
        const QString closing = QStringLiteral("Can you help me process this conversation and share any insights?\n");
        // Full insights give three headed sections, each closed by a blank line, in this fixed
        // order between opening and closing.
        QTest::newRow("insights") << QByteArray(R"({"status":"completed","insights":)" + kInsightsJson + "}")
                                  << opening
                + "About who I talked to:\nA nurse from Leeds\n\nHow it went:\n"
                  "You laughed a lot\n\nSomething I noticed about myself:\nYou light up about travel\n\n"
                + closing;
        // An empty insight drops its whole section, heading included. The summary is passed over
        // because insights are there.
        QTest::newRow("insights, nothing noticed")
            << QByteArray(R"({"status":"completed","insights":{"who_you_met":{"description":"Sam"},)"
                          R"("how_it_went":{"story":"Short"},"self_discovery":{"insight":""}},)"
                          R"("transcript":{"summary":"Ignored"}})")
            << opening + "About who I talked to:\nSam\n\nHow it went:\nShort\n\n" + closing;
        // The summary is the fallback: it is used when the transcript came without insights.
        QTest::newRow("summary only") << QByteArray(
            R"({"status":"completed","transcript":{"summary":"We talked about hiking."}})")
                                      << opening + "Here's what we talked about:\nWe talked about hiking.\n\n"
                + closing;
        // A failed transcript has nothing to quote, so the message is the same as with no
        // transcript at all.
        QTest::newRow("nothing") << QByteArray(R"({"status":"failed"})") << opening + closing;
        QTest::newRow("no transcript") << QByteArray() << opening + closing;
    }
    void companionContext()
    {
        QFETCH(QByteArray, transcript);
        // The empty cell must become an absent transcript; it is not valid JSON and could not be
        // parsed.
        const auto data = transcript.isEmpty() ? std::nullopt : std::optional(transcriptOf(transcript));
        QTEST(CallResultsText::talvioContext(callOf(125'000), data), "text");
    }

    // The friend control: an existing request or friendship shows at once; a send goes out with
    // the screen as its source and can be retried after a failure.
    void friendControl_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("isFriend");
        // A pending request counts as sent and an accepted one as friendship, never both. Declined
        // and null leave both flags off, so the user may send.
        QTest::newRow("pending") << QByteArray(R"({"status":"pending"})") << true << false;
        QTest::newRow("accepted") << QByteArray(R"({"status":"accepted"})") << false << true;
        QTest::newRow("declined") << QByteArray(R"({"status":"declined"})") << false << false;
        QTest::newRow("none") << QByteArray(R"({"status":null})") << false << false;
    }
    void friendControl()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, sent);
        QFETCH(bool, isFriend);
        ResultsFixture r;
        // Answers are set before the controller starts, since start() sends its requests. A 20 s
        // call is below the 60 s limit for transcripts, so no transcript route is needed.
        r.f.server.on("GET", "/friend-request/status/{userId}", FakeResponse::rawJson(status));
        r.f.server.on("GET", "/video/clips/room/{roomId}", FakeResponse::json({ { "clips", Json::array() } }));
        VideoCallResultsController controller(callOf(20'000));
        controller.start();
        // The status is asked for although a 20 s call shows no partner section: the request
        // depends on the partner id, not on that section.
        QVERIFY(QTest::qWaitFor([&] { return r.f.server.requestsTo("/friend-request/status/p-1").size() == 1; }));
        // For the declined and null rows both flags may already be false before the answer
        // arrives, so this wait alone proves little; the same values are compared again once
        // things have settled.
        QVERIFY(QTest::qWaitFor(
            [&] { return controller.friendRequestSent() == sent && controller.isFriend() == isFriend; }));
        // The other answers of the page change nothing of it.
        QVERIFY(ServerTime::settle());
        QCOMPARE(controller.friendRequestSent(), sent);
        QCOMPARE(controller.isFriend(), isFriend);
        r.f.events.take();

        controller.sendFriendRequest();
        // A send is expected in two of the four rows. Where none is expected there is nothing to
        // wait for, so the test lets everything settle and then counts zero requests.
        const bool expectSend = !sent && !isFriend;
        if (expectSend)
            QVERIFY(QTest::qWaitFor([&] { return !r.f.server.requestsTo("/friend-request/send").isEmpty(); }));
        QVERIFY(ServerTime::settle());
        const auto sends = r.f.server.requestsTo("/friend-request/send");
        QCOMPARE(sends.size(), expectSend ? 1 : 0);
        // Rows without a send end here, because first() needs an entry.
        if (sends.isEmpty())
            return;
        // Compared as raw bytes, so key order and spacing count too.
        QCOMPARE(sends.first().body, QByteArray(R"({"to_user_id":"p-1","source":"results_screen"})"));
    }

    void friendRequestFailsThenRetries()
    {
        ResultsFixture r;
        r.f.server.on("GET", "/friend-request/status/{userId}", FakeResponse::json({ { "status", nullptr } }));
        r.f.server.on("GET", "/video/clips/room/{roomId}", FakeResponse::json({ { "clips", Json::array() } }));
        // Answers are handed out in order: the first send gets a 400, the second the stored
        // request.
        r.f.server.onSequence("POST", "/friend-request/send",
            { FakeResponse::json({ { "error", "Server busy" } }, 400), FakeResponse::rawJson(kFriendRequest) });
        VideoCallResultsController controller(callOf(45'000));
        controller.start();
        QVERIFY(ServerTime::settle());
        r.f.events.take();

        controller.sendFriendRequest();
        // The flag may be set within the call or a turn of the event loop later; either is
        // accepted, but the second tap below must fall while it is set.
        QVERIFY(controller.isSendingFriendRequest()
            || QTest::qWaitFor([&] { return controller.isSendingFriendRequest(); }));
        controller.sendFriendRequest(); // a tap while sending does nothing
        QVERIFY(QTest::qWaitFor([&] { return controller.friendRequestFailed(); }));
        // After a failure both flags are off, which is what lets the next tap send again.
        QVERIFY(!controller.friendRequestSent() && !controller.isSendingFriendRequest());
        auto events = r.f.events.take();
        // One tap event, not two: the tap made while sending is not tracked either.
        QCOMPARE(TrackedEvents::names(events), QStringList({ "friend_request_tapped", "friend_request_fail" }));
        QCOMPARE(events[0].properties,
            (QVariantMap { { "session_id", "room-1" }, { "partner_id", "p-1" }, { "duration_bucket", "30s_1m" },
                { "end_reason", "completed" } }));
        // The reported error is the text from the body of the 400 answer.
        QCOMPARE(events[1].properties.value("error"), QVariant("Server busy"));

        controller.sendFriendRequest();
        QVERIFY(QTest::qWaitFor([&] { return controller.friendRequestSent(); }));
        // A successful retry also takes back the failure mark of the first attempt.
        QVERIFY(!controller.friendRequestFailed());
        // One failed send plus one retry; a third request would mean the tap during sending had
        // got through.
        QCOMPARE(r.f.server.requestsTo("/friend-request/send").size(), 2);
        QCOMPARE(TrackedEvents::names(r.f.events.take()),
            QStringList({ "friend_request_tapped", "friend_request_success" }));
        controller.sendFriendRequest(); // sent is final
        QVERIFY(ServerTime::settle());
        QCOMPARE(r.f.server.requestsTo("/friend-request/send").size(), 2);
    }

    // The insights area follows the poll: the loading line changes with each status, the final
    // answer replaces it.
    void pollFollowsStatusToCompletion()
    {
        ResultsFixture r;
        // Two interim answers and a final one, each with its own status, so that every fetch
        // changes the line shown.
        r.f.server.onSequence("GET", "/video/transcript/{roomId}",
            { transcriptAnswer(R"({"status":"transcribing","progress_percent":40})"),
                transcriptAnswer(R"({"status":"analyzing","progress_percent":80})"),
                transcriptAnswer(R"({"status":"completed","insights":)" + kInsightsJson + "}") });
        TranscriptWatch watch;
        QStringList lines;
        QList<std::optional<qint64>> progress;
        // Lines are collected just while loading, so the final answer adds none and the list ends
        // with the last interim line.
        connect(&watch, &TranscriptWatch::changed, &watch, [&] {
            if (watch.isLoading()) {
                lines << CallResultsText::loadingLine(watch.status());
                progress << (watch.transcriptData() ? watch.transcriptData()->progress : std::nullopt);
            }
        });
        QSignalSpy finished(&watch, &TranscriptWatch::finished);
        watch.start(QStringLiteral("room-1"), 60);
        // The poll waits on the test clock, so its pauses cost no real time. On the schedule
        // listed in closedScreenGetsNothing the third fetch falls at 12'000 ms, well inside this
        // limit.
        QVERIFY(ServerTime::runUntil(
            r.f.clock, [&] { return finished.size() == 1; }, 60'000));
        // The first line stands for the time before any answer, when there is no status yet; its
        // progress is therefore empty in the next list.
        QCOMPARE(lines,
            QStringList({ "Processing conversation...", "Transcribing conversation...",
                "Generating your personalized insights..." }));
        QCOMPARE(progress, (QList<std::optional<qint64>> { std::nullopt, 40, 80 }));
        QVERIFY(!watch.isLoading() && watch.hasInsights() && watch.transcriptData()->isCompleted());
        // The completed answer ends the poll, so no fourth fetch has been made.
        QCOMPARE(r.f.server.requestsTo("/video/transcript/room-1").size(), 3);
    }

    void shortCallAsksForNothing_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<bool>("tooShort");
        // The limit is 60 s exactly: 59.9 s is not rounded up.
        QTest::newRow("59.9 s") << 59'900LL << true;
        QTest::newRow("60 s") << 60'000LL << false;
    }
    void shortCallAsksForNothing()
    {
        QFETCH(qint64, ms);
        QFETCH(bool, tooShort);
        ResultsFixture r;
        // A pending answer is never final, so the 60 s row is still loading when it is checked.
        r.f.server.on("GET", "/video/transcript/{roomId}", transcriptAnswer(R"({"status":"pending"})"));
        r.f.server.on("GET", "/friend-request/status/{userId}", FakeResponse::json({ { "status", nullptr } }));
        r.f.server.on("GET", "/video/clips/room/{roomId}", FakeResponse::json({ { "clips", Json::array() } }));
        VideoCallResultsController controller(callOf(ms));
        controller.start();
        // The status request goes out for both lengths and shows that start() has done its work;
        // the longer call must have asked for its transcript as well.
        QVERIFY(QTest::qWaitFor([&] {
            return r.f.server.requestsTo("/friend-request/status/p-1").size() == 1
                && (tooShort || r.f.server.requestsTo("/video/transcript/room-1").size() == 1);
        }));
        QCOMPARE(controller.transcript().isTooShort(), tooShort);
        // A call that is too short is not shown as loading, as no answer will ever come.
        QCOMPARE(controller.transcript().isLoading(), !tooShort);
        QCOMPARE(r.f.server.requestsTo("/video/transcript/room-1").size(), tooShort ? 0 : 1);
        const auto viewed = r.f.events.take(QStringLiteral("results_screen_viewed"));
        QCOMPARE(viewed.size(), 1);
        // The event carries whole seconds by integer division: 59'900 ms is reported as 59, in
        // bucket 30s_1m, and 60'000 ms as 60, in 1m_5m.
        QCOMPARE(viewed.first().properties,
            (QVariantMap { { "session_id", "room-1" }, { "room_id", "room-1" }, { "duration_seconds", ms / 1000 },
                { "duration_bucket", tooShort ? "30s_1m" : "1m_5m" }, { "end_reason", "completed" },
                { "has_partner", true } }));
    }

    // After 180 s without a final answer the poll gives up: the last update is replaced by none.
    void pollGivesUpAfterItsLimit()
    {
        ResultsFixture r;
        // The same interim answer for each fetch, so nothing but the time limit can end this poll.
        r.f.server.on("GET", "/video/transcript/{roomId}", transcriptAnswer(R"({"status":"analyzing"})"));
        TranscriptWatch watch;
        QSignalSpy finished(&watch, &TranscriptWatch::finished);
        watch.start(QStringLiteral("room-1"), 90);
        // Data must be seen first; otherwise its absence at the end would not show that it was
        // taken away.
        QVERIFY(ServerTime::runUntil(
            r.f.clock, [&] { return watch.transcriptData().has_value(); }, 10'000));
        QVERIFY(ServerTime::runUntil(
            r.f.clock, [&] { return finished.size() == 1; }, 260'000));
        // Giving up is not reported as an error: the watch ends with neither data nor error, and
        // no longer loading.
        QVERIFY(!watch.transcriptData() && !watch.isLoading() && !watch.error());
        QVERIFY(r.f.clock.monotonicMs() >= 180'000);
    }

    // A screen closed while its poll runs is left alone: the poll cannot be cancelled and runs on
    // to its own end (ten fetches in 180 s, the last at 179 s), and nothing of it reaches the closed
    // screen.
    void closedScreenGetsNothing()
    {
        ResultsFixture r;
        QList<qint64> fetchedAt;
        // A handler in place of a fixed answer notes the clock time of each fetch, which gives the
        // schedule compared at the end.
        r.f.server.on("GET", "/video/transcript/{roomId}", [&](const RecordedRequest&) {
            fetchedAt << r.f.clock.monotonicMs();
            return transcriptAnswer(R"({"status":"transcribing"})");
        });
        r.f.server.on("GET", "/friend-request/status/{userId}", FakeResponse::json({ { "status", "pending" } }));
        r.f.server.on("GET", "/video/clips/room/{roomId}", FakeResponse::json({ { "clips", Json::array() } }));
        // On the heap, so that the test can delete it in the middle of the poll.
        auto* controller = new VideoCallResultsController(callOf(120'000));
        int changes = 0;
        controller->start();
        // Connected after start(), so changes signalled within start() itself are not counted,
        // just those the three answers bring.
        connect(controller, &VideoCallResultsController::changed, [&] { ++changes; });
        QVERIFY(ServerTime::answerOnItsWay());
        // The friend status, the clips and the first transcript answer have arrived; the clock has
        // not moved.
        QVERIFY(QTest::qWaitFor([&] { return changes == 3; }));
        // Reset before the delete, so that a signal sent during destruction would be counted as
        // well.
        changes = 0;
        delete controller;
        LogCapture logs;
        // With the controller gone, the time-out line in the log is the one sign left that the
        // poll has ended.
        QVERIFY(ServerTime::runUntil(
            r.f.clock,
            [&] {
                return !logs.linesStartingWith(QStringLiteral("VideoSessionService: Transcript polling timed out"))
                            .isEmpty();
            },
            260'000));
        // The pauses are 5, 7, 10, 15 and 22 s, then 30 s each. After 179 s another 30 s would
        // lead to 209 s, past the 180 s limit.
        QCOMPARE(
            fetchedAt, QList<qint64>({ 0, 5'000, 12'000, 22'000, 37'000, 59'000, 89'000, 119'000, 149'000, 179'000 }));
        QCOMPARE(changes, 0);
    }

    // The companion hand-over is offered once insights arrived or the transcript completed.
    void talvioOfferedWhenTranscriptCompletes()
    {
        ResultsFixture r;
        // Completed but without insights, so the offer here rests on completion alone.
        r.f.server.on("GET", "/video/transcript/{roomId}",
            transcriptAnswer(R"({"status":"completed","transcript":{"summary":"Hiking"}})"));
        r.f.server.on("GET", "/friend-request/status/{userId}", FakeResponse::json({ { "status", nullptr } }));
        r.f.server.on("GET", "/video/clips/room/{roomId}", FakeResponse::json({ { "clips", Json::array() } }));
        VideoCallResultsController controller(callOf(125'000));
        QSignalSpy talvio(&controller, &VideoCallResultsController::talvioRequested);
        QSignalSpy close(&controller, &VideoCallResultsController::closeRequested);
        QVERIFY(!controller.offersTalvio());
        controller.start();
        // start() must already have switched to loading, or this wait would end before the answer
        // and the next check would fail.
        QVERIFY(QTest::qWaitFor([&] { return !controller.transcript().isLoading(); }));
        QVERIFY(controller.offersTalvio());
        // Drops the events of opening the page; the list compared below must hold the two taps
        // alone.
        r.f.events.take();
        controller.talkToTalvio();
        QCOMPARE(talvio.size(), 1);
        // The signal carries the finished opening message, with the summary in the section that
        // companionContext checks.
        QVERIFY(talvio.first().first().toString().contains("Here's what we talked about:\nHiking\n\n"));
        controller.findSomeoneNew();
        // The close request names its cause, so the receiver can tell this way out from others.
        QCOMPARE(close.first().first(), QVariant("find_new"));
        const auto events = r.f.events.take();
        QCOMPARE(TrackedEvents::names(events), QStringList({ "talk_to_talvio_about_conversation", "find_new_tapped" }));
        QCOMPARE(events[0].properties,
            (QVariantMap { { "session_id", "room-1" }, { "room_id", "room-1" }, { "has_transcript", true } }));
        QCOMPARE(events[1].properties,
            (QVariantMap { { "session_id", "room-1" }, { "duration_bucket", "1m_5m" }, { "end_reason", "completed" },
                { "sent_friend_request", false } }));
    }
};

// No widget is created in these tests, so they run without a GUI application. The moc include
// after it is needed because a Q_OBJECT class defined in a .cpp file has no header for moc to
// cover.
TALVIO_TEST_GUILESS_MAIN(TestCallResults)
#include "tst_call_results.moc"
