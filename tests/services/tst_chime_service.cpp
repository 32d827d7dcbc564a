/*
 * Drives a call engine against a scripted meeting client on a virtual clock and checks its timing
 * to the millisecond: joining, retrying, reconnecting, following attendees, switching devices,
 * going to the background and ending. Each test builds its own rig, so nothing passes from one
 * data row to the next. A test scripts the client, calls the engine or raises a client, network or
 * app event, and moves the clock. It then compares the engine's flags, the client's recorded
 * calls, the notification count and the log. A script must be in place before the join or toggle
 * that uses it up.
 */
#include "tests/services/chime_test_rig.h"
#include "tests/support/test_registration.h"
#include "tests/support/device_rows.h"

#include <QTest>

// The call engine over the scripted meeting client, all on the virtual clock.
class TestChimeService : public QObject {
    Q_OBJECT

public:
    // Situations in which the heartbeat test lets a beat fall. Data rows carry them as int and the
    // switch in heartbeat() casts them back, so a new value needs a case there as well as a row.
    enum Heartbeat { connectedOnline, connectedOffline, notConnected, reconnectingWhileConnected };
    // What becomes of the engine between its return to the front and the camera's return 500 ms
    // later. After destroyedBeforeRestore there is no engine left to ask, so lifecycle() reads the
    // engine's flag only for resumes.
    enum Ending { resumes, disposedBeforeRestore, destroyedBeforeRestore };

private:
    using Outcome = FakeMeetingClient::JoinOutcome;

    // Turns words into the results of successive join attempts, first word first: "refused error
    // joined" gives three entries. A word other than joined or refused counts as an error, so a
    // misspelt one does too. Extra and trailing spaces add nothing, which lets callers build a
    // script by repeating "refused ". An empty script gives an empty list, and the tests rely on
    // attempts beyond the end of the list succeeding.
    static std::deque<Outcome> outcomes(const QString& script)
    {
        std::deque<Outcome> list;
        for (const QString& word : script.split(u' ', Qt::SkipEmptyParts)) {
            Outcome outcome;
            outcome.kind = word == u"joined" ? Outcome::joined : word == u"refused" ? Outcome::refused : Outcome::error;
            list.push_back(outcome);
        }
        return list;
    }

    // "local:m bob:t7 cy": attendees in order; ":m" muted, ":tN" video on tile N.
    static MeetingAttendeeMap attendeeMap(const QString& script)
    {
        MeetingAttendeeMap map;
        for (const QString& word : script.split(u' ', Qt::SkipEmptyParts)) {
            // The first part is the id, with the word local standing for the own attendee's real
            // id. "bob:t7" splits into bob and t7, hence an unmuted bob with tile 7. The checks
            // below look at each part, the id included, so an id used in a script must not begin
            // with t or be a bare m.
            const QStringList parts = word.split(u':');
            const QString id = parts.first() == u"local" ? ChimeTestRig::localAttendeeId() : parts.first();
            const bool muted = parts.contains(QStringLiteral("m"));
            std::optional<int> tile;
            for (const QString& part : parts) {
                if (part.startsWith(u't'))
                    tile = part.mid(1).toInt();
            }
            // Without a ":t" part the tile stays empty, which is not the same as tile 0. Entries
            // go in by script order, and attendees() depends on that for both the participant
            // order and the active speaker.
            map << ChimeTestRig::remote(id, muted, tile);
        }
        return map;
    }

    // Turns the client's recorded clock readings into offsets from a start that the caller reads
    // before its first call, so that 300 means 300 ms after that call, whatever the clock showed
    // then.
    static QList<int> joinTimesSince(const ChimeTestRig& rig, qint64 start)
    {
        QList<int> times;
        for (qint64 time : rig.meeting->joinTimes)
            times << int(time - start);
        return times;
    }

    // One list holds stops of different origins: the clean-up before a join, the stop after a
    // failed attempt and the one that leaves a meeting. Tests tell them apart by their times
    // alone.
    static QList<int> stopTimesSince(const ChimeTestRig& rig, qint64 start)
    {
        QList<int> times;
        for (qint64 time : rig.meeting->stopTimes)
            times << int(time - start);
        return times;
    }

    // Matches the start of a line, so the prefix "Reconnection attempt" with its heading gathers
    // the lines of all attempts, while adding "1/5" picks one. The checks with lines().contains()
    // differ: they need the entire line to be equal, so rewording a log message in the engine
    // breaks them.
    static int count(const ChimeTestRig& rig, const QString& prefix)
    {
        return rig.log.linesStartingWith(prefix).size();
    }

    // Hands the engine's task on without awaiting it, so a caller can run it to its end or hold
    // the clock in the middle of it. Names that are not listed fall through to switchCamera, so a
    // misspelt name in a row would test that operation instead.
    static QCoro::Task<> engineOperation(ChimeService& engine, const QString& name)
    {
        if (name == u"toggleAudio")
            return engine.toggleAudio();
        if (name == u"toggleVideo")
            return engine.toggleVideo();
        if (name == u"ensureAudioUnmuted")
            return engine.ensureAudioUnmuted();
        return engine.switchCamera();
    }

private slots:
    // A refusal is retried at once; an error after stopping the meeting and n × 500 ms. Every
    // join first stops any earlier meeting and lets it settle for 300 ms.
    void joinAttempts_data()
    {
        // The last entry of attempts is also the time at which the whole join has to end. The
        // entries of stops begin with the clean-up at 0 that comes before the first attempt.
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<QList<int>>("attempts");
        QTest::addColumn<QList<int>>("stops");
        QTest::newRow("joined at once") << "joined" << true << QList<int> { 300 } << QList<int> { 0 };
        QTest::newRow("three refusals, no waits")
            << "refused refused refused" << false << QList<int> { 300, 300, 300 } << QList<int> { 0 };
        QTest::newRow("refused, then joined")
            << "refused joined" << true << QList<int> { 300, 300 } << QList<int> { 0 };
        // Attempt 1 errors at 300 and waits 500 ms, attempt 2 errors at 800 and waits 1000 ms,
        // attempt 3 errors at 1800 and ends the join. No stop follows the last error, so there are
        // three stops: the clean-up at 0 and one before each of the two retries.
        QTest::newRow("three errors, 500 and 1000 ms apart")
            << "error error error" << false << QList<int> { 300, 800, 1800 } << QList<int> { 0, 300, 800 };
        QTest::newRow("two errors, then joined")
            << "error error joined" << true << QList<int> { 300, 800, 1800 } << QList<int> { 0, 300, 800 };
        // Attempt 1 is refused at 300 and attempt 2 follows at the same instant. That one errors,
        // so the meeting is stopped at 300 and the wait is 2 × 500 ms: n is the number of the
        // attempt, not of the errors so far. Attempt 3 therefore falls at 1300, because the 300 ms
        // of settling are not added again after a retry's stop.
        QTest::newRow("refused, error, joined")
            << "refused error joined" << true << QList<int> { 300, 300, 1300 } << QList<int> { 0, 300 };
    }

    void joinAttempts()
    {
        QFETCH(QString, script);
        QFETCH(bool, joined);
        QFETCH(QList<int>, attempts);
        QFETCH(QList<int>, stops);
        ChimeTestRig rig;
        rig.meeting->joinOutcomes = outcomes(script);
        const qint64 start = rig.clock.monotonicMs();

        auto running = TaskTest::start(rig.engine->joinRoom(ChimeTestRig::credentials(), QStringLiteral("room-42")));
        // The join must still be running 1 ms before its last attempt and be finished at that
        // attempt's time. This also shows that a third failure is not followed by another wait.
        rig.clock.advance(attempts.last() - 1);
        QVERIFY(!running.done());
        rig.clock.advance(1);
        QVERIFY(running.done());

        QCOMPARE(running.result(), joined);
        QCOMPARE(rig.engine->isConnected(), joined);
        QCOMPARE(joinTimesSince(rig, start), attempts);
        QCOMPARE(stopTimesSince(rig, start), stops);
        QCOMPARE(rig.meeting->configured.size(), stops.size()); // configured again after each retry's stop
        QVERIFY(rig.notifications > 0);
        // Three refusals and three errors end alike, with these two lines logged once each; a join
        // that succeeded on a later attempt logs neither.
        QCOMPARE(count(rig, QStringLiteral("❌ ChimeService: Failed to join meeting after 3 attempts")), joined ? 0 : 1);
        QCOMPARE(count(rig, QStringLiteral("❌ ChimeService: Meeting active: false")), joined ? 0 : 1);
    }

    // The meeting's external id stands in for the room id and the attendee's for "user" only
    // when the records lack them.
    void joinInformation_data()
    {
        QTest::addColumn<bool>("meetingHasExternalId");
        QTest::addColumn<bool>("attendeeHasExternalId");
        QTest::addColumn<QString>("externalMeetingId");
        QTest::addColumn<QString>("externalUserId");
        QTest::newRow("both ids given") << true << true << "room-42"
                                        << "user-ada";
        QTest::newRow("meeting without external id") << false << true << "room-7"
                                                     << "user-ada";
        QTest::newRow("attendee without external id") << true << false << "room-42"
                                                      << "user";
    }

    void joinInformation()
    {
        QFETCH(bool, meetingHasExternalId);
        QFETCH(bool, attendeeHasExternalId);
        QFETCH(QString, externalMeetingId);
        QFETCH(QString, externalUserId);
        ChimeTestRig rig;
        Json json = meetingCredentialsSample();
        // The two ids go missing in different ways: one key is erased, the other is present but
        // null. The join below is given room-7 while the sample's own external id is room-42, so
        // the value that reaches the client tells which of the two was used.
        if (!meetingHasExternalId)
            json["meeting"].erase("ExternalMeetingId");
        if (!attendeeHasExternalId)
            json["attendee"]["ExternalUserId"] = nullptr;

        QVERIFY(rig.run(rig.engine->joinRoom(ChimeCredentials::fromJson(json), QStringLiteral("room-7"))));

        const MeetingJoinInfo expected {
            .meeting = {
                .meetingId = QStringLiteral("7a1c2e9d-4f7b-4c1e-9a3d-2b8e6f0c5d11"),
                .externalMeetingId = externalMeetingId,
                .mediaRegion = QStringLiteral("us-east-1"),
                .audioHostUrl = QStringLiteral("a1b2c3.k.m1.ue1.app.chime.aws:3478"),
                .audioFallbackUrl
                = QStringLiteral("wss://haxrp.m1.ue1.app.chime.aws:443/calls/7a1c2e9d-4f7b-4c1e-9a3d-2b8e6f0c5d11"),
                .signalingUrl
                = QStringLiteral("wss://signal.m1.ue1.app.chime.aws/control/7a1c2e9d-4f7b-4c1e-9a3d-2b8e6f0c5d11"),
                .turnControlUrl = QStringLiteral("https://2713.cell.us-east-1.meetings.chime.aws/v2/turn_sessions"),
            },
            .attendee = {
                .externalUserId = externalUserId,
                .attendeeId = ChimeTestRig::localAttendeeId(),
                .joinToken = ChimeTestRig::credentials().attendee.joinToken,
            },
        };
        // One entry only: the first attempt succeeds, so the client is configured a single time.
        // The record is then compared as a whole, which also catches two URLs put in each other's
        // place.
        QCOMPARE(rig.meeting->configured.size(), 1);
        QVERIFY(rig.meeting->configured.first() == expected);
        // The engine keeps the room id it was called with, even in the rows where the client was
        // given room-42 as the external id.
        QCOMPARE(rig.engine->currentRoomId(), std::optional<QString>(QStringLiteral("room-7")));
    }

    // The client's own texts may carry the join token; the log never does.
    void joinTokenStaysOutOfTheLog()
    {
        ChimeTestRig rig;
        const QString token = ChimeTestRig::credentials().attendee.joinToken;
        // The token is planted in the texts of four different failures: the clean-up stop, the
        // first join attempt, the mute toggle and the chat message. The stop's failure must not
        // end the join, and the second outcome lets the retry succeed.
        rig.meeting->stopError = "no meeting for " + token;
        rig.meeting->joinOutcomes
            = { Outcome { .kind = Outcome::error, .errorText = "rejected " + token }, Outcome {} };
        QVERIFY(rig.join());
        rig.meeting->stopError.reset();
        rig.meeting->toggleMuteError = "mute refused for " + token;
        rig.run(rig.engine->toggleAudio());
        rig.meeting->sendError = "send refused for " + token;
        QVERIFY(!rig.run(rig.engine->sendChatMessage(QStringLiteral("hi"))));
        rig.run(rig.engine->leaveRoom());

        const QStringList lines = rig.log.lines();
        // These four lines have to be there with the token replaced. Without them the loop below
        // would also pass for an engine that dropped the client's texts or logged nothing at all.
        QVERIFY(lines.contains(u"⚠️ ChimeService: Join threw error on attempt 1: rejected <join token>"));
        QVERIFY(lines.contains(u"🎥 ChimeService: Cleanup note (safe to ignore): no meeting for <join token>"));
        QVERIFY(lines.contains(u"❌ ChimeService: Error toggling audio - mute refused for <join token>"));
        QVERIFY(lines.contains(u"❌ ChimeService: Error sending message - send refused for <join token>"));
        for (const QString& line : lines)
            QVERIFY2(!line.contains(QLatin1String(kSampleJoinToken)), qPrintable(line));
    }

    // Participants follow the meeting's map in its order; whoever unmutes (or arrives unmuted)
    // becomes the active speaker, the last of them in map order, the own attendee included.
    void attendees_data()
    {
        // Each string in maps is one complete picture of the meeting, and the strings are
        // announced in turn, so a row needs two of them to show a change of mute state. Rows that
        // expect no speaker pass a null string, which the test recognises with isNull().
        QTest::addColumn<QStringList>("maps");
        QTest::addColumn<QString>("speaker"); // none: no speaker yet
        QTest::newRow("a remote arrives unmuted") << QStringList { "local:m bob" } << "bob";
        QTest::newRow("two arrive unmuted: the last in order") << QStringList { "local:m bob cy" } << "cy";
        QTest::newRow("a muted arrival names nobody") << QStringList { "local:m bob:m" } << QString();
        QTest::newRow("unmuting names the speaker") << QStringList { "local:m bob:m", "local:m bob" } << "bob";
        QTest::newRow("muting keeps the speaker") << QStringList { "local:m bob", "local:m bob:m" } << "bob";
        QTest::newRow("staying unmuted names nobody new") << QStringList { "local:m bob", "local:m bob cy:m" } << "bob";
        // Bob is still unmuted and comes later in the map, yet he is not named again. Only the
        // change from muted to unmuted counts, and in the second map the own attendee is the only
        // one to make it.
        QTest::newRow("the own attendee unmuting") << QStringList { "local:m bob", "local bob" } << "local";
    }

    void attendees()
    {
        QFETCH(QStringList, maps);
        QFETCH(QString, speaker);
        ChimeTestRig rig;
        QVERIFY(rig.join());
        for (const QString& map : maps)
            rig.meeting->announce(attendeeMap(map));

        const std::optional<QString> expectedSpeaker = speaker.isNull()
            ? std::nullopt
            : std::optional<QString>(speaker == u"local" ? ChimeTestRig::localAttendeeId() : speaker);
        QCOMPARE(rig.engine->activeSpeakerId(), expectedSpeaker);
        // Only the last map counts for the lists: participants() and participantInfo() must both
        // have its length and its order. Comparing them index by index would expose an entry left
        // over from an earlier map.
        const MeetingAttendeeMap last = attendeeMap(maps.last());
        QCOMPARE(rig.engine->participants().size(), last.size());
        QCOMPARE(rig.engine->participantInfo().size(), last.size());
        for (qsizetype i = 0; i < last.size(); ++i) {
            const VideoParticipant& participant = rig.engine->participants().at(i);
            QCOMPARE(participant.chimeAttendeeId, std::optional<QString>(last[i].attendeeId));
            QCOMPARE(participant.userId, last[i].externalUserId);
            QCOMPARE(participant.isMuted, last[i].isMuted);
            QCOMPARE(rig.engine->participantInfo().at(i).attendeeId, last[i].attendeeId);
            QCOMPARE(rig.engine->participantInfo().at(i).isMuted, last[i].isMuted);
        }
    }

    void participantRecords()
    {
        ChimeTestRig rig;
        QVERIFY(rig.join());
        // Bob comes with an external id but no separate display name, so "user-bob" is expected
        // below as his external id, his name and his username. His tile 7 goes with enabled video.
        rig.meeting->putAttendee(ChimeTestRig::remote(QStringLiteral("bob"), false, 7));

        const ParticipantInfo* bob = rig.engine->participantInfoFor(QStringLiteral("bob"));
        QVERIFY(bob);
        QCOMPARE(*bob,
            (ParticipantInfo { .attendeeId = "bob",
                .externalUserId = "user-bob",
                .name = "user-bob",
                .isMuted = false,
                .videoTileId = 7 }));
        // Bob is the last entry because the own attendee is already there from the join. After his
        // removal the list has one entry left, the own attendee.
        const VideoParticipant& participant = rig.engine->participants().last();
        QCOMPARE(participant.username, std::optional<QString>(QStringLiteral("user-bob")));
        QVERIFY(participant.isVideoEnabled);
        QVERIFY(!participant.isHost);
        QVERIFY(!participant.avatarUrl);
        // Exact equality is possible because the clock has not moved since Bob arrived, so his
        // time of arrival and this reading must be the same instant.
        QCOMPARE(participant.joinedAt.millisecondsSinceEpoch(), rig.clock.now().toMSecsSinceEpoch());

        rig.meeting->removeAttendee(QStringLiteral("bob"));
        QVERIFY(!rig.engine->participantInfoFor(QStringLiteral("bob")));
        QCOMPARE(rig.engine->participants().size(), 1);
    }

    // The lock waits 3 s for the operation in flight, then the next one proceeds all the same.
    // The overlapping join's map then reaches the engine after a newer join began: it is dropped.
    void lockOverlapAndStaleMap()
    {
        ChimeTestRig rig;
        rig.meeting->stopDelayMs = 4000; // the first join's clean-up hangs
        auto first = TaskTest::start(rig.engine->joinRoom(ChimeTestRig::credentials(), QStringLiteral("room-a")));
        // The first join has begun its stop by now and keeps the 4 s delay. Resetting it here
        // keeps the second join's clean-up instant; with both delayed, the second join could not
        // finish 300 ms after the lock gives way.
        rig.meeting->stopDelayMs = 0;
        auto second = TaskTest::start(rig.engine->joinRoom(ChimeTestRig::credentials(), QStringLiteral("room-b")));
        QVERIFY(rig.log.lines().contains(u"🔒 ChimeService: Waiting for in-flight operation before joinRoom"));

        rig.clock.advance(2999);
        QCOMPARE(count(rig, QStringLiteral("🎥 ChimeService: Joining room room-b")), 0);
        rig.clock.advance(1);
        QVERIFY(rig.log.lines().contains(u"⚠️ ChimeService: Lock wait timed out for joinRoom — proceeding"));
        QVERIFY(rig.log.lines().contains(u"🎥 ChimeService: Joining room room-b (gen=2)"));
        // The second join is let in at 3000, its stop returns at once, and after 300 ms of
        // settling it has joined at 3300. The first is still inside its stop, which lasts until
        // 4000.
        rig.clock.advance(300);
        QVERIFY(second.done());
        QVERIFY(second.result());
        QVERIFY(!first.done()); // both ran at once

        rig.clock.advance(1000); // the first join's clean-up ends at 4 s, its join at 4.3 s
        QVERIFY(first.done());
        QVERIFY(rig.log.lines().contains(u"🎥 ChimeService: Ignoring stale attendee update (gen=1, current=2)"));

        // Both joins' subscriptions hear the client; only the current one counts, once.
        const int before = rig.notifications;
        rig.meeting->putAttendee(ChimeTestRig::remote(QStringLiteral("bob")));
        // The first of the two lines dates from the first join's own map at 4.3 s. Bob's arrival
        // adds the second, because the older subscription hears him too, while the current one
        // takes him in and notifies once.
        QCOMPARE(count(rig, QStringLiteral("🎥 ChimeService: Ignoring stale attendee update")), 2);
        QVERIFY(rig.engine->participantInfoFor(QStringLiteral("bob")));
        QCOMPARE(rig.notifications, before + 1);
        QStringList heard;
        rig.engine->addMessageListener([&](const QString& type, const Json&, const QString&) { heard << type; });
        rig.meeting->deliver({ .senderAttendeeId = "bob", .senderExternalUserId = "user-bob", .text = "hello" });
        QCOMPARE(heard, QStringList { "chat" });
    }

    // After a lost join, each reconnection waits 3 s × n before joining again, and 3 s after a
    // failed one; the sixth gives up.
    void reconnection()
    {
        ChimeTestRig rig;
        // Three refusals use up one join, so 18 cover the first join and the five reconnections.
        // With fewer, a late reconnection would find the script empty and succeed.
        rig.meeting->joinOutcomes = outcomes(QString("refused ").repeated(18));
        QVERIFY(!rig.join());
        rig.engine->handleAppLifecycleChange(AppLifecycleState::resumed);
        QVERIFY(rig.log.lines().contains(u"🔄 ChimeService: App resumed - attempting reconnection"));

        for (int n = 1; n <= 5; ++n) {
            QCOMPARE(count(rig, QStringLiteral("🔄 ChimeService: Reconnection attempt %1/5").arg(n)), 1);
            QVERIFY(rig.engine->isReconnecting());
            const qsizetype joinsBefore = rig.meeting->joinTimes.size();
            rig.clock.advance(3000 * n - 1);
            // The n joins so far are the lost one and n − 1 earlier reconnections, so attempt n
            // has not begun to join 1 ms before its wait ends.
            QCOMPARE(count(rig, QStringLiteral("🎥 ChimeService: Joining room")), n);
            // The first millisecond ends the wait and the 300 ms are the settling time, after
            // which three refusals fall at one instant. For n = 2 this makes 6000 + 300 ms from
            // the line that announced the attempt.
            rig.clock.advance(1 + 300);
            QCOMPARE(rig.meeting->joinTimes.size(), joinsBefore + 3);
            QCOMPARE(count(rig, QStringLiteral("❌ ChimeService: Reconnection failed")), n);
            QVERIFY(!rig.engine->isReconnecting());
            rig.clock.advance(2999);
            QCOMPARE(count(rig, QStringLiteral("🔄 ChimeService: Reconnection attempt")), n);
            // Completes the 3 s pause and starts the next attempt, which is why the top of the
            // loop finds that attempt's line already logged. After n = 5 it is the sixth start,
            // which only reports that the maximum is reached.
            rig.clock.advance(1);
        }
        QVERIFY(rig.log.lines().contains(u"❌ ChimeService: Max reconnection attempts reached"));
        QCOMPARE(rig.engine->connectionQuality(), ChimeService::ConnectionQuality::disconnected);
        QVERIFY(!rig.engine->isReconnecting());
        const qsizetype joins = rig.meeting->joinTimes.size();
        // Two minutes are far longer than the longest wait above, 15 s for the fifth attempt, so a
        // timer still running after the engine gave up would show as another join.
        rig.clock.advance(120'000);
        QCOMPARE(rig.meeting->joinTimes.size(), joins);
    }

    // A meeting that the client loses (its page crashed, stopped answering, or its connection
    // ended) is a lost connection: the engine leaves the connected state and reports it, then
    // reconnects by its rules (3 s × n, five attempts) and, once back, brings the camera and the
    // microphone back as they were. rejoins: how many reconnection joins fail before one works
    // (5: none works).
    void lostMeeting_data()
    {
        QTest::addColumn<int>("failures");
        QTest::newRow("back at the first attempt") << 0;
        QTest::newRow("back at the third attempt") << 2;
        QTest::newRow("never back") << 5;
    }

    void lostMeeting()
    {
        QFETCH(int, failures);
        ChimeTestRig rig;
        QVERIFY(rig.join());
        // A join leaves the camera off and the microphone muted. Switching both on first is what
        // makes their state after the reconnection a proof that the earlier state was restored.
        rig.run(rig.engine->toggleVideo());
        rig.run(rig.engine->ensureAudioUnmuted());
        QVERIFY(rig.engine->isVideoEnabled() && rig.engine->isAudioEnabled());
        rig.meeting->putAttendee(ChimeTestRig::remote(QStringLiteral("bob"), false, 7));
        const int before = rig.notifications;

        rig.meeting->loseMeeting(QStringLiteral("The meeting page stopped answering"));

        // The clock has not moved since the loss, so all of this has to happen while the client
        // reports it: leaving the connected state, lowering the quality, notifying and announcing
        // attempt 1.
        QVERIFY(!rig.engine->isConnected());
        QCOMPARE(rig.engine->connectionQuality(), ChimeService::ConnectionQuality::disconnected);
        QVERIFY(rig.engine->isReconnecting());
        QVERIFY(rig.notifications > before);
        QVERIFY(rig.log.lines().contains(u"⚠️ ChimeService: Meeting lost - The meeting page stopped answering"));
        QCOMPARE(count(rig, QStringLiteral("🔄 ChimeService: Reconnection attempt 1/5")), 1);

        // A reconnection fails only after three refusals, hence three words for each failure. The
        // script can still be set after the loss because the first reconnection joins no earlier
        // than 3300 ms from now.
        QString refusals;
        for (int i = 0; i < failures; ++i)
            refusals += QStringLiteral("refused refused refused ");
        rig.meeting->joinOutcomes = outcomes(refusals);
        const qint64 start = rig.clock.monotonicMs();
        QList<int> attemptsAt;
        for (int n = 1; n <= std::min(failures + 1, 5); ++n) {
            const qsizetype joins = rig.meeting->joinTimes.size();
            rig.clock.advanceUntil([&] { return rig.meeting->joinTimes.size() > joins; }, 20'000, 100);
            // Takes the time the client recorded for the first join of this attempt, not the
            // clock's present reading, so the steps in which the clock was moved do not blur the
            // result.
            attemptsAt << int(rig.meeting->joinTimes.at(joins) - start);
            rig.clock.advance(400);
        }
        // Attempt n waits 3 s × n (after the 3 s that follow a failed one), then 300 ms for the
        // cleanup of the meeting before it.
        const QList<int> expected = QList<int> { 3300, 12'600, 24'900, 40'200, 58'500 }.mid(0, attemptsAt.size());
        // Each time builds on the one before: 0 + 3000 + 300 = 3300, then 3300 + 3000 + 6000 + 300
        // = 12 600, then 12 600 + 3000 + 9000 + 300 = 24 900, and so on with 12 s and 15 s. A row
        // that gets back at the third attempt compares only the first three.
        QCOMPARE(attemptsAt, expected);

        if (failures >= 5) {
            // The fifth attempt failed at 58 500 and the loop has moved on by 400 ms since. These
            // 5 s take the clock past the 3 s pause at whose end the engine gives up.
            rig.clock.advance(5000);
            QVERIFY(rig.log.lines().contains(u"❌ ChimeService: Max reconnection attempts reached"));
            QVERIFY(!rig.engine->isConnected());
            QCOMPARE(rig.engine->connectionQuality(), ChimeService::ConnectionQuality::disconnected);
            return;
        }
        rig.clock.advance(2000);
        QVERIFY(rig.log.lines().contains(u"✅ ChimeService: Reconnection successful"));
        QVERIFY(rig.engine->isConnected() && !rig.engine->isReconnecting());
        QCOMPARE(rig.engine->connectionQuality(), ChimeService::ConnectionQuality::excellent);
        // A meeting joined afresh starts with the camera off and muted: both come back.
        QVERIFY(rig.engine->isVideoEnabled());
        QVERIFY(rig.engine->isAudioEnabled());
        // Asks the meeting's own record as well, since the engine's flags could read true without
        // the camera or the microphone having been switched on in the new meeting.
        QVERIFY(rig.meeting->localAttendee()->isVideoOn && !rig.meeting->localAttendee()->isMuted);
    }

    // A loss reported for a meeting the engine no longer holds (left, or not joined) changes
    // nothing.
    void lostMeetingAfterLeaving()
    {
        ChimeTestRig rig;
        QVERIFY(rig.join());
        rig.run(rig.engine->leaveRoom());
        const int before = rig.notifications;
        rig.meeting->loseMeeting();
        // A minute is longer than the first reconnection's wait and several heartbeats, so a timer
        // that outlived the leave would show as a notification or a log line.
        rig.clock.advance(60'000);
        QCOMPARE(rig.notifications, before);
        QCOMPARE(count(rig, QStringLiteral("⚠️ ChimeService: Meeting lost")), 0);
        QCOMPARE(count(rig, QStringLiteral("🔄 ChimeService: Reconnection attempt")), 0);
    }

    // The devices come from the meeting: a call joins without a missing camera or microphone
    // (the camera cannot come on, the microphone cannot unmute) and says so.
    void devices_data()
    {
        // The shared rows have to supply the bool columns camera and microphone, since devices()
        // fetches them by these names.
        addDeviceRows();
    }

    void devices()
    {
        QFETCH(bool, camera);
        QFETCH(bool, microphone);
        ChimeTestRig rig;
        rig.meeting->setDevices({ .camera = camera, .microphone = microphone });
        QVERIFY(rig.join());
        QCOMPARE(rig.engine->isCameraAvailable(), camera);
        QCOMPARE(rig.engine->isMicrophoneAvailable(), microphone);

        // Both start off after the join, so each flag should end up equal to its device's
        // presence: a device that is there comes on, a missing one leaves its flag false.
        rig.run(rig.engine->toggleVideo());
        rig.run(rig.engine->ensureAudioUnmuted());
        QCOMPARE(rig.engine->isVideoEnabled(), camera);
        QCOMPARE(rig.engine->isAudioEnabled(), microphone);

        const int before = rig.notifications;
        rig.meeting->setDevices({ .camera = true, .microphone = true });
        QVERIFY(rig.engine->isCameraAvailable() && rig.engine->isMicrophoneAvailable());
        // Reporting both devices present is news only if one was missing before. In a row that
        // already had both, the same report must notify nobody.
        QCOMPARE(rig.notifications > before, !camera || !microphone);
    }

    // Without network a reconnection is put off without a timer; the network's return starts the
    // next attempt. A successful one resets the count.
    void reconnectionWaitsForTheNetwork()
    {
        ChimeTestRig rig;
        QVERIFY(rig.join()); // follows the network from here on
        rig.meeting->joinOutcomes = outcomes("refused refused refused");
        QVERIFY(!rig.join());
        // The engine reacts to a change of the network, so it has to go away first before its
        // return can start attempt 1.
        rig.connectivity->change({ ConnectivityResult::none });
        rig.connectivity->change({ ConnectivityResult::wifi });
        QVERIFY(rig.log.lines().contains(u"🔄 ChimeService: Network restored - attempting reconnection"));
        QVERIFY(rig.log.lines().contains(u"🔄 ChimeService: Reconnection attempt 1/5"));

        // The network goes during the 3 s wait of attempt 1. When the wait ends the attempt is put
        // off but stays counted, so the network's return below starts 2/5, which waits 6 s and
        // then settles for 300 ms.
        rig.connectivity->change({ ConnectivityResult::none });
        rig.clock.advance(3000);
        QVERIFY(rig.log.lines().contains(u"⚠️ ChimeService: No network - postponing reconnection"));
        QVERIFY(!rig.engine->isReconnecting());
        const qsizetype joins = rig.meeting->joinTimes.size();
        rig.clock.advance(120'000);
        QCOMPARE(rig.meeting->joinTimes.size(), joins);

        // One report can name several connections at once; ethernet together with a VPN counts as
        // having network.
        rig.connectivity->change({ ConnectivityResult::ethernet, ConnectivityResult::vpn });
        QVERIFY(rig.log.lines().contains(u"🔄 ChimeService: Reconnection attempt 2/5"));
        rig.clock.advance(6000 + 300);
        QVERIFY(rig.log.lines().contains(u"✅ ChimeService: Reconnection successful"));
        QVERIFY(rig.engine->isConnected());
        QCOMPARE(rig.engine->connectionQuality(), ChimeService::ConnectionQuality::excellent);
    }

    // Every 10 s the quality follows the flags: not connected, reconnecting, network, else fair;
    // a listener hears of it only when it changed.
    void heartbeat_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<ChimeService::ConnectionQuality>("quality");
        QTest::addColumn<bool>("notified");
        using Quality = ChimeService::ConnectionQuality;
        QTest::newRow("connected with network") << int(connectedOnline) << Quality::excellent << false;
        // Losing the network marks the quality disconnected at once. The beat then finds the
        // meeting still held and raises it to fair, and that change is what notifies.
        QTest::newRow("connected without network") << int(connectedOffline) << Quality::fair << true;
        QTest::newRow("not connected") << int(notConnected) << Quality::disconnected << true;
        QTest::newRow("reconnecting") << int(reconnectingWhileConnected) << Quality::poor << true;
    }

    void heartbeat()
    {
        QFETCH(int, setup);
        QFETCH(ChimeService::ConnectionQuality, quality);
        QFETCH(bool, notified);
        ChimeTestRig rig;
        QVERIFY(rig.join()); // the heartbeat starts here
        switch (Heartbeat(setup)) {
        case connectedOnline:
            break;
        case connectedOffline:
            rig.connectivity->change({ ConnectivityResult::none });
            QCOMPARE(rig.engine->connectionQuality(), ChimeService::ConnectionQuality::disconnected);
            break;
        case notConnected:
            rig.meeting->joinOutcomes = outcomes("refused refused refused");
            QVERIFY(!rig.join());
            break;
        case reconnectingWhileConnected:
            rig.meeting->joinOutcomes = outcomes("refused refused refused");
            QVERIFY(!rig.join());
            rig.connectivity->change({ ConnectivityResult::none });
            rig.connectivity->change({ ConnectivityResult::wifi }); // a reconnection waits 3 s
            QVERIFY(rig.join()); // the owner joins meanwhile
            // The reconnection's own join hangs in its attempt past the next beat.
            rig.meeting->joinOutcomes = { Outcome { .kind = Outcome::joined, .delayMs = 20'000 } };
            // The reconnection ends its 3 s wait and joins 300 ms later, well before the 10 s are
            // over, and the 20 s answer keeps it in flight through the beat. The slow outcome had
            // to be set after the owner's join, which would otherwise have taken it.
            QVERIFY(rig.engine->isReconnecting() && rig.engine->isConnected());
            break;
        }
        // Read only after the set-up, so that notifications from the joins and network changes
        // above are not taken for the beat's.
        const int before = rig.notifications;
        rig.clock.advance(10'000);

        QCOMPARE(rig.engine->connectionQuality(), quality);
        QCOMPARE(rig.notifications > before, notified);
    }

    // Losing the network keeps the meeting and marks the quality at once; its return restores
    // the quality at once. A repeated report is one change.
    void networkLostAndBack()
    {
        ChimeTestRig rig;
        QVERIFY(rig.join());
        const qsizetype stops = rig.meeting->stopTimes.size();
        int before = rig.notifications;

        rig.connectivity->change({ ConnectivityResult::none });
        QCOMPARE(rig.engine->connectionQuality(), ChimeService::ConnectionQuality::disconnected);
        QVERIFY(rig.engine->isConnected());
        QCOMPARE(rig.meeting->stopTimes.size(), stops);
        QVERIFY(rig.notifications > before);
        QVERIFY(rig.log.lines().contains(u"⚠️ ChimeService: Network lost - user may experience issues"));

        before = rig.notifications;
        rig.connectivity->change({ ConnectivityResult::none });
        QCOMPARE(rig.notifications, before);
        QCOMPARE(count(rig, QStringLiteral("🌐 ChimeService: Network disconnected")), 1);

        rig.connectivity->change({ ConnectivityResult::mobile });
        QCOMPARE(rig.engine->connectionQuality(), ChimeService::ConnectionQuality::excellent);
        QVERIFY(rig.log.lines().contains(u"✅ ChimeService: Network restored"));
        // The meeting was kept throughout, so the network's return has only the quality to correct
        // and no reconnection to start.
        QCOMPARE(count(rig, QStringLiteral("🔄 ChimeService: Reconnection attempt")), 0);
    }

    // In the background the camera goes off; back in front it comes on again 500 ms later, or
    // only the flag follows when the meeting already shows video. A disposed or destroyed
    // engine turns no camera on.
    void lifecycle_data()
    {
        QTest::addColumn<int>("background");
        QTest::addColumn<bool>("cameraOn");
        QTest::addColumn<bool>("meetingShowsVideo");
        QTest::addColumn<int>("ending");
        // Camera toggles the client receives after the set-up: 2 means off for the background and
        // on again, 1 means off without a second toggle, 0 means the camera was left alone.
        QTest::addColumn<int>("toggles");
        QTest::addColumn<bool>("videoEnabled");
        QTest::addColumn<QString>("logLine");
        const int paused = int(AppLifecycleState::paused);
        const int inactive = int(AppLifecycleState::inactive);
        QTest::newRow("paused with the camera on: restored")
            << paused << true << false << int(resumes) << 2 << true << "📱 ChimeService: Restoring video NOW";
        QTest::newRow("inactive, video already on: only the flag")
            << inactive << true << true << int(resumes) << 1 << true
            << "📱 ChimeService: Video already on in SDK, updating local state";
        QTest::newRow("camera off: nothing to restore")
            << paused << false << false << int(resumes) << 0 << false
            << "📱 ChimeService: Video was not enabled before background, no restore needed";
        QTest::newRow("hidden is ignored") << int(AppLifecycleState::hidden) << true << false << int(resumes) << 0
                                           << true << "📱 ChimeService: Ignoring lifecycle state hidden";
        QTest::newRow("disposed before the restore")
            << paused << true << false << int(disposedBeforeRestore) << 1 << false << QString();
        QTest::newRow("destroyed before the restore")
            << paused << true << false << int(destroyedBeforeRestore) << 1 << false << QString();
    }

    void lifecycle()
    {
        QFETCH(int, background);
        QFETCH(bool, cameraOn);
        QFETCH(bool, meetingShowsVideo);
        QFETCH(int, ending);
        QFETCH(int, toggles);
        QFETCH(bool, videoEnabled);
        QFETCH(QString, logLine);
        ChimeTestRig rig;
        QVERIFY(rig.join());
        if (cameraOn)
            rig.run(rig.engine->toggleVideo());
        QCOMPARE(rig.engine->isVideoEnabled(), cameraOn);
        // Discards the toggle that switched the camera on for the set-up, so that the number at
        // the end covers only the background and the return.
        rig.meeting->toggleVideoCount = 0;

        rig.engine->handleAppLifecycleChange(AppLifecycleState(background));
        rig.clock.advance(1000);
        // Set after the switch-off for the background has had a second to settle, so the report
        // affects only the return to the front. There the engine finds video already on and has
        // nothing to toggle.
        if (meetingShowsVideo)
            rig.meeting->reportedVideoOn = true;
        rig.engine->handleAppLifecycleChange(AppLifecycleState::resumed);
        if (ending == disposedBeforeRestore)
            rig.engine->dispose();
        else if (ending == destroyedBeforeRestore)
            rig.engine.reset();
        const int toggledBefore = rig.meeting->toggleVideoCount;
        rig.clock.advance(499);
        QCOMPARE(rig.meeting->toggleVideoCount, toggledBefore);
        // The first millisecond reaches the 500 ms at which the restore starts. The other 200 let
        // its toggle settle, since the engine's flag is not ready before that.
        rig.clock.advance(1 + 200);

        QCOMPARE(rig.meeting->toggleVideoCount, toggles);
        if (ending == resumes)
            QCOMPARE(rig.engine->isVideoEnabled(), videoEnabled);
        if (!logLine.isEmpty())
            QVERIFY2(rig.log.lines().contains(logLine), qPrintable(rig.log.lines().join(u'\n')));
        QCOMPARE(
            count(rig, QStringLiteral("📱 ChimeService: Restoring video NOW")) > 0, ending == resumes && toggles == 2);
    }

    void togglesWhileNotConnected_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("microphone") << "toggleAudio"
                                    << "❌ ChimeService: Cannot toggle audio - not connected";
        QTest::newRow("camera") << "toggleVideo"
                                << "❌ ChimeService: Cannot toggle video - not connected";
        QTest::newRow("unmute") << "ensureAudioUnmuted"
                                << "❌ ChimeService: Cannot ensure audio - not connected";
        QTest::newRow("switch camera") << "switchCamera"
                                       << "❌ ChimeService: Cannot switch camera - not connected or video disabled";
    }

    void togglesWhileNotConnected()
    {
        QFETCH(QString, operation);
        QFETCH(QString, logLine);
        ChimeTestRig rig;

        rig.run(engineOperation(*rig.engine, operation));

        QCOMPARE(rig.notifications, 0);
        QCOMPARE(rig.meeting->toggleVideoCount + rig.meeting->toggleMuteCount, 0);
        // Both flags are true before the first join, so an audio or video toggle that went ahead
        // without a meeting would leave one of them false.
        QVERIFY(rig.engine->isAudioEnabled() && rig.engine->isVideoEnabled());
        QVERIFY(rig.log.lines().contains(logLine));
    }

    // The camera toggle settles after 200 ms, the microphone's after 100 ms.
    void toggleTimes_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("settleMs");
        QTest::newRow("camera") << "toggleVideo" << 200;
        QTest::newRow("microphone") << "toggleAudio" << 100;
    }

    void toggleTimes()
    {
        QFETCH(QString, operation);
        QFETCH(int, settleMs);
        ChimeTestRig rig;
        QVERIFY(rig.join());
        QVERIFY(!rig.engine->isVideoEnabled() && !rig.engine->isAudioEnabled()); // joined muted, camera off

        auto running = TaskTest::start(engineOperation(*rig.engine, operation));
        // One millisecond short of the settling time the operation must still be waiting, so a
        // shorter wait in the engine fails here and a longer one fails after the next step.
        rig.clock.advance(settleMs - 1);
        QVERIFY(!running.done());
        rig.clock.advance(1);
        QVERIFY(running.done());
        QVERIFY(operation == u"toggleVideo" ? rig.engine->isVideoEnabled() : rig.engine->isAudioEnabled());
    }

    // When the meeting reports another camera state than the toggle asked for, the own video
    // tile decides.
    void toggleVideoSettles_data()
    {
        QTest::addColumn<bool>("cameraOn");
        QTest::addColumn<QString>("reported"); // "": the meeting reports its own flag
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("videoEnabled");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("on as asked") << false << ""
                                     << "" << true << "🎥 ChimeService: Video enabled";
        QTest::newRow("off as asked") << true << ""
                                      << "" << false << "🎥 ChimeService: Video disabled";
        // The camera starts off and the toggle asks for on. The client reports off, but the own
        // attendee has a tile by then, so the flag ends up true. The next row is the mirror image:
        // asked off, reported on, no tile, so false.
        QTest::newRow("reported off, own tile shown")
            << false << "off"
            << "" << true << "🎥 ChimeService: SDK state mismatch - localAttendee hasVideoTile=true";
        QTest::newRow("reported on, no own tile")
            << true << "on"
            << "" << false << "🎥 ChimeService: SDK state mismatch - localAttendee hasVideoTile=false";
        QTest::newRow("refused: the flag stays")
            << false << ""
            << "camera busy" << false << "❌ ChimeService: Error toggling video - camera busy";
    }

    void toggleVideoSettles()
    {
        QFETCH(bool, cameraOn);
        QFETCH(QString, reported);
        QFETCH(QString, error);
        QFETCH(bool, videoEnabled);
        QFETCH(QString, logLine);
        ChimeTestRig rig;
        QVERIFY(rig.join());
        if (cameraOn)
            rig.run(rig.engine->toggleVideo());
        // Set only after the toggle that prepared the camera, so the false report meets the toggle
        // under test and not the preparation.
        if (!reported.isEmpty())
            rig.meeting->reportedVideoOn = reported == u"on";
        if (!error.isEmpty())
            rig.meeting->toggleVideoError = error;

        rig.run(rig.engine->toggleVideo());

        QCOMPARE(rig.engine->isVideoEnabled(), videoEnabled);
        QVERIFY2(rig.log.lines().contains(logLine), qPrintable(rig.log.lines().join(u'\n')));
    }

    // Unmuting a muted microphone notifies; an unmuted one only sets the flag.
    void ensureAudioUnmuted_data()
    {
        QTest::addColumn<bool>("muted");
        QTest::addColumn<int>("toggles");
        QTest::addColumn<bool>("notified");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("muted") << true << 1 << true
                               << "🔊 ChimeService: After unmute - muteStatus=false, isAudioEnabled=true";
        QTest::newRow("unmuted") << false << 0 << false << "🔊 ChimeService: Audio already unmuted";
    }

    void ensureAudioUnmuted()
    {
        QFETCH(bool, muted);
        QFETCH(int, toggles);
        QFETCH(bool, notified);
        QFETCH(QString, logLine);
        ChimeTestRig rig;
        QVERIFY(rig.join()); // joined muted
        QVERIFY(!rig.engine->isAudioEnabled());
        // The client now reports an open microphone while the engine's flag still says off. The
        // engine has to believe the client and correct its flag without toggling, because a toggle
        // would mute it.
        if (!muted)
            rig.meeting->reportedMuted = false;
        const int before = rig.notifications;

        rig.run(rig.engine->ensureAudioUnmuted());

        QVERIFY(rig.engine->isAudioEnabled());
        QCOMPARE(rig.meeting->toggleMuteCount, toggles);
        QCOMPARE(rig.notifications > before, notified);
        QVERIFY(rig.log.lines().contains(logLine));
    }

    // Leaving resets the call and drops every listener: an owner that joins again adds its own
    // again.
    void leaveRoomResetsAndDropsListeners()
    {
        ChimeTestRig rig;
        QVERIFY(rig.join());
        int heard = 0;
        rig.engine->addMessageListener([&](const QString&, const Json&, const QString&) { ++heard; });
        rig.meeting->putAttendee(ChimeTestRig::remote(QStringLiteral("bob")));
        // Moves the quality away from excellent, so that finding excellent again after leaving
        // proves a reset and not merely an untouched value.
        rig.connectivity->change({ ConnectivityResult::none });
        const qsizetype stops = rig.meeting->stopTimes.size();

        rig.run(rig.engine->leaveRoom());

        QCOMPARE(rig.meeting->stopTimes.size(), stops + 1);
        QVERIFY(rig.log.lines().contains(u"🎥 ChimeService: Left room successfully, state reset"));
        QVERIFY(!rig.engine->isConnected());
        QVERIFY(!rig.engine->currentRoomId());
        QVERIFY(rig.engine->participants().isEmpty() && rig.engine->participantInfo().isEmpty());
        QVERIFY(!rig.engine->activeSpeakerId());
        // The flags return to their values from before the first join, which are both true, and
        // not to the off state in which this call left them.
        QVERIFY(rig.engine->isAudioEnabled() && rig.engine->isVideoEnabled());
        QCOMPARE(rig.engine->connectionQuality(), ChimeService::ConnectionQuality::excellent);

        // Joining again gives the message below a meeting to arrive in. The silence of the old
        // listener then shows that it was dropped and not just that nothing was delivered.
        QVERIFY(rig.join());
        rig.meeting->deliver({ .senderAttendeeId = "bob", .senderExternalUserId = "user-bob", .text = "hello" });
        QCOMPARE(heard, 0);
    }

    // Disposing while connected leaves the meeting without waiting (its failure is only
    // logged) and ends every notification; a second dispose and a later leave only log.
    void dispose_data()
    {
        QTest::addColumn<QString>("stopError");
        QTest::newRow("the meeting stops") << QString();
        QTest::newRow("the stop fails") << "already stopped";
    }

    void dispose()
    {
        QFETCH(QString, stopError);
        ChimeTestRig rig;
        QVERIFY(rig.join());
        // Set after the join, so the failure strikes the stop made by dispose and not the clean-up
        // before joining. A null string means that no failure is wanted.
        if (!stopError.isNull())
            rig.meeting->stopError = stopError;
        const qsizetype stops = rig.meeting->stopTimes.size();

        rig.engine->dispose();
        // The clock has not moved since dispose, so the stop has to be asked for within the call
        // itself, whether it then succeeds or fails.
        QCOMPARE(rig.meeting->stopTimes.size(), stops + 1);
        QVERIFY(rig.log.lines().contains(u"🎥 ChimeService: Stopping meeting synchronously in dispose"));
        QCOMPARE(count(rig, QStringLiteral("🎥 ChimeService: stopMeeting error during dispose (safe to ignore): ")),
            stopError.isNull() ? 0 : 1);

        // From here on an attendee's arrival, a network change and a minute of possible heartbeats
        // must not raise the count.
        const int notifications = rig.notifications;
        rig.meeting->putAttendee(ChimeTestRig::remote(QStringLiteral("bob")));
        rig.connectivity->change({ ConnectivityResult::none });
        rig.clock.advance(60'000);
        QCOMPARE(rig.notifications, notifications);

        rig.engine->dispose();
        QVERIFY(rig.log.lines().contains(u"🎥 ChimeService: Already disposed, skipping"));
        rig.run(rig.engine->leaveRoom());
        QVERIFY(rig.log.lines().contains(u"🎥 ChimeService: Cannot leave room - already disposed"));
        QCOMPARE(rig.meeting->stopTimes.size(), stops + 1);
    }

    // A join that the meeting answers after its engine was disposed or destroyed leaves the
    // meeting again instead of keeping camera and microphone on for nobody.
    void goneWhileJoining_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("disposed") << false;
        QTest::newRow("destroyed") << true;
    }

    void goneWhileJoining()
    {
        QFETCH(bool, destroyed);
        ChimeTestRig rig;
        rig.meeting->joinOutcomes = { Outcome { .kind = Outcome::joined, .delayMs = 1000 } };
        const qint64 start = rig.clock.monotonicMs();
        auto running = TaskTest::start(rig.engine->joinRoom(ChimeTestRig::credentials(), QStringLiteral("room-42")));
        rig.clock.advance(800); // the attempt began at 300 and is answered at 1300
        if (destroyed)
            rig.engine.reset();
        else
            rig.engine->dispose();
        const int notifications = rig.notifications;

        // Takes the clock to 1400, past the client's answer at 1300. The join's task must still
        // finish and return false then, even in the row where the engine it was started on no
        // longer exists.
        rig.clock.advance(600);

        QVERIFY(running.done());
        QVERIFY(!running.result());
        // The stop at 0 is the clean-up before joining, the one at 1300 comes with the late
        // answer. None falls at 800: the meeting was not joined yet when the engine went, so
        // leaving it is up to the join once it is answered.
        QCOMPARE(stopTimesSince(rig, start), (QList<int> { 0, 1300 }));
        QVERIFY(!rig.meeting->isActive());
        QVERIFY(rig.log.lines().contains(u"🎥 ChimeService: Disposed while joining - leaving the meeting"));
        QCOMPARE(rig.notifications, notifications);
        if (!destroyed)
            QVERIFY(!rig.engine->isConnected());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so moc's output has
// to be included after it. Qt Test finds the private slots through that output and pairs each test
// with the slot of the same name ending in _data.
TALVIO_TEST_GUILESS_MAIN(TestChimeService)
#include "tst_chime_service.moc"
