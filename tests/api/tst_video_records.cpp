/*
 * Checks how call, matchmaking, room, meeting and safety records are read from JSON and written
 * back. Literal JSON or a shared meeting sample goes through a record's fromJson; the tests then
 * compare fields, flags or the dumped toJson text, or expect a JsonFormatError. Data-driven tests
 * pair a slot with its _data slot, whose column names and types must match the QFETCH lines.
 * Records that fall back to the present moment read it from a VirtualClock, which has to exist
 * before the parse. No test depends on another's result.
 */
#include "app/models/call_answer_response.h"
#include "app/models/call_status_response.h"
#include "app/models/chime_credentials.h"
#include "app/models/frame_analysis_result.h"
#include "app/models/matchmaking_status.h"
#include "app/models/report_type.h"
#include "app/models/video_room.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

namespace {

// Turns a row's text into the Json value that the fromJson functions take. Several failure tests
// call it inside the checked expression, so a JsonFormatError raised here would pass them as well:
// a row's text has to be well-formed JSON for the row to say anything about the record.
Json videoRecordsParse(const QByteArray& text)
{
    return WireJson::parse(text);
}

// Raw strings inside the test class hold no "//": the meta-object compiler takes it for a comment.

const QByteArray kRoom = R"({"room_id":"r-1","room_type":"GROUP","created_at":"2026-01-15T10:00:00Z"})";
// Carries a quarter second in joined_at, so participantDefaultsAndOrder also shows that
// milliseconds survive reading and writing: .250Z comes back as .250Z.
const QByteArray kParticipant = R"({"user_id":"u-1","joined_at":"2026-01-15T10:01:00.250Z"})";

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot named like another plus
// _data is not run as a test but fills the table for that other slot, which then runs once per
// row.
class TestVideoRecords : public QObject {
    Q_OBJECT

private slots:
    // ---- MatchmakingStatus ----

    void statusDefaultsAndFlags()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, matched);
        QFETCH(bool, privateRoom);
        QFETCH(QString, partnerImage);
        // Has to be set up before fromJson runs, because the inputs carry no joined_at and the
        // record then takes the current time from this clock. The QDateTime names no zone, so it
        // is local time.
        VirtualClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
        const MatchmakingStatus status = MatchmakingStatus::fromJson(videoRecordsParse(json));
        QCOMPARE(status.isMatched(), matched);
        QCOMPARE(status.isPrivateRoom(), privateRoom);
        QCOMPARE(status.partnerImageUrl.value_or("<none>"), partnerImage);
        QCOMPARE(status.queuePosition, 0);
        QCOMPARE(status.estimatedWaitSeconds, 0);
        QVERIFY(!status.hasWaitData);
        QVERIFY(!status.groupMode);
        QVERIFY(!status.partnerIsVerified.has_value());
        // The estimate stays empty both when the key is absent and when wait_estimate is 12, as in
        // the row "estimate not an object": a value of another kind is dropped there instead of
        // failing the record.
        QVERIFY(!status.waitEstimate.has_value());
        // Without joined_at: the moment of reading, on the local clock.
        QCOMPARE(status.joinedAt.millisecondsSinceEpoch(), clock.nowMs());
        QCOMPARE(status.joinedAt.zone(), IsoDateTime::Zone::Local);
    }
    void statusDefaultsAndFlags_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<bool>("privateRoom");
        QTest::addColumn<QString>("partnerImage");
        QTest::newRow("waiting") << QByteArray(R"({"status":"WAITING"})") << false << false << "<none>";
        // The status text alone does not make a match: isMatched also needs a room_id. The next
        // row adds one and flips the flag.
        QTest::newRow("matched without room") << QByteArray(R"({"status":"MATCHED"})") << false << false << "<none>";
        QTest::newRow("matched") << QByteArray(R"({"status":"MATCHED","room_id":"r"})") << true << false << "<none>";
        QTest::newRow("private") << QByteArray(R"({"status":"MATCHED","room_id":"r","custom_room_id":"c"})") << true
                                 << true << "<none>";
        // An empty custom_room_id counts as no private room, so the flag looks at the content of
        // the text and not just at the presence of the key.
        QTest::newRow("empty custom room")
            << QByteArray(R"({"status":"WAITING","custom_room_id":""})") << false << false << "<none>";
        QTest::newRow("estimate not an object")
            << QByteArray(R"({"status":"WAITING","wait_estimate":12})") << false << false << "<none>";
        QTest::newRow("image_url only") << QByteArray(R"({"status":"WAITING","image_url":"photo-4"})") << false << false
                                        << "photo-4";
        // The record's own order of keys decides, not the order in the text. partner_image_url is
        // null and is passed over; profile_image_url is then taken before image_url, although
        // image_url comes earlier in the JSON. The result is photo-3, not photo-4.
        QTest::newRow("first photo key with a value") << QByteArray(
            R"({"status":"WAITING","partner_image_url":null,"image_url":"photo-4","profile_image_url":"photo-3"})")
                                                      << false << false << "photo-3";
    }

    // Absent keys mostly fall back to defaults, but a key that is present with the wrong kind is
    // an error. status is the exception: it has no default, so leaving it out or sending null
    // fails too.
    void statusFailsOnWrongKinds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no status") << QByteArray(R"({"room_id":"r"})");
        QTest::newRow("status null") << QByteArray(R"({"status":null})");
        QTest::newRow("position as text") << QByteArray(R"({"status":"W","queue_position":"3"})");
        // An integer field refuses 30.0 although its value is whole: the way the number is written
        // decides. A server that starts sending such numbers would therefore make the whole record
        // unreadable.
        QTest::newRow("wait with a fraction") << QByteArray(R"({"status":"W","estimated_wait_seconds":30.0})");
        QTest::newRow("interest not text") << QByteArray(R"({"status":"W","interests":["music",2]})");
        // An unreadable joined_at fails the record, while an unreadable stats_as_of inside the
        // estimate merely reads as none; see waitEstimateDefaultsAndUnreadableTime.
        QTest::newRow("joined_at not a date") << QByteArray(R"({"status":"W","joined_at":"yesterday"})");
        QTest::newRow("verified as text") << QByteArray(R"({"status":"W","partner_is_verified":"true"})");
        QTest::newRow("photo not text") << QByteArray(R"({"status":"W","partner_image_url":5})");
        QTest::newRow("estimate p50 as text") << QByteArray(R"({"status":"W","wait_estimate":{"p50_seconds":"9"}})");
        // Being lenient about the estimate's time covers text that is no date, such as "last
        // tuesday". A number in its place is still the wrong kind and fails.
        QTest::newRow("estimate stats not text") << QByteArray(R"({"status":"W","wait_estimate":{"stats_as_of":9}})");
    }
    void statusFailsOnWrongKinds()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, MatchmakingStatus::fromJson(videoRecordsParse(json)));
    }

    void waitEstimateDefaultsAndUnreadableTime()
    {
        // The estimate object is present but nearly empty, so its defaults become visible: zero
        // seconds, source "default" and confidence "low". Its time is text that cannot be read as
        // a date, which leaves statsAsOf empty without an error.
        const MatchmakingStatus status = MatchmakingStatus::fromJson(
            videoRecordsParse(R"({"status":"WAITING","wait_estimate":{"stats_as_of":"last tuesday","version":"v2"}})"));
        QVERIFY(status.waitEstimate.has_value());
        const WaitEstimateInfo& estimate = *status.waitEstimate;
        QCOMPARE(estimate.p50Seconds, 0);
        QCOMPARE(estimate.p75Seconds, 0);
        QCOMPARE(estimate.estimateSource, QString("default"));
        QCOMPARE(estimate.confidence, QString("low"));
        QVERIFY(!estimate.statsAsOf.has_value());
        // The empty time is written as an explicit null, not left out, and the unreadable text is
        // not carried along. Version v2, which was given, passes through unchanged.
        QCOMPARE(WireJson::dump(estimate.toJson()),
            QString(R"({"p50_seconds":0,"p75_seconds":0,"estimate_source":"default","confidence":"low",)"
                    R"("stats_as_of":null,"version":"v2"})"));
    }

    // Every key in its order; times with a zone come back as UTC, photo keys fold into one.
    void statusWritesItsKeysInOrder()
    {
        // Differs from the expected text in three places: joined_at has a +02:00 offset,
        // stats_as_of has no fraction, and the photo arrives under profile_image_url. Other keys
        // and values are the same on both sides.
        const QByteArray full
            = R"({"status":"MATCHED","room_id":"r-9","custom_room_id":null,"queue_position":2,)"
              R"("estimated_wait_seconds":40,"queue_size":11,"joined_at":"2026-01-15T12:00:00.123456+02:00",)"
              R"("interests":["music","faith"],"partner_name":"Maya","partner_age":27,)"
              R"("partner_location":"Austin","profile_image_url":"photo-m","partner_user_id":"p-1",)"
              R"("partner_is_verified":true,"confirmation_status":"pending","total_chatting":8,)"
              R"("total_searching":5,"queue_searching":3,"has_wait_data":true,)"
              R"("wait_estimate":{"p50_seconds":20,"p75_seconds":45,"estimate_source":"historical",)"
              R"("confidence":"medium","stats_as_of":"2026-01-15T11:00:00Z","version":"v2"},)"
              R"("queue_session_id":"q-1","reason_code":null,"peeps_remaining_today":2,"group_mode":false})";
        const MatchmakingStatus status = MatchmakingStatus::fromJson(videoRecordsParse(full));
        QVERIFY(status.isMatched());
        // 12:00:00.123456+02:00 becomes 10:00:00.123456Z, with the microseconds kept. 11:00:00Z
        // becomes 11:00:00.000Z, since at least three fraction digits are written. The photo
        // appears as partner_image_url, at the place where profile_image_url stood in the input.
        const QString expected
            = R"({"status":"MATCHED","room_id":"r-9","custom_room_id":null,"queue_position":2,"estimated_wait_seconds":40,)"
              R"("queue_size":11,"joined_at":"2026-01-15T10:00:00.123456Z","interests":["music","faith"],)"
              R"("partner_name":"Maya","partner_age":27,"partner_location":"Austin","partner_image_url":"photo-m",)"
              R"("partner_user_id":"p-1","partner_is_verified":true,"confirmation_status":"pending","total_chatting":8,)"
              R"("total_searching":5,"queue_searching":3,"has_wait_data":true,)"
              R"("wait_estimate":{"p50_seconds":20,"p75_seconds":45,"estimate_source":"historical",)"
              R"("confidence":"medium","stats_as_of":"2026-01-15T11:00:00.000Z","version":"v2"},)"
              R"("queue_session_id":"q-1","reason_code":null,"peeps_remaining_today":2,"group_mode":false})";
        QCOMPARE(WireJson::dump(status.toJson()), expected);
        // Reading the written form has to give an equal record, so the rewriting above happens
        // once and then settles: the UTC time and the folded photo key are read back to the same
        // values.
        QCOMPARE(MatchmakingStatus::fromJson(status.toJson()), status);
    }

    void clientMadeStatusCarriesOnlyItsText()
    {
        VirtualClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
        // A status made on the client has no JSON behind it; fromStatus sets the text and stamps
        // the time from the clock. The flag methods depend on that text.
        const MatchmakingStatus status = MatchmakingStatus::fromStatus(MatchmakingStatus::kAlreadyInQueue);
        QVERIFY(status.isAlreadyInQueue());
        QVERIFY(!status.isMatched() && !status.isNotInQueue() && !status.isTimeout());
        // Written without a Z or an offset, because the stamp is local time. A UTC stamp would end
        // in Z, as in the room texts below.
        QCOMPARE(status.joinedAt.toString(), QString("2026-03-02T09:30:00.000"));
        // Starts from a default record and sets just the two values that fromStatus is expected to
        // fill, so a further field that it changed and that the comparison covers would show up
        // here. joinedAt is copied since it was already checked against the clock.
        MatchmakingStatus expected;
        expected.status = QStringLiteral("ALREADY_IN_QUEUE");
        expected.joinedAt = status.joinedAt;
        QCOMPARE(status, expected);
    }

    // ---- VideoRoom and VideoParticipant ----

    void roomDefaults()
    {
        // kRoom holds three keys, so the other values are defaults. A room without a status reads
        // as ENDED and is therefore not mistaken for a running one; it is also public, with places
        // for 10.
        const VideoRoom room = VideoRoom::fromJson(videoRecordsParse(kRoom));
        QCOMPARE(room.status, QString("ENDED"));
        QCOMPARE(room.maxParticipants, 10);
        QVERIFY(room.isPublic);
        QVERIFY(!room.recordingEnabled);
        QCOMPARE(room.currentParticipantCount, 0);
        // A missing member list stays distinct from an empty one: it is held as an empty optional
        // and written as null, not as [].
        QVERIFY(!room.participants.has_value());
        QCOMPARE(WireJson::dump(room.toJson()),
            QString(R"({"room_id":"r-1","room_type":"GROUP","status":"ENDED","created_at":"2026-01-15T10:00:00.000Z",)"
                    R"("started_at":null,"ended_at":null,"max_participants":10,"interest_tags":null,)"
                    R"("creator_user_id":null,"invite_code":null,"chime_meeting_id":null,"recording_enabled":false,)"
                    R"("is_public":true,"current_participant_count":0,"participants":null,"room_name":null})"));
    }

    void participantDefaultsAndOrder()
    {
        const VideoParticipant member = VideoParticipant::fromJson(videoRecordsParse(kParticipant));
        // Video is the one flag that defaults to true; the flags for host, muted and verified
        // default to false. Reading a missing key as false across the board would show the member
        // with the camera off.
        QVERIFY(member.isVideoEnabled);
        QVERIFY(!member.isHost && !member.isMuted && !member.isVerified);
        QCOMPARE(WireJson::dump(member.toJson()),
            QString(R"({"user_id":"u-1","username":null,"avatar_url":null,"joined_at":"2026-01-15T10:01:00.250Z",)"
                    R"("left_at":null,"duration_seconds":null,"chime_attendee_id":null,"is_host":false,)"
                    R"("is_muted":false,"is_video_enabled":true,"is_verified":false})"));
    }

    void roomWithMembersRoundTrips()
    {
        // Holds the room's keys in the order in which toJson writes them, because the result is
        // compared as text. Values also differ from the defaults where that matters, such as
        // is_public false and 50 places, so a key that was ignored would be noticed.
        const QByteArray json = R"({"room_id":"r-2","room_type":"GROUP","status":"ACTIVE",)"
                                R"("created_at":"2026-01-15T10:00:00","started_at":"2026-01-15T10:05:00.000001Z",)"
                                R"("ended_at":null,"max_participants":50,"interest_tags":["books"],)"
                                R"("creator_user_id":"u-1","invite_code":"AB12","chime_meeting_id":"m-1",)"
                                R"("recording_enabled":false,"is_public":false,"current_participant_count":1,)"
                                R"("participants":[{"user_id":"u-1","username":"Ada","avatar_url":null,)"
                                R"("joined_at":"2026-01-15T10:05:00.000Z","left_at":null,"duration_seconds":12,)"
                                R"("chime_attendee_id":"a-1","is_host":true,"is_muted":false,"is_video_enabled":false,)"
                                R"("is_verified":true}],"room_name":"Book club"})";
        const VideoRoom room = VideoRoom::fromJson(videoRecordsParse(json));
        QCOMPARE(room.participants->size(), 1);
        QVERIFY(room.participants->first().isHost);
        QVERIFY(!room.participants->first().isVideoEnabled);
        // Local (no zone) stays local; microseconds are kept.
        QCOMPARE(WireJson::dump(room.toJson()), QString::fromUtf8(json).replace("10:00:00\"", "10:00:00.000\""));
        QCOMPARE(VideoRoom::fromJson(room.toJson()), room);
    }

    // From the third row on, room_id, room_type and created_at are filled in. A new row needs them
    // as well, or it would throw because of a missing room_id or created_at and prove nothing
    // about the value it names.
    void roomFailures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no room_id") << QByteArray(R"({"room_type":"GROUP","created_at":"2026-01-15T10:00:00Z"})");
        QTest::newRow("no created_at") << QByteArray(R"({"room_id":"r","room_type":"GROUP"})");
        QTest::newRow("started_at not a date")
            << QByteArray(R"({"room_id":"r","room_type":"G","created_at":"2026-01-15","started_at":"soon"})");
        QTest::newRow("capacity with a fraction")
            << QByteArray(R"({"room_id":"r","room_type":"G","created_at":"2026-01-15","max_participants":10.0})");
        QTest::newRow("public as text") << QByteArray(
            R"({"room_id":"r","room_type":"G","created_at":"2026-01-15","is_public":"yes"})");
        QTest::newRow("tag not text") << QByteArray(
            R"({"room_id":"r","room_type":"G","created_at":"2026-01-15","interest_tags":[1]})");
        // An error in one member fails the whole room; the faulty entry is not skipped. The next
        // row shows the same for an entry that is no object at all.
        QTest::newRow("member without joined_at") << QByteArray(
            R"({"room_id":"r","room_type":"G","created_at":"2026-01-15","participants":[{"user_id":"u"}]})");
        QTest::newRow("member not an object")
            << QByteArray(R"({"room_id":"r","room_type":"G","created_at":"2026-01-15","participants":["u"]})");
    }
    void roomFailures()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, VideoRoom::fromJson(videoRecordsParse(json)));
    }

    // ---- meeting credentials ----

    void meetingServiceSampleReadsAndWritesPascalCase()
    {
        // Reads the shared sample, in which the optional keys are filled in. Later tests take
        // their own copy of it and remove or replace single keys.
        const ChimeCredentials credentials = ChimeCredentials::fromJson(meetingCredentialsSample());
        QCOMPARE(credentials.meeting.meetingId, QString("7a1c2e9d-4f7b-4c1e-9a3d-2b8e6f0c5d11"));
        QCOMPARE(credentials.meeting.externalMeetingId, std::optional<QString>("room-42"));
        QCOMPARE(credentials.meeting.mediaRegion, QString("us-east-1"));
        QCOMPARE(credentials.meeting.mediaPlacement.turnControlUrl,
            QString("https://2713.cell.us-east-1.meetings.chime.aws/v2/turn_sessions"));
        QCOMPARE(credentials.attendee.attendeeId, QString("0bd6a3c4-9e21-4b5c-8f11-6a2d9e7c3b40"));
        QCOMPARE(credentials.attendee.externalUserId, std::optional<QString>("user-ada"));

        // The meeting page reads these keys, in this order.
        const Json meeting = credentials.meeting.toJson();
        // Keys are collected in the order of iteration and compared as a list, so order matters as
        // well as presence. Sorted keys would fail here, as ExternalMeetingId would come before
        // MeetingId.
        QStringList keys;
        for (const auto& [key, value] : meeting.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys, QStringList({ "MeetingId", "ExternalMeetingId", "MediaRegion", "MediaPlacement" }));
        // The same list is used for the second set of keys, so the four names of the meeting have
        // to go first.
        keys.clear();
        for (const auto& [key, value] : meeting["MediaPlacement"].items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys,
            QStringList({ "AudioHostUrl", "AudioFallbackUrl", "SignalingUrl", "TurnControlUrl", "ScreenDataUrl",
                "ScreenSharingUrl", "ScreenViewingUrl" }));
        QCOMPARE(WireJson::dump(credentials.attendee.toJson()),
            QString(R"({"AttendeeId":"0bd6a3c4-9e21-4b5c-8f11-6a2d9e7c3b40","ExternalUserId":"user-ada",)"
                    R"("JoinToken":"MGJkNmEzYzQtOWUyMS00YjVjLThmMTEtNmEyZDllN2MzYjQwOmU5YjM"})"));
        QCOMPARE(ChimeCredentials::fromJson(credentials.toJson()), credentials);
    }

    void meetingOptionalKeysBecomeNulls()
    {
        // A local copy, so that erasing keys does not reach other tests. Optional values are taken
        // away in two ways: the meeting's keys are erased, while the attendee's ExternalUserId is
        // set to null.
        Json sample = meetingCredentialsSample();
        sample["meeting"].erase("ExternalMeetingId");
        for (const char* key : { "ScreenDataUrl", "ScreenSharingUrl", "ScreenViewingUrl" })
            sample["meeting"]["MediaPlacement"].erase(key);
        sample["attendee"]["ExternalUserId"] = nullptr;
        const ChimeCredentials credentials = ChimeCredentials::fromJson(sample);
        // Both ways of being absent are written as null under their key. Reading that result again
        // gives an equal record, so null and a missing key mean the same to the reader.
        const Json written = credentials.toJson();
        QVERIFY(written["meeting"]["ExternalMeetingId"].is_null());
        QVERIFY(written["meeting"]["MediaPlacement"]["ScreenViewingUrl"].is_null());
        QVERIFY(written["attendee"]["ExternalUserId"].is_null());
        QCOMPARE(ChimeCredentials::fromJson(written), credentials);
    }

    // Each row names the object to change, the key in it and the new value as JSON text. The
    // object is "credentials" for the outermost level, "placement" for the nested MediaPlacement,
    // or otherwise the name of a key at the outermost level.
    void meetingFailures_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value"); // empty: the key is removed
        QTest::newRow("no region") << "meeting"
                                   << "MediaRegion" << QByteArray();
        QTest::newRow("no meeting id") << "meeting"
                                       << "MeetingId" << QByteArray();
        QTest::newRow("placement not an object") << "meeting"
                                                 << "MediaPlacement" << QByteArray("\"wss\"");
        // An optional key may be missing or null, as the test above shows, but a number in it is
        // still refused.
        QTest::newRow("external id not text") << "meeting"
                                              << "ExternalMeetingId" << QByteArray("7");
        QTest::newRow("no turn control") << "placement"
                                         << "TurnControlUrl" << QByteArray();
        QTest::newRow("no join token") << "attendee"
                                       << "JoinToken" << QByteArray();
        // The text null is not an empty value, so the key stays and holds a JSON null. For a
        // required key that is as wrong as leaving it out.
        QTest::newRow("attendee id null") << "attendee"
                                          << "AttendeeId" << QByteArray("null");
        QTest::newRow("no attendee") << "credentials"
                                     << "attendee" << QByteArray();
    }
    void meetingFailures()
    {
        QFETCH(QString, object);
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        Json sample = meetingCredentialsSample();
        // Has to be a reference into sample: the change below must reach the object that is parsed
        // afterwards. With a plain Json here, a copy would be edited, the sample would stay valid
        // and nothing would be thrown.
        Json& target = object == "credentials" ? sample
            : object == "placement"            ? sample["meeting"]["MediaPlacement"]
                                               : sample[object.toStdString()];
        if (value.isEmpty())
            target.erase(key.toStdString());
        else
            target[key.toStdString()] = videoRecordsParse(value);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, ChimeCredentials::fromJson(sample));
    }

    // ---- calls ----

    void callStatusFlags_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("ringing") << "ringing" << false << false;
        // Answered counts as terminal together with declined, cancelled and timed_out. Code that
        // wants to know whether the call came about therefore has to ask isAnswered, not
        // isTerminal.
        QTest::newRow("answered") << "answered" << true << true;
        QTest::newRow("declined") << "declined" << false << true;
        QTest::newRow("cancelled") << "cancelled" << false << true;
        QTest::newRow("timed out") << "timed_out" << false << true;
        // The comparison respects case: "ANSWERED" is neither answered nor terminal. An unknown
        // status reads without an error and leaves the flags false.
        QTest::newRow("other") << "ANSWERED" << false << false;
    }
    void callStatusFlags()
    {
        QFETCH(QString, status);
        QFETCH(bool, answered);
        QFETCH(bool, terminal);
        // chime_credentials is null here and the record still reads, as expected for a call that
        // is merely ringing. room_id is missing and ends up as an empty optional.
        Json json = { { "call_id", "c-1" }, { "status", status }, { "chime_credentials", nullptr } };
        const CallStatusResponse response = CallStatusResponse::fromJson(json);
        QCOMPARE(response.isAnswered(), answered);
        QCOMPARE(response.isTerminal(), terminal);
        QCOMPARE(response.isDeclined(), status == "declined");
        QCOMPARE(response.isCancelled(), status == "cancelled");
        QCOMPARE(response.isTimedOut(), status == "timed_out");
        QVERIFY(!response.roomId.has_value());
    }

    // Credentials are checked while the record is read, so a broken set fails the call record
    // itself and not some later step that wants to join the meeting.
    void callRecordsValidateWhatTheyDoNotKeep()
    {
        const Json credentials = meetingCredentialsSample();
        Json status = { { "call_id", "c-1" }, { "status", "answered" }, { "room_id", "r-1" },
            { "chime_credentials", credentials } };
        QCOMPARE(CallStatusResponse::fromJson(status).roomId, std::optional<QString>("r-1"));
        // Removes the attendee from the copy inside status; the credentials constant stays whole
        // and is used again for the answer below. Null credentials are accepted for a status, but
        // an incomplete object is not.
        status["chime_credentials"].erase("attendee");
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, CallStatusResponse::fromJson(status));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, CallStatusResponse::fromJson(Json { { "status", "answered" } }));

        Json answer = { { "call_id", "c-1" }, { "room_id", "r-1" }, { "chime_credentials", credentials } };
        QCOMPARE(CallAnswerResponse::fromJson(answer).roomId, QString("r-1"));
        // For an answer the credentials are required: without the key the record fails.
        answer.erase("chime_credentials");
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, CallAnswerResponse::fromJson(answer));
    }

    // ---- safety ----

    void frameVerdictDefaultsAndKinds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty") << QByteArray("{}") << true;
        QTest::newRow("nulls") << QByteArray(R"({"strike_count":null,"message":null,"confidence":null})") << true;
        // A whole number is accepted for confidence, and the record still has to equal the default
        // verdict, as with the other accepted rows.
        QTest::newRow("confidence integer") << QByteArray(R"({"confidence":1})") << true;
        QTest::newRow("confidence text") << QByteArray(R"({"confidence":"high"})") << false;
        QTest::newRow("safe as text") << QByteArray(R"({"safe":"yes"})") << false;
        QTest::newRow("violation type number") << QByteArray(R"({"violation_type":3})") << false;
        QTest::newRow("cadence as text") << QByteArray(R"({"recommended_cadence":false})") << false;
        QTest::newRow("strikes with a fraction") << QByteArray(R"({"strike_count":1.5})") << false;
        QTest::newRow("penalty as number") << QByteArray(R"({"elo_penalty_applied":0})") << false;
    }
    void frameVerdictDefaultsAndKinds()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        // Refused rows end here. Rows with ok set go on and have to match the default verdict
        // exactly, so a new accepted row must not change any compared field.
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, FrameAnalysisResult::fromJson(videoRecordsParse(json)));
            return;
        }
        const FrameAnalysisResult verdict = FrameAnalysisResult::fromJson(videoRecordsParse(json));
        // An answer without usable content gives the same verdict as safeDefault: no strikes out
        // of 3, a cadence of 15 seconds, no message and no ban.
        QCOMPARE(verdict, FrameAnalysisResult::safeDefault());
        QCOMPARE(verdict.strikeCount, 0);
        QCOMPARE(verdict.maxStrikes, 3);
        QCOMPARE(verdict.cadenceSeconds, 15);
        QVERIFY(!verdict.message && !verdict.banApplied);
    }

    void reportTypesInOrder()
    {
        QStringList values;
        QStringList names;
        // One pass fills both lists, so equal positions belong to the same type: the fifth is
        // sexual_content with "Nudity / Sexual Content". Display names cannot be derived from the
        // values, and a new type has to be added to both lists below at its place.
        for (const ReportType type : reportTypeValues()) {
            values << reportTypeValue(type);
            names << reportTypeDisplayName(type);
        }
        QCOMPARE(values,
            QStringList({ "harassment", "explicit_content", "hate_speech", "inappropriate", "sexual_content",
                "violence", "spam", "age_misrepresentation", "disrespectful", "made_uncomfortable", "contact_exchange",
                "other" }));
        QCOMPARE(names,
            QStringList({ "Harassment", "Explicit Content", "Hate Speech", "Inappropriate Behavior",
                "Nudity / Sexual Content", "Threats / Violence", "Spam", "Age Misrepresentation",
                "Disrespectful Behavior", "Made Me Uncomfortable", "Tried to Exchange Contact Info", "Other" }));
    }
};

#include "tests/support/test_registration.h"
// The .moc include has to follow the class, because Q_OBJECT is used in a .cpp file and the
// generated code needs the full class definition. Its name has to match that of this source file.
TALVIO_TEST_GUILESS_MAIN(TestVideoRecords)
#include "tst_video_records.moc"
