/*
 * Tests the transcript, clip and match history records, then the two services that fetch
 * transcripts and clips. Record tests parse literal JSON or build rooms by hand; service tests run
 * against the fake server of an ApiTestFixture and compare both the answer and the recorded
 * request. The transcript service takes its token from UserSession, so it must be stored first,
 * whereas clip calls receive theirs as an argument. Polls run on the fixture's virtual clock,
 * which drivePoll moves forward by one wait at a time.
 */
#include "app/api/http_client.h"
#include "app/core/session/user_session.h"
#include "app/models/clip_feed_response.h"
#include "app/models/clip_render_state.h"
#include "app/models/match_history_item.h"
#include "app/models/video_transcript_data.h"
#include "app/services/api/clip_service.h"
#include "app/services/api/video_session_service.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"

#include <QTest>
#include <QTimeZone>

#include <functional>
#include <map>

namespace {

using Transcript = std::optional<VideoTranscriptData>;

// Keeps the rows short by turning raw bytes into the Json value that the fromJson functions
// expect.
Json videoSessionEndpointsParse(const QByteArray& text)
{
    return WireJson::parse(text);
}

// A positive argument gives a token that is still valid. clipAnswersAreRead passes -5 instead to
// get one that has already run out.
QString videoSessionEndpointsValidToken()
{
    return FakeAuthClient::idTokenExpiringIn(600);
}

// Waits for the save to finish, so the next service call sees the new token. Both no value and an
// empty text can be stored; transcriptNeedsATokenAndANetwork uses the two to show that they are
// treated alike.
void videoSessionEndpointsStoreToken(const std::optional<QString>& token)
{
    TaskTest::waitForTask(UserSession::instance().saveToken(token));
}

// Dereferences the parse result without checking it, so it is meant for literals that are known to
// be valid ISO times. Do not pass it text from a test row.
IsoDateTime at(const char* text)
{
    return *IsoDateTime::parse(QString::fromLatin1(text));
}

// Sets just the id and the joining time. Members get a username where a test needs one, as for Ann
// in the history test.
VideoParticipant person(const char* userId)
{
    VideoParticipant participant;
    participant.userId = QString::fromLatin1(userId);
    participant.joinedAt = at("2026-01-15T09:00:00Z");
    return participant;
}

// A room that started at start and lasted seconds (none: still running), with its members.
VideoRoom sessionRoom(const char* id, const char* start, std::optional<qint64> seconds, QList<VideoParticipant> members)
{
    VideoRoom made;
    made.roomId = QString::fromLatin1(id);
    made.roomType = QStringLiteral("ONE_ON_ONE");
    // The creation time is the same for each room made here and lies before the start times in
    // use. The history test relies on it when it removes a start time: from 08:00 to an end at
    // 08:01 makes 60 seconds.
    made.createdAt = at("2026-01-15T08:00:00Z");
    made.startedAt = at(start);
    // Times are counted in microseconds, so 300 seconds add 300,000,000 to the start. Without a
    // length endedAt stays empty, which is how a running room looks.
    if (seconds)
        made.endedAt
            = IsoDateTime::fromMicrosecondsSinceEpoch(made.startedAt->microsecondsSinceEpoch() + *seconds * 1'000'000);
    made.participants = std::move(members);
    return made;
}

// Drives a running poll over the virtual clock: after each fetch, once the poll has set its wait,
// moves the clock by that wait. Returns the waits, in seconds, until the poll ends.
QList<qint64> drivePoll(ApiTestFixture& f, const TaskTest::Running<Transcript>& poll, int maxFetches = 60)
{
    // One entry per wait. A poll that ends with its first fetch gives an empty list, since there
    // was no wait to record.
    QList<qint64> waits;
    for (int fetch = 1; fetch <= maxFetches && !poll.done(); ++fetch) {
        // The wait is set once the answer is read: then the only timer due sooner than a request's
        // own limit is the poll's.
        const bool waiting = QTest::qWaitFor([&] {
            // Counting requests from 1 ties each round to its own fetch: in the second round the
            // poll must have sent two requests before a timer is accepted. The comparison of times
            // works as long as the poll's longest wait, 30 s, stays below kDefaultTimeoutMs;
            // otherwise a real wait would be taken for a request's limit.
            return poll.done()
                || (f.server.requestCount() >= fetch && f.clock.pendingCount() > 0
                    && f.clock.nextDueInMs() < HttpClient::kDefaultTimeoutMs);
        });
        // Leaves the loop when the poll is finished or when no wait was set in time. In the second
        // case the check after the loop adds -1, so the comparison in the calling test fails and
        // shows how far the poll got.
        if (!waiting || poll.done())
            break;
        // Read before the clock moves, since the timer is gone afterwards. The list holds whole
        // seconds, but the clock advances by the exact milliseconds.
        const qint64 wait = f.clock.nextDueInMs();
        waits << wait / 1000;
        f.clock.advance(wait);
    }
    if (!QTest::qWaitFor([&] { return poll.done(); }))
        waits << -1; // the poll never ended
    return waits;
}

const QByteArray kPending = R"({"status":"pending","progress_percent":40})";
// Keys stand in the order in which toJson writes them, and the creation time has six digits. The
// clip test compares the written text with this one byte for byte, so changing the order here
// breaks it.
const QByteArray kFullClip
    = R"({"clip_id":"c-1","room_id":"r-1","creator_user_id":"u-1","partner_user_id":"u-2",)"
      R"("creator_name":"Ann","partner_name":null,"video_url":"https://v.example/c.mp4",)"
      R"("thumbnail_url":null,"caption_text":"Hi","highlight_reason":"Laugh","category":"funny",)"
      R"("duration_s":12.5,"view_count":4,"like_count":2,"consent_status":"pending",)"
      R"("feed_status":"private","render_status":"completed",)"
      R"("created_at":"2026-01-15T10:00:00.123456Z","user_liked":true,"impression_id":"imp-1"})";
// One answer for the clip requests under test. It holds no clips key, so the feed and room calls
// read it as an empty list and still succeed, while the export call finds its address in it.
const QByteArray kClipAnswer = R"({"success":true,"export_url":"https://x/e.mp4"})";
const QByteArray kCompleted = R"({"status":"completed","transcript":{"summary":"A good talk","key_topics":["faith"]}})";

} // namespace

// The slots follow the layers: first the records alone, then VideoSessionService with its polling,
// then ClipService. Each service test creates its own ApiTestFixture, so request counts and server
// answers start afresh.
class TestVideoSessionEndpoints : public QObject {
    Q_OBJECT

private slots:
    // ---- records ----

    // Every kept or checked key must hold its kind; a floating-point key refuses a whole number.
    void transcriptReadsOnlyWellTypedAnswers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        // Turns an exception into a plain bool, so that accepted and refused rows share one
        // comparison. Only JsonFormatError is caught; another exception would end the test as an
        // error instead of counting as a refusal.
        bool read = true;
        try {
            VideoTranscriptData::fromJson(videoSessionEndpointsParse(json));
        } catch (const JsonFormatError&) {
            read = false;
        }
        QCOMPARE(read, reads);
    }
    void transcriptReadsOnlyWellTypedAnswers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::newRow("empty") << QByteArray("{}") << true;
        // Null is treated like a missing key, both for a plain text and for a whole section such
        // as transcript or insights.
        QTest::newRow("nulls") << QByteArray(R"({"status":null,"transcript":null,"insights":null})") << true;
        QTest::newRow("score fraction") << QByteArray(R"({"transcript":{"sentiment":{"score":0.7}}})") << true;
        // The score must be written with a fraction: 0.7 reads, 7 does not. The depth of a
        // conversation follows the same rule, with 7.5 accepted and 7 refused.
        QTest::newRow("score whole") << QByteArray(R"({"transcript":{"sentiment":{"score":7}}})") << false;
        QTest::newRow("depth whole") << QByteArray(R"({"conversation_quality":{"depth":7}})") << false;
        QTest::newRow("depth fraction") << QByteArray(R"({"conversation_quality":{"depth":7.5,"tier":"deep"}})")
                                        << true;
        QTest::newRow("tier number") << QByteArray(R"({"conversation_quality":{"tier":3}})") << false;
        // The reverse of the score: progress is a whole number and refuses 45.5. The same holds
        // for duration_seconds and 1.5 further down.
        QTest::newRow("progress fraction") << QByteArray(R"({"progress_percent":45.5})") << false;
        QTest::newRow("status number") << QByteArray(R"({"status":1})") << false;
        // One entry of the wrong kind is enough to refuse the whole transcript; the good topic "a"
        // is not kept on its own.
        QTest::newRow("topic number") << QByteArray(R"({"transcript":{"key_topics":["a",2]}})") << false;
        QTest::newRow("transcript text") << QByteArray(R"({"transcript":"hello"})") << false;
        QTest::newRow("error number") << QByteArray(R"({"error":500})") << false;
        QTest::newRow("remaining text") << QByteArray(R"({"estimated_remaining_seconds":"10"})") << false;
        QTest::newRow("action items object") << QByteArray(R"({"transcript":{"action_items":{}}})") << false;
        QTest::newRow("duration fraction") << QByteArray(R"({"transcript":{"duration_seconds":1.5}})") << false;
        QTest::newRow("observations text") << QByteArray(R"({"your_observations":"x"})") << false;
        QTest::newRow("part not object") << QByteArray(R"({"insights":{"who_you_met":[]}})") << false;
        QTest::newRow("part list of numbers")
            << QByteArray(R"({"insights":{"self_discovery":{"topics_that_lit_you_up":[1]}}})") << false;
        // A section is checked down to its inner keys: turning_points may not be a text, even
        // though no test here reads its value.
        QTest::newRow("checked part key")
            << QByteArray(R"({"insights":{"how_it_went":{"turning_points":"x"}}})") << false;
    }

    // Absent parts read as empty ones; only the suggestion can be missing.
    void transcriptDefaultsAndInsights()
    {
        // An empty answer is a valid, unfinished transcript: the status falls back to "pending",
        // and the optional parts are empty instead of holding blank texts.
        const VideoTranscriptData empty = VideoTranscriptData::fromJson(videoSessionEndpointsParse("{}"));
        QCOMPARE(empty.status, QStringLiteral("pending"));
        QVERIFY(!empty.isCompleted() && !empty.insights && !empty.progress && !empty.summary && !empty.keyTopics);

        // Gives some sections in part and leaves others out, so defaults inside a present section
        // and whole missing sections can both be checked. how_it_went has a story but no
        // connection level, and who_you_met is missing.
        const VideoTranscriptData read
            = VideoTranscriptData::fromJson(videoSessionEndpointsParse(R"({"status":"completed",
            "progress_percent":100,"transcript":{"summary":"We talked","key_topics":["books","faith"]},
            "insights":{"how_it_went":{"story":"Warm"},"what_you_did_well":{"description":"Listened",
            "specific_example":"Asked twice","why_it_mattered":"Trust"},
            "if_you_connect_again":{"questions_to_ask":["How was the trip?"]}}})"));
        QVERIFY(read.isCompleted());
        QCOMPARE(read.progress, 100);
        QCOMPARE(read.summary, QStringLiteral("We talked"));
        QCOMPARE(*read.keyTopics, QStringList({ "books", "faith" }));
        const EnhancedConversationInsights& insights = *read.insights;
        // A missing section equals a default-constructed one, so callers can read its fields
        // without testing for its presence.
        QCOMPARE(insights.whoYouMet, PersonPortrait {});
        QCOMPARE(insights.howItWent.story, QStringLiteral("Warm"));
        // This default applies inside a section that was sent: the story is taken from the answer,
        // and the missing level becomes "surface".
        QCOMPARE(insights.howItWent.connectionLevel, QStringLiteral("surface"));
        // The answer also carries why_it_mattered, yet the expected value is built from the two
        // other texts and still has to compare equal.
        QCOMPARE(insights.whatYouDidWell, (PositiveMoment { "Listened", "Asked twice" }));
        QVERIFY(!insights.oneThingToTry);
        QCOMPARE(insights.ifYouConnectAgain.questionsToAsk, QStringList { "How was the trip?" });
        QVERIFY(insights.ifYouConnectAgain.unexploredTopics.isEmpty());
        // Other final texts pass through but do not complete the transcript.
        QVERIFY(!VideoTranscriptData::fromJson(videoSessionEndpointsParse(R"({"status":"failed"})")).isCompleted());
    }

    void clipFieldsAndTheirDefaults()
    {
        // Needed before the first parse, because "yesterday" is no readable date and the clip then
        // takes the current time from this clock.
        VirtualClock clock(QDateTime(QDate(2026, 2, 1), QTime(10, 0), QTimeZone::utc()));
        // Clip numbers are read more leniently than those of a transcript: 12.9 views are cut to
        // 12, and the whole number 15 is accepted as a length. An unreadable creation time does
        // not fail the clip either.
        const ClipItem bare
            = ClipItem::fromJson(videoSessionEndpointsParse(R"({"view_count":12.9,"like_count":3,"duration_s":15,
            "created_at":"yesterday","creator_name":null})"));
        QCOMPARE(bare.clipId, QString());
        QCOMPARE(bare.viewCount, 12);
        QCOMPARE(bare.likeCount, 3);
        QCOMPARE(bare.durationS, 15.0);
        QVERIFY(!bare.userLiked && !bare.creatorName && !bare.impressionId);
        QCOMPARE(bare.createdAt.millisecondsSinceEpoch(), clock.nowMs());

        QCOMPARE(bare.wholeSeconds(), qint64(15));
        QCOMPARE(bare.lengthMs(), qint64(15'000));
        // A length no count can hold shows as none: never cast (undefined behaviour).
        const ClipItem hostile = ClipItem::fromJson(videoSessionEndpointsParse(R"({"duration_s":1e300})"));
        // 1e300 is a valid JSON number but far beyond the range of a 64-bit integer, so both
        // lengths have to be compared with the range before they are converted.
        QCOMPARE(hostile.wholeSeconds(), qint64(0));
        QCOMPARE(hostile.lengthMs(), qint64(0));
        // wholeSeconds cuts off, lengthMs keeps the fraction: 12.75 gives 12 seconds but 12,750
        // ms. Multiplying the whole seconds by 1000 would give 12,000 and lose three quarters of a
        // second.
        const ClipItem fraction = ClipItem::fromJson(videoSessionEndpointsParse(R"({"duration_s":12.75})"));
        QCOMPARE(fraction.wholeSeconds(), qint64(12));
        QCOMPARE(fraction.lengthMs(), qint64(12'750));

        const ClipItem clip = ClipItem::fromJson(videoSessionEndpointsParse(kFullClip));
        // Equality as text covers the order of keys, the explicit nulls for partner_name and
        // thumbnail_url, the 12.5 and the microseconds of the creation time in one check.
        QCOMPARE(WireJson::dump(clip.toJson()), QString::fromUtf8(kFullClip));
        QCOMPARE(ClipItem::fromJson(clip.toJson()), clip);

        // impression_id behaves differently from the other optional texts: without a value the key
        // is left out altogether, while an absent partner_name is written as null.
        ClipItem noImpression = clip;
        noImpression.impressionId.reset();
        QVERIFY(!noImpression.toJson().contains("impression_id"));

        // The arguments are consent status, like count and the user's like, in that order; an
        // argument that is left out or nullopt keeps the old value. Here 2 likes become 3 and the
        // like is withdrawn, while the consent stays "pending". Called without arguments, copyWith
        // gives an equal clip.
        const ClipItem liked = clip.copyWith(std::nullopt, 3, false);
        QCOMPARE(liked.likeCount, 3);
        QVERIFY(!liked.userLiked);
        QCOMPARE(liked.consentStatus, QStringLiteral("pending"));
        QCOMPARE(clip.copyWith(QStringLiteral("approved")).consentStatus, QStringLiteral("approved"));
        QCOMPARE(clip.copyWith(), clip);
    }

    // Leniency covers numbers with a fraction, not other kinds: "12" as a text is refused,
    // although it looks like a number.
    void clipOfWrongKindsFails_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("id number") << QByteArray(R"({"clip_id":5})");
        QTest::newRow("views text") << QByteArray(R"({"view_count":"12"})");
        QTest::newRow("duration text") << QByteArray(R"({"duration_s":"1"})");
        QTest::newRow("liked text") << QByteArray(R"({"user_liked":"yes"})");
        QTest::newRow("not an object") << QByteArray(R"(["c-1"])");
        // The outer "feed" key exists just for these rows. It tells the test function to hand the
        // inner value to ClipFeedResponse instead of ClipItem.
        QTest::newRow("feed clip not an object") << QByteArray(R"({"feed":{"clips":[1]}})");
        QTest::newRow("feed algorithm number") << QByteArray(R"({"feed":{"algorithm":3}})");
    }
    void clipOfWrongKindsFails()
    {
        QFETCH(QByteArray, json);
        const Json value = videoSessionEndpointsParse(json);
        // The test for an object comes first because one row is a plain array, which has no keys
        // to look up; it goes on to ClipItem, where it has to fail.
        if (value.is_object() && value.contains("feed"))
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, ClipFeedResponse::fromJson(value.at("feed")));
        else
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, ClipItem::fromJson(value));
    }

    void feedPageAndRenderStates()
    {
        // Clips with nothing but an id are enough for a page, since the remaining fields have
        // defaults. The order of the server is kept, so "b" stays second.
        const ClipFeedResponse page = ClipFeedResponse::fromJson(videoSessionEndpointsParse(
            R"({"clips":[{"clip_id":"a"},{"clip_id":"b"}],"next_token":"t2","algorithm":"v2"})"));
        QCOMPARE(page.clips.size(), 2);
        QCOMPARE(page.clips[1].clipId, QStringLiteral("b"));
        QCOMPARE(page.nextToken, QStringLiteral("t2"));
        // A null list reads as an empty page, and a missing next_token as none, which leaves a
        // caller no token to ask for a further page with.
        const ClipFeedResponse last = ClipFeedResponse::fromJson(videoSessionEndpointsParse(R"({"clips":null})"));
        QVERIFY(last.clips.isEmpty() && !last.nextToken);

        for (const char* terminal : { "completed", "failed" })
            QVERIFY(ClipRenderState::isTerminal(QString::fromLatin1(terminal)));
        // The comparison respects case, so "Completed" is not final, and neither is an empty text.
        // A missing state, checked next, counts as not final too.
        for (const char* running : { "Completed", "rendering", "" })
            QVERIFY(!ClipRenderState::isTerminal(QString::fromLatin1(running)));
        QVERIFY(!ClipRenderState::isTerminal(std::nullopt));
    }

    void durationStringTruncates_data()
    {
        QTest::addColumn<qint64>("microseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0s";
        QTest::newRow("59.9 s") << qint64(59'900'000) << "59s";
        QTest::newRow("one minute") << qint64(60'000'000) << "1m 0s";
        QTest::newRow("61 s") << qint64(61'000'000) << "1m 1s";
        QTest::newRow("125 s") << qint64(125'000'000) << "2m 5s";
        // Minutes are the largest unit, so an hour is shown as 60m 0s and not carried over.
        QTest::newRow("an hour") << qint64(3'600'000'000) << "60m 0s";
        // Cuts toward zero: -5.5 s gives -5s, where rounding down would give -6s. A negative
        // length is not split into minutes, as the next row shows: -120s instead of -2m 0s.
        QTest::newRow("negative") << qint64(-5'500'000) << "-5s";
        QTest::newRow("minus two minutes") << qint64(-120'000'000) << "-120s";
    }
    void durationStringTruncates()
    {
        QFETCH(qint64, microseconds);
        QFETCH(QString, text);
        MatchHistoryItem item;
        // The duration is kept in microseconds and divided down for display: 125,000,000 is 125 s,
        // which is 2 minutes and a rest of 5, so "2m 5s".
        item.totalDuration = std::chrono::microseconds(microseconds);
        QCOMPARE(item.durationString(), text);
    }

    void historyCollapsesRoomsByPartner()
    {
        // Ann appears as two different records with one id, "Ann" and "Ann B.". They have to fall
        // into one row, so grouping goes by the user id and not by the name or the whole record.
        const VideoParticipant me = person("me");
        VideoParticipant ann = person("ann");
        ann.username = QStringLiteral("Ann");
        VideoParticipant annLater = person("ann");
        annLater.username = QStringLiteral("Ann B.");
        // Neither the input order nor the place of a member is sorted: r-12 starts latest but
        // stands third, and in it the user comes after the partner. r-solo and r-empty have no
        // partner and must not produce a row.
        const QList<VideoRoom> rooms {
            sessionRoom("r-10", "2026-01-15T10:00:00Z", 300, { me, ann }),
            sessionRoom("r-solo", "2026-01-15T09:00:00Z", 30, { me }),
            sessionRoom("r-12", "2026-01-15T12:00:00Z", 120, { annLater, me }),
            sessionRoom("r-empty", "2026-01-15T13:00:00Z", 60, {}),
            sessionRoom("r-11", "2026-01-15T11:00:00Z", std::nullopt, { me, ann }),
            sessionRoom("r-bob", "2026-01-15T11:30:00Z", 45, { me, person("bob") }),
        };
        // Replaces the empty member list of r-empty by a missing one. The index 3 depends on the
        // order above, so a room inserted before it has to shift this number as well.
        QList<VideoRoom> withNone = rooms;
        withNone[3].participants.reset();

        // Both inputs have to give the same result, as a missing member list is treated like an
        // empty one.
        for (const QList<VideoRoom>& input : { rooms, withNone }) {
            const QList<MatchHistoryItem> items = MatchHistoryItem::collapse(input, QStringLiteral("me"));
            QCOMPARE(items.size(), 2);
            const MatchHistoryItem& annItem = items[0];
            QCOMPARE(annItem.partner.username, QStringLiteral("Ann")); // the record met first
            QCOMPARE(annItem.matchCount, 3);
            // Chosen by start time, not by position: r-11 comes last in the input but started an
            // hour earlier than r-12.
            QCOMPARE(annItem.latestRoom.roomId, QStringLiteral("r-12"));
            QCOMPARE(annItem.latestStartTime, at("2026-01-15T12:00:00Z"));
            // The running room counts as a match and adds no time.
            QCOMPARE(annItem.totalDuration, std::chrono::seconds(420));
            QStringList order;
            for (const VideoRoom& r : annItem.rooms)
                order << r.roomId;
            // The rooms of a row keep the order of the input; they are not sorted by start time.
            QCOMPARE(order, QStringList({ "r-10", "r-12", "r-11" }));
            QCOMPARE(items[1].partner.userId, QStringLiteral("bob"));
            // Alone in the room the user met nobody: no row of their own.
            for (const MatchHistoryItem& item : items)
                QVERIFY(item.partner.userId != QStringLiteral("me"));
        }

        // A room without a start time counts from its creation.
        VideoRoom unstarted = sessionRoom("r-x", "2026-01-15T10:00:00Z", std::nullopt, { me, ann });
        // Without a start the length is taken from createdAt, which sessionRoom sets to 08:00. The
        // end at 08:01 therefore gives 60 seconds.
        unstarted.startedAt.reset();
        unstarted.endedAt = at("2026-01-15T08:01:00Z");
        QCOMPARE(MatchHistoryItem::collapse({ unstarted }, "me").first().totalDuration, std::chrono::seconds(60));
        // On equal starts the room met first stays the latest.
        const QList<MatchHistoryItem> tie
            = MatchHistoryItem::collapse({ sessionRoom("r-a", "2026-01-15T10:00:00Z", 10, { me, ann }),
                                             sessionRoom("r-b", "2026-01-15T10:00:00Z", 10, { me, ann }) },
                "me");
        // A later room replaces the latest one just when its start is strictly later. With >= in
        // place of > the result would be r-b.
        QCOMPARE(tie.first().latestRoom.roomId, QStringLiteral("r-a"));
    }

    // ---- VideoSessionService ----

    void transcriptAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("completed") << 200 << kCompleted << "completed";
        QTest::newRow("pending") << 200 << kPending << "pending";
        QTest::newRow("not the user's call") << 403 << QByteArray(R"({"error":"Forbidden"})") << "<none>";
        QTest::newRow("not found") << 404 << QByteArray(R"({"error":"Room not found"})") << "<none>";
        // An error of the server ends in no transcript, just like a refusal or an unreadable body:
        // the caller gets an empty optional and no exception.
        QTest::newRow("server error") << 500 << QByteArray() << "<none>";
        QTest::newRow("html page") << 200 << QByteArray("<html>busy</html>") << "<none>";
        QTest::newRow("wrong kind") << 200 << QByteArray(R"({"transcript":{"sentiment":{"score":7}}})") << "<none>";
        // An empty body with status 200 is not an error: it reads like {} and so gives a pending
        // transcript. With status 500, the same empty body gives none.
        QTest::newRow("blank body") << 200 << QByteArray() << "pending";
    }
    void transcriptAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ApiTestFixture f;
        const QString token = videoSessionEndpointsValidToken();
        // The service takes no token as an argument, so it has to be in the session before the
        // call. The Authorization header is later compared with this same token.
        videoSessionEndpointsStoreToken(token);
        f.server.on("GET", "/video/transcript/{roomId}", FakeResponse::reply(status, body));
        // The slash and the question mark would change the request if they were sent as they are:
        // one would add a path segment, the other would start a query. Encoded, they become %2F
        // and %3F.
        const Transcript answer = TaskTest::waitForTask(VideoSessionService::getTranscript("room/1?x"));
        QCOMPARE(answer ? answer->status : QStringLiteral("<none>"), expected);
        const RecordedRequest sent = f.server.requests().constLast();
        // The id stays one path segment.
        QCOMPARE(sent.rawPath, QByteArray("/video/transcript/room%2F1%3Fx"));
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(f.server.requestCount(), 1); // never retried
    }

    void transcriptNeedsATokenAndANetwork()
    {
        ApiTestFixture f;
        f.server.on("GET", "/video/transcript/{roomId}", FakeResponse::rawJson(kCompleted));
        for (const std::optional<QString>& token : { std::optional<QString>(), std::optional<QString>("") }) {
            videoSessionEndpointsStoreToken(token);
            // Created anew in each round, so that the one expected line belongs to this call and
            // not to the round before.
            LogCapture noToken;
            QVERIFY(!TaskTest::waitForTask(VideoSessionService::getTranscript("r-1")));
            QCOMPARE(noToken.linesStartingWith(QStringLiteral("VideoSessionService:")),
                QStringList { QStringLiteral("VideoSessionService: No auth token available") });
        }
        // The check of the token comes before the request, so neither call reached the server.
        QCOMPARE(f.server.requestCount(), 0);

        // A valid token has to be back in place first; otherwise the call would stop at the
        // missing token and never get as far as the network check.
        videoSessionEndpointsStoreToken(videoSessionEndpointsValidToken());
        f.connectivity->setOnline(false);
        LogCapture logs;
        QVERIFY(!TaskTest::waitForTask(VideoSessionService::getTranscript("r-1")));
        QCOMPARE(logs.toasts(), QStringList { "No Internet Connection" });
        QCOMPARE(f.server.requestCount(), 0);
    }

    // Unfinished answers stretch the wait by half up to 30 s; after 180 s the poll gives up.
    void pollBacksOffUntilItGivesUp()
    {
        ApiTestFixture f;
        videoSessionEndpointsStoreToken(videoSessionEndpointsValidToken());
        // Collects the virtual time of each request, so the spacing of the fetches can be checked
        // on its own, apart from the waits that drivePoll reports.
        QList<qint64> fetchedAt;
        f.server.on("GET", "/video/transcript/{roomId}", [&](const RecordedRequest&) {
            fetchedAt << f.clock.monotonicMs();
            return FakeResponse::rawJson(kPending);
        });
        int updates = 0;
        // Started without waiting for its end: the poll needs the virtual clock to move, and
        // drivePoll does that while the poll is running. Waiting here would hold up the very code
        // that advances the clock.
        const auto poll = TaskTest::start(
            VideoSessionService::pollForTranscript("r-1", [&](const VideoTranscriptData&) { ++updates; }));
        const QList<qint64> waits = drivePoll(f, poll);
        // Each wait is the last one times 1.5, cut to whole seconds: 5, 7 (7.5), 10 (10.5), 15, 22
        // (22.5), then 33 limited to 30. The fetches fall at 0, 5, 12, 22, 37, 59, 89, 119, 149
        // and 179 s. The tenth is still in time, and after its wait 209 s have passed, so no
        // further fetch follows.
        QCOMPARE(waits, QList<qint64>({ 5, 7, 10, 15, 22, 30, 30, 30, 30, 30 }));
        QVERIFY(!poll.result());
        QCOMPARE(updates, 10);
        // The last fetch starts just before 180 s.
        QCOMPARE(fetchedAt.size(), 10);
        QCOMPARE(fetchedAt.last() - fetchedAt.first(), 179'000);
    }

    // A failed fetch repeats the current wait without stretching it.
    void pollRetriesFailuresAtTheSameWait()
    {
        ApiTestFixture f;
        videoSessionEndpointsStoreToken(videoSessionEndpointsValidToken());
        // Answers are used up in this order, one per request. The two failures stand between
        // unfinished answers, so the wait before, during and after them can be compared.
        f.server.onSequence("GET", "/video/transcript/{roomId}",
            { FakeResponse::rawJson(kPending), FakeResponse::rawJson(kPending), FakeResponse::empty(403),
                FakeResponse::empty(500), FakeResponse::rawJson(kPending), FakeResponse::rawJson(kCompleted) });
        QStringList seen;
        const auto poll = TaskTest::start(VideoSessionService::pollForTranscript(
            "r-1", [&](const VideoTranscriptData& data) { seen << data.status; }));
        // The unfinished answers wait 5 and 7 s, which stretches the next wait to 10. The 403 and
        // the 500 both wait those 10 s without stretching them, and so the pending answer that
        // follows waits 10 s as well. The sixth answer is complete and adds no wait.
        QCOMPARE(drivePoll(f, poll), QList<qint64>({ 5, 7, 10, 10, 10 }));
        QCOMPARE(poll.result()->summary, QStringLiteral("A good talk"));
        // Failed fetches reach no callback; the final answer does, before it is returned.
        QCOMPARE(seen, QStringList({ "pending", "pending", "pending", "completed" }));
    }

    // Each failed fetch is logged before its wait, and so is the end of the time allowed.
    void pollOfFailuresOnlyWaitsFiveSeconds()
    {
        ApiTestFixture f;
        videoSessionEndpointsStoreToken(videoSessionEndpointsValidToken());
        f.server.on("GET", "/video/transcript/{roomId}", FakeResponse::empty(403));
        LogCapture logs;
        // An empty callback is allowed: the poll has to check for one before it reports an answer.
        // failedTranscriptEndsThePollAtOnce passes one too, and there an answer does arrive.
        const auto poll = TaskTest::start(VideoSessionService::pollForTranscript("r-1", {}));
        const QList<qint64> waits = drivePoll(f, poll);
        // Failures never stretch the wait, so it stays at the initial 5 s. 36 waits of 5 s make
        // exactly 180 s, and at that point the poll stops without a 37th fetch: the limit itself
        // already counts as too late.
        QCOMPARE(waits, QList<qint64>(36, 5));
        QVERIFY(!poll.result());
        QCOMPARE(logs.linesStartingWith(QStringLiteral("VideoSessionService: Poll failed")),
            QStringList(36, QStringLiteral("VideoSessionService: Poll failed, waiting to retry...")));
        QCOMPARE(logs.linesStartingWith(QStringLiteral("VideoSessionService: Transcript polling")),
            QStringList { QStringLiteral("VideoSessionService: Transcript polling timed out after 180 seconds") });
    }

    void failedTranscriptEndsThePollAtOnce()
    {
        ApiTestFixture f;
        videoSessionEndpointsStoreToken(videoSessionEndpointsValidToken());
        // "failed" is a final status delivered in a successful answer, which differs from a failed
        // fetch: the poll stops and returns the record, so the caller can see the status.
        // isCompleted is still false for it.
        f.server.on(
            "GET", "/video/transcript/{roomId}", FakeResponse::rawJson(R"({"status":"failed","error":"no audio"})"));
        const auto poll = TaskTest::start(VideoSessionService::pollForTranscript("r-1", {}));
        QVERIFY(drivePoll(f, poll).isEmpty());
        QCOMPARE(poll.result()->status, QStringLiteral("failed"));
        QCOMPARE(f.server.requestCount(), 1);
    }

    // ---- ClipService ----

    void clipRequests_data()
    {
        // The operation is a key into the map of calls in clipRequests, not a name known to the
        // service. A new row needs an entry there with exactly the same text.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("first feed page") << "feed" << QByteArray("GET") << QByteArray("/video/clips/feed/v2")
                                         << QByteArray("limit=20") << QByteArray();
        // An empty page token is treated like none: the query has no next_token at all, instead of
        // one without a value.
        QTest::newRow("empty page token")
            << "feed empty token" << QByteArray("GET") << QByteArray("/video/clips/feed/v2") << QByteArray("limit=20")
            << QByteArray();
        // The token a+b= is sent as a%2Bb%3D. An unencoded plus could be read as a space by the
        // server, and the page would not be found.
        QTest::newRow("next feed page") << "feed page" << QByteArray("GET") << QByteArray("/video/clips/feed/v2")
                                        << QByteArray("limit=20&next_token=a%2Bb%3D") << QByteArray();
        QTest::newRow("room clips") << "room" << QByteArray("GET") << QByteArray("/video/clips/room/r%2F1")
                                    << QByteArray() << QByteArray();
        QTest::newRow("impression") << "impression" << QByteArray("POST") << QByteArray("/video/clips/c%2F1/impression")
                                    << QByteArray()
                                    << QByteArray(R"({"creator_user_id":"u-2","impression_id":"imp-1"})");
        // Without an impression id the key is left out of the body instead of being sent as null;
        // the bare like below follows the same rule.
        QTest::newRow("impression without id")
            << "impression bare" << QByteArray("POST") << QByteArray("/video/clips/c%2F1/impression") << QByteArray()
            << QByteArray(R"({"creator_user_id":"u-2"})");
        // The rate is sent as 1.0 and not as 1, so it keeps the form of a floating-point number.
        // Bodies are compared as bytes, which makes the order of keys part of the check.
        QTest::newRow("view") << "view" << QByteArray("POST") << QByteArray("/video/clips/c%2F1/view") << QByteArray()
                              << QByteArray(R"({"watch_ms":6000,"completion_rate":1.0,"impression_id":"imp-1"})");
        QTest::newRow("consent") << "consent" << QByteArray("POST") << QByteArray("/video/clips/c%2F1/consent")
                                 << QByteArray() << QByteArray(R"({"approved":false})");
        QTest::newRow("like") << "like" << QByteArray("POST") << QByteArray("/video/clips/c%2F1/like") << QByteArray()
                              << QByteArray(R"({"impression_id":"imp-1"})");
        // A POST without any values still sends an empty object, while the DELETE for the unlike
        // and the GET requests have no body.
        QTest::newRow("like bare") << "like bare" << QByteArray("POST") << QByteArray("/video/clips/c%2F1/like")
                                   << QByteArray() << QByteArray("{}");
        QTest::newRow("unlike") << "unlike" << QByteArray("DELETE") << QByteArray("/video/clips/c%2F1/like")
                                << QByteArray() << QByteArray();
        QTest::newRow("hide creator") << "hide" << QByteArray("POST") << QByteArray("/video/clips/c%2F1/hide-creator")
                                      << QByteArray() << QByteArray("{}");
        QTest::newRow("not interested") << "not interested" << QByteArray("POST")
                                        << QByteArray("/video/clips/c%2F1/not-interested") << QByteArray()
                                        << QByteArray("{}");
        QTest::newRow("export") << "export" << QByteArray("GET") << QByteArray("/video/clips/c%2F1/export-url")
                                << QByteArray() << QByteArray();
    }
    void clipRequests()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, body);
        ApiTestFixture f;
        // Matches any method and any path below /video/clips/, so a request with a wrong path is
        // still answered. The mistake then shows in the comparison of method and path, with both
        // values, and not as a failed call.
        f.server.on("*", "/video/clips/*", FakeResponse::rawJson(kClipAnswer));
        ClipService& clips = ClipService::instance();
        const QString token = videoSessionEndpointsValidToken();
        const QString clip = QStringLiteral("c/1");
        const std::optional<QString> impression = QStringLiteral("imp-1");
        // Wraps the calls as functions that give a bool, because their answers have different
        // types. Building the map sends nothing; just the entry named by the row is run, so the
        // last recorded request belongs to it.
        const std::map<QString, std::function<bool()>> calls {
            { "feed", [&] { return TaskTest::waitForTask(clips.getFeed(std::nullopt, token)).success(); } },
            { "feed empty token", [&] { return TaskTest::waitForTask(clips.getFeed(QString(), token)).success(); } },
            { "feed page",
                [&] { return TaskTest::waitForTask(clips.getFeed(QStringLiteral("a+b="), token)).success(); } },
            { "room", [&] { return TaskTest::waitForTask(clips.getClipsForRoom("r/1", token)).success(); } },
            { "impression",
                [&] {
                    return TaskTest::waitForTask(clips.trackImpression(clip, "u-2", impression, token)).success();
                } },
            { "impression bare",
                [&] {
                    return TaskTest::waitForTask(clips.trackImpression(clip, "u-2", std::nullopt, token)).success();
                } },
            { "view",
                [&] { return TaskTest::waitForTask(clips.trackView(clip, impression, token, 6000, 1.0)).success(); } },
            { "consent", [&] { return TaskTest::waitForTask(clips.updateConsent(false, clip, token)).success(); } },
            { "like", [&] { return TaskTest::waitForTask(clips.likeClip(clip, impression, token)).success(); } },
            { "like bare", [&] { return TaskTest::waitForTask(clips.likeClip(clip, std::nullopt, token)).success(); } },
            { "unlike", [&] { return TaskTest::waitForTask(clips.unlikeClip(clip, token)).success(); } },
            { "hide", [&] { return TaskTest::waitForTask(clips.hideCreator(clip, token)).success(); } },
            { "not interested", [&] { return TaskTest::waitForTask(clips.markNotInterested(clip, token)).success(); } },
            { "export",
                [&] {
                    // Looks into the data as well, since this call hands the raw JSON on to its
                    // caller instead of a record.
                    const ApiResponse<Json> answer = TaskTest::waitForTask(clips.getExportUrl(clip, token));
                    return answer.success() && answer.data()->at("export_url") == "https://x/e.mp4";
                } },
        };
        // at throws for an unknown operation, so a misspelt row fails here instead of passing
        // without having sent anything.
        QVERIFY(calls.at(operation)());
        const RecordedRequest sent = f.server.requests().constLast();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.rawPath, path);
        QCOMPARE(sent.rawQuery, query);
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
    }

    void clipAnswersAreRead()
    {
        ApiTestFixture f;
        const QString token = videoSessionEndpointsValidToken();
        ClipService& clips = ClipService::instance();
        // Four answers for the four calls below, in the same order: a clip with 2.5 views, an
        // empty object, a list entry that is no object, and a refusal with a text from the server.
        // Adding or moving a call shifts the answers of those after it.
        f.server.onSequence("GET", "/video/clips/room/{roomId}",
            { FakeResponse::rawJson(R"({"clips":[{"clip_id":"a","view_count":2.5}]})"), FakeResponse::rawJson("{}"),
                FakeResponse::rawJson(R"({"clips":["a"]})"),
                FakeResponse::rawJson(R"({"error":"Not your room"})", 403) });
        const ApiResponse<QList<ClipItem>> one = TaskTest::waitForTask(clips.getClipsForRoom("r-1", token));
        QCOMPARE(one.data()->size(), 1);
        QCOMPARE(one.data()->first().viewCount, 2);
        // An answer without a clips key is a success with an empty list, not an error.
        QVERIFY(TaskTest::waitForTask(clips.getClipsForRoom("r-1", token)).data()->isEmpty());
        // A body that arrives with status 200 but does not fit the record gives a fixed error text
        // through the response; the JsonFormatError does not reach the caller. For the 403 that
        // follows, the server's own text is passed on.
        QCOMPARE(TaskTest::waitForTask(clips.getClipsForRoom("r-1", token)).error(),
            QStringLiteral("Failed to parse response"));
        QCOMPARE(TaskTest::waitForTask(clips.getClipsForRoom("r-1", token)).error(), QStringLiteral("Not your room"));

        f.server.on(
            "GET", "/video/clips/feed/v2", FakeResponse::rawJson(R"({"clips":[{"clip_id":"x"}],"next_token":"n2"})"));
        const ApiResponse<ClipFeedResponse> page = TaskTest::waitForTask(clips.getFeed(std::nullopt, token));
        QCOMPARE(page.data()->nextToken, QStringLiteral("n2"));
        // A token that has run out is reported as an error in the response. The server would have
        // answered with a page here, so the text comes from the client's own check of the token.
        QCOMPARE(TaskTest::waitForTask(clips.getFeed(std::nullopt, FakeAuthClient::idTokenExpiringIn(-5))).error(),
            QStringLiteral("Token expired"));
    }
};

#include "tests/support/test_registration.h"
// The generated .moc code has to come after the class, since Q_OBJECT stands in a .cpp file. If
// the file is renamed, the name in that include has to change with it.
TALVIO_TEST_MAIN(TestVideoSessionEndpoints)
#include "tst_video_session_endpoints.moc"
