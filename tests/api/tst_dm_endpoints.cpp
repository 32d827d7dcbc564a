/*
 * Checks how direct-message records are read from and written to JSON, and what DMService sends to
 * and makes of a fake server. A slot ending in _data fills a table, and QTest runs the slot of the
 * same name once for each row, fetching cells by column name. Record tests work on fromJson and
 * toJson without a server. Service tests build their own ApiTestFixture first, register answers on
 * it, run a call to its end with waitForTask, and then look at the recorded requests or the
 * returned ApiResponse. DMService is reached through its shared instance, while the fixture is new
 * in each run.
 */
#include "app/models/create_channel_request.h"
#include "app/models/dm_channel.h"
#include "app/models/dm_message.h"
#include "app/models/dm_user_info.h"
#include "app/models/get_channels_response.h"
#include "app/models/get_messages_response.h"
#include "app/services/api/dm_service.h"
#include "app/utils/log_redaction.h"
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

// Takes UTF-8 bytes, so that rows holding emoji and the service bodies below go through the same
// parser as the records.
Json dmEndpointsParse(const QByteArray& text)
{
    return WireJson::parse(text);
}

// A positive argument gives a token that is still valid. failuresReachTheCaller passes -1 to the
// same function when it wants the expired case.
QString dmEndpointsValidToken()
{
    return FakeAuthClient::idTokenExpiringIn(600);
}

// The marker for a missing value cannot be mistaken for a JSON text, because a JSON string would
// be dumped with quotes around it.
QString dmEndpointsShow(const std::optional<Json>& json)
{
    return json ? WireJson::dump(*json) : QStringLiteral("<none>");
}

// Sets the fields directly instead of going through fromJson, so the prefix tests depend on the
// content alone and not on the parser's rules for other fields.
DMMessage messageWith(const QString& content)
{
    DMMessage message;
    message.messageId = QStringLiteral("m-1");
    message.content = content;
    return message;
}

// Which prefix getters answer true, and what each data getter gives, for one content.
QString kindsOf(const DMMessage& m)
{
    // Collects every getter that answers true instead of stopping at the first. If two prefixes
    // were ever confused, the result would read like "call,image" and the comparison with a single
    // name would fail.
    QStringList kinds;
    const std::pair<const char*, bool> tests[] = { { "call", m.isCallEvent() }, { "image", m.isImageMessage() },
        { "audio", m.isAudioMessage() }, { "party invite", m.isPartyInvite() },
        { "party disbanded", m.isPartyDisbanded() }, { "clip request", m.isClipRequest() },
        { "clip approved", m.isClipApproved() }, { "clip declined", m.isClipDeclined() } };
    for (const auto& [name, is] : tests) {
        if (is)
            kinds << QLatin1String(name);
    }
    return kinds.join(QLatin1Char(','));
}

QString dataOf(const DMMessage& m)
{
    QStringList data;
    // The list holds the five getters that return data. As above, all values found are joined, so
    // a second getter answering for the same content shows up as an extra part after a bar.
    for (const std::optional<Json>& value :
        { m.callEventData(), m.imageEventData(), m.audioEventData(), m.partyInviteData(), m.clipRequestData() }) {
        if (value)
            data << WireJson::dump(*value);
    }
    return data.isEmpty() ? QStringLiteral("<none>") : data.join(QLatin1Char('|'));
}

// The keys stand in the order in which toJson writes them, and the time has six fraction digits,
// so the round trip also shows that microseconds survive. There is no edit time, metadata or
// reaction list, which makes this the plain case that other tests change or embed in a larger
// answer.
const QByteArray kMessage = R"({"message_id":"m-1","channel_id":"c-1","sender_id":"u-2","content":"Hi",)"
                            R"("created_at":"2026-01-15T10:00:00.123456Z","status":"sent"})";
// This is the exact request body expected for transcribeAudio, so the address in it must match the
// one passed in the "transcribe" call of requests().
const QByteArray kTranscribeBody = R"({"audio_url":"https://cdn.example/a.m4a"})";
// Serves as the answer for both upload calls and also as the fallback answer in requests(), where
// the calls that reach it need no particular fields.
const QByteArray kUploadAnswer
    = R"({"upload_url":"https://uploads.example/put?sig=1","public_url":"https://cdn.example/a.png"})";

} // namespace

// Lets a QTest column store the enum in a QVariant. The macro has to stand at global scope, which
// is why it follows the unnamed namespace and precedes the class that uses it.
Q_DECLARE_METATYPE(DMMessageStatus)

class TestDmEndpoints : public QObject {
    Q_OBJECT

private slots:
    // ---- records ----

    void messageStatusIsReadInAnyCase_data()
    {
        // QTest stores a bare string literal as a QString, so cells of a QByteArray column are
        // wrapped explicitly. A plain literal there would not match the column's type.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<DMMessageStatus>("status");
        QTest::addColumn<QString>("written");
        QTest::newRow("delivered in capitals")
            << QByteArray(R"("DELIVERED")") << DMMessageStatus::delivered << "delivered";
        QTest::newRow("Read") << QByteArray(R"("Read")") << DMMessageStatus::read << "read";
        QTest::newRow("sending") << QByteArray(R"("sending")") << DMMessageStatus::sending << "sending";
        QTest::newRow("failed") << QByteArray(R"("FaIlEd")") << DMMessageStatus::failed << "failed";
        QTest::newRow("sent") << QByteArray(R"("SENT")") << DMMessageStatus::sent << "sent";
        // A text that names no known status falls back to sent, and so does null. A value of the
        // wrong type is different: malformedMessagesFail has a row where the number 2 makes
        // reading fail.
        QTest::newRow("unknown") << QByteArray(R"("seen")") << DMMessageStatus::sent << "sent";
        QTest::newRow("null") << QByteArray("null") << DMMessageStatus::sent << "sent";
    }
    void messageStatusIsReadInAnyCase()
    {
        QFETCH(QByteArray, json);
        QFETCH(DMMessageStatus, status);
        QFETCH(QString, written);
        // Starts from a valid message and replaces just the status, so a mismatch can come from
        // nothing else. For "FaIlEd" the record must hold failed, and toJson must write it back as
        // "failed" in lower case.
        Json message = dmEndpointsParse(kMessage);
        message["status"] = dmEndpointsParse(json);
        const DMMessage read = DMMessage::fromJson(message);
        QCOMPARE(read.status, status);
        QCOMPARE(read.toJson().at("status").get<QString>(), written);
        // A missing key has to give the same result as an unknown or null status, namely sent.
        message.erase("status");
        QCOMPARE(DMMessage::fromJson(message).status, DMMessageStatus::sent);
    }

    void messageTimesDefaultsAndJson()
    {
        // Must exist before the first message is read: a creation time that cannot be read is
        // replaced by the current time, and the fixed clock makes that value predictable.
        VirtualClock clock(QDateTime(QDate(2026, 2, 1), QTime(9, 0), QTimeZone::utc()));
        // The text "later" and the number 5 are not usable times, yet neither makes reading fail.
        // The edit time becomes none, while the creation time, which a message must have, becomes
        // the clock's present.
        const DMMessage bare = DMMessage::fromJson(dmEndpointsParse(
            R"({"message_id":"m","channel_id":"c","sender_id":"s","content":"","edited_at":"later","created_at":5})"));
        QCOMPARE(bare.createdAt.millisecondsSinceEpoch(), clock.nowMs());
        QVERIFY(!bare.editedAt && !bare.metadata && !bare.reactions);
        QVERIFY(!bare.hasReactions());
        // Without any reaction list there is no result at all. With a list present, even an empty
        // one, an unlisted emoji gives a reaction without users, as checked further down.
        QVERIFY(!bare.getReaction("👍"));

        const DMMessage read = DMMessage::fromJson(dmEndpointsParse(kMessage));
        // Comparing the dumped text checks key order and presence as well as values. An absent
        // edit time or reaction list is left out of the JSON, whereas absent metadata is written
        // as null.
        QCOMPARE(WireJson::dump(read.toJson()),
            QStringLiteral(R"({"message_id":"m-1","channel_id":"c-1","sender_id":"u-2","content":"Hi",)"
                           R"("created_at":"2026-01-15T10:00:00.123456Z","status":"sent","metadata":null})"));
        QVERIFY(read.isFromMe("u-2") && !read.isFromMe("u-1"));

        // The second reaction has no user_ids on purpose: it must read as an empty list, and
        // toJson then writes that list out as [].
        const DMMessage full
            = DMMessage::fromJson(dmEndpointsParse(R"({"message_id":"m","channel_id":"c","sender_id":"s",
            "content":"x","edited_at":"2026-01-15T11:00:00Z","metadata":{"k":1},
            "reactions":[{"emoji":"👍","user_ids":["a","b"]},{"emoji":"❤️"}]})"));
        // The input had no fraction. Writing adds three digits, so 11:00:00Z becomes
        // 11:00:00.000Z, the same form that the edit request sends as expected_last_edited_at.
        QCOMPARE(full.editedAt->toString(), QStringLiteral("2026-01-15T11:00:00.000Z"));
        QCOMPARE(dmEndpointsShow(full.metadata), QStringLiteral(R"({"k":1})"));
        QVERIFY(full.hasReactions());
        QCOMPARE(full.getReaction("👍")->userIds, QStringList({ "a", "b" }));
        QVERIFY(full.getReaction("❤️")->userIds.isEmpty());
        // An emoji nobody chose: a new reaction without users, not none.
        QCOMPARE(*full.getReaction("😂"), (MessageReaction { "😂", {} }));
        const Json written = full.toJson();
        QCOMPARE(written.at("edited_at").get<QString>(), QStringLiteral("2026-01-15T11:00:00.000Z"));
        QCOMPARE(WireJson::dump(written.at("reactions")),
            QStringLiteral(R"([{"emoji":"👍","user_ids":["a","b"]},{"emoji":"❤️","user_ids":[]}])"));
        // Reading back what was written must give an equal record. The input had no created_at, so
        // the time taken from the clock is part of this comparison too.
        QCOMPARE(DMMessage::fromJson(written), full);

        const DMMessage emptyList
            = DMMessage::fromJson(dmEndpointsParse(R"({"message_id":"m","channel_id":"c","sender_id":"s",
            "content":"x","reactions":[]})"));
        QVERIFY(!emptyList.hasReactions());
        QCOMPARE(emptyList.getReaction("👍")->emoji, QStringLiteral("👍"));

        // Fields left out keep their values; an edit time cannot be cleared.
        const DMMessage edited = full.copyWith(QStringLiteral("y"));
        QCOMPARE(edited.content, QStringLiteral("y"));
        QCOMPARE(edited.editedAt, full.editedAt);
        QCOMPARE(edited.reactions, full.reactions);
        // The empty list is spelled out with its type because it counts as a given value and
        // replaces the two reactions. A bare pair of braces would make an empty optional, which
        // means "keep the old list".
        QCOMPARE(full.copyWith(std::nullopt, std::nullopt, QList<MessageReaction> {}).reactions->size(), 0);
    }

    void malformedMessagesFail_data()
    {
        // Each row has one fault in an otherwise acceptable message. All of them lack created_at,
        // but that is not what fails, since a missing creation time is filled in from the clock.
        // The empty content in most rows is valid as well; it is a missing content that is
        // refused.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no content") << QByteArray(R"({"message_id":"m","channel_id":"c","sender_id":"s"})");
        QTest::newRow("id number") << QByteArray(R"({"message_id":1,"channel_id":"c","sender_id":"s","content":""})");
        QTest::newRow("status number") << QByteArray(
            R"({"message_id":"m","channel_id":"c","sender_id":"s","content":"","status":2})");
        QTest::newRow("metadata list") << QByteArray(
            R"({"message_id":"m","channel_id":"c","sender_id":"s","content":"","metadata":[]})");
        QTest::newRow("reaction not object")
            << QByteArray(R"({"message_id":"m","channel_id":"c","sender_id":"s","content":"","reactions":["x"]})");
        QTest::newRow("reaction user number") << QByteArray(
            R"({"message_id":"m","channel_id":"c","sender_id":"s","content":"","reactions":[{"emoji":"x","user_ids":[1]}]})");
        QTest::newRow("reaction without emoji") << QByteArray(
            R"({"message_id":"m","channel_id":"c","sender_id":"s","content":"","reactions":[{"user_ids":[]}]})");
    }
    void malformedMessagesFail()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, DMMessage::fromJson(dmEndpointsParse(json)));
    }

    // The kind of a message is the prefix at the very start of its content; five kinds carry a
    // JSON object after it.
    void contentPrefixes_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QString>("data");
        QTest::newRow("plain") << "Hello"
                               << ""
                               << "<none>";
        QTest::newRow("call") << R"(__CALL__{"status":"missed"})"
                              << "call"
                              << R"({"status":"missed"})";
        QTest::newRow("image") << R"(__IMAGE__{"url":"u","w":2})"
                               << "image"
                               << R"({"url":"u","w":2})";
        // An array is valid JSON but not an object, so the message still counts as an image while
        // its data is none. Callers therefore cannot take the kind as proof that data is there.
        QTest::newRow("image array") << R"(__IMAGE__["u"])"
                                     << "image"
                                     << "<none>";
        QTest::newRow("image not json") << "__IMAGE__photo.png"
                                        << "image"
                                        << "<none>";
        QTest::newRow("image bare") << "__IMAGE__"
                                    << "image"
                                    << "<none>";
        // The number has to come back as 7.0, not 7: the dump keeps the difference between a
        // fraction and an integer.
        QTest::newRow("audio") << R"(__AUDIO__{"duration":7.0})"
                               << "audio"
                               << R"({"duration":7.0})";
        QTest::newRow("party invite") << R"(__PARTY_INVITE__{"party_id":"p"})"
                                      << "party invite"
                                      << R"({"party_id":"p"})";
        QTest::newRow("party disbanded") << "__PARTY_DISBANDED__p-1"
                                         << "party disbanded"
                                         << "<none>";
        QTest::newRow("clip request") << R"(__CLIP_REQUEST__{"clip_id":"c"})"
                                      << "clip request"
                                      << R"({"clip_id":"c"})";
        QTest::newRow("clip approved") << "__CLIP_APPROVED__c-1"
                                       << "clip approved"
                                       << "<none>";
        // Declined clips have no data getter, so even a proper object after the prefix yields none
        // here. The clip request row, with the same object, does yield it.
        QTest::newRow("clip declined") << R"(__CLIP_DECLINED__{"clip_id":"c"})"
                                       << "clip declined"
                                       << "<none>";
        QTest::newRow("space before") << R"( __IMAGE__{"url":"u"})"
                                      << ""
                                      << "<none>";
        QTest::newRow("lower case") << R"(__image__{"url":"u"})"
                                    << ""
                                    << "<none>";
        // The whole rest of the content must be one JSON object. The trailing x spoils it, so the
        // data is none although the beginning would parse, and the kind is still recognised.
        QTest::newRow("trailing garbage") << R"(__CALL__{"a":1}x)"
                                          << "call"
                                          << "<none>";
        QTest::newRow("prefix inside") << R"(see __CALL__{"a":1})"
                                       << ""
                                       << "<none>";
    }
    void contentPrefixes()
    {
        QFETCH(QString, content);
        QFETCH(QString, kinds);
        QFETCH(QString, data);
        const DMMessage message = messageWith(content);
        QCOMPARE(kindsOf(message), kinds);
        QCOMPARE(dataOf(message), data);
    }

    void channelLastMessageTime_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("msecs"); // -1: none
        // Text in ISO form and whole epoch seconds must lead to the same instant: 1768471200
        // seconds times 1000 gives 1768471200000 milliseconds.
        QTest::newRow("iso text") << QByteArray(R"("2026-01-15T10:00:00Z")") << qint64(1768471200000);
        QTest::newRow("epoch seconds") << QByteArray("1768471200") << qint64(1768471200000);
        QTest::newRow("seconds as text") << QByteArray(R"("1768471200")") << qint64(-1);
        QTest::newRow("fraction") << QByteArray("1768471200.5") << qint64(-1);
        QTest::newRow("not a date") << QByteArray(R"("soon")") << qint64(-1);
        QTest::newRow("boolean") << QByteArray("true") << qint64(-1);
        QTest::newRow("null") << QByteArray("null") << qint64(-1);
        // Converted to milliseconds this would be about 10 to the power of 20, more than a signed
        // 64-bit integer holds (about 9.2 times 10 to the power of 18). The range must therefore
        // be checked before multiplying.
        QTest::newRow("far beyond any date") << QByteArray("99999999999999999") << qint64(-1);
        // The edges of the number kinds: none, never a wrapped or undefined value.
        QTest::newRow("smallest integer") << QByteArray("-9223372036854775808") << qint64(-1);
        QTest::newRow("largest integer") << QByteArray("9223372036854775807") << qint64(-1);
        // This is above the signed 64-bit maximum, so the parser has to keep it as an unsigned
        // number. Reading it as signed would wrap it to -1 second, a plausible but wrong date.
        QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << qint64(-1);
    }
    void channelLastMessageTime()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, msecs);
        // The value under test is parsed by itself and then put into a channel that has just its
        // two identifiers, so one table covers texts, numbers, booleans and null.
        Json channel = dmEndpointsParse(R"({"channel_arn":"arn:c/1","channel_id":"1"})");
        channel["last_message_at"] = dmEndpointsParse(value);
        const std::optional<IsoDateTime> time = DMChannel::fromJson(channel).lastMessageAt;
        QCOMPARE(time ? time->millisecondsSinceEpoch() : -1, msecs);
    }

    void channelDisplayName_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::newRow("named") << QByteArray(R"({"name":"Book club","is_group_chat":true})") << "Book club";
        // An empty name counts as no name. For a group the fallback is a fixed text; the rows
        // below show that other channels are named after their members instead.
        QTest::newRow("empty name, group") << QByteArray(R"({"name":"","is_group_chat":true})") << "Group Chat";
        // A member without a display name still takes a place in the list, as "User", so the three
        // members give three parts joined by commas.
        QTest::newRow("names of members") << QByteArray(
            R"({"participants":[{"user_id":"a","display_name":"Ann"},{"user_id":"b"},{"user_id":"c","display_name":"Cy"}]})")
                                          << "Ann, User, Cy";
        QTest::newRow("no members") << QByteArray(R"({"participants":[]})") << "Direct Message";
        QTest::newRow("nothing") << QByteArray("{}") << "Direct Message";
    }
    void channelDisplayName()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, name);
        Json channel = dmEndpointsParse(json);
        // The identifiers are added here to keep the rows short. fromJson refuses a channel
        // without channel_arn, so without these lines the test would stop before reaching
        // displayName.
        channel["channel_arn"] = "arn:c/1";
        channel["channel_id"] = "1";
        QCOMPARE(DMChannel::fromJson(channel).displayName(), name);
    }

    void channelRecordsReadAndWrite()
    {
        // A creation time that cannot be read becomes none here, unlike in a message, where the
        // current time takes its place. The preview lacks a sender_id, which reads as empty text
        // and not as an error.
        const DMChannel channel
            = DMChannel::fromJson(dmEndpointsParse(R"({"channel_arn":"arn:c/1","channel_id":"1","name":null,
            "participants":[{"user_id":"a","display_name":"Ann","is_online":true}],
            "last_message":{"content":"Hi"},"unread_count":3,"created_at":"not a date"})"));
        QVERIFY(!channel.isGroupChat && !channel.name && !channel.createdAt && !channel.lastMessageAt);
        QCOMPARE(channel.unreadCount, 3);
        QCOMPARE(channel.lastMessage, (DMMessagePreview { "Hi", "" }));
        QCOMPARE(channel.participants.first(), (DMParticipant { "a", QStringLiteral("Ann"), std::nullopt, true }));
        // Missing values are written as null and not left out, so the output has every key even
        // though the input lacked several of them.
        QCOMPARE(WireJson::dump(channel.toJson()),
            QStringLiteral(
                R"({"channel_arn":"arn:c/1","channel_id":"1","name":null,"is_group_chat":false,)"
                R"("participants":[{"user_id":"a","display_name":"Ann","avatar_url":null,"is_online":true}],)"
                R"("last_message":{"content":"Hi","sender_id":""},"last_message_at":null,"unread_count":3,)"
                R"("created_at":null})"));
        QCOMPARE(DMChannel::fromJson(channel.toJson()), channel);

        // The four faults are a count written as 1.0, which is not accepted as an integer, a
        // preview that is text, a member without user_id and a channel without channel_arn.
        for (const QByteArray& bad : { QByteArray(R"({"channel_arn":"a","channel_id":"1","unread_count":1.0})"),
                 QByteArray(R"({"channel_arn":"a","channel_id":"1","last_message":"Hi"})"),
                 QByteArray(R"({"channel_arn":"a","channel_id":"1","participants":[{"display_name":"x"}]})"),
                 QByteArray(R"({"channel_id":"1"})") })
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, DMChannel::fromJson(dmEndpointsParse(bad)));

        // A request without a name leaves the key out entirely, in contrast to a channel record,
        // which writes null.
        QCOMPARE(WireJson::dump(CreateChannelRequest { { "a", "b" }, std::nullopt, true }.toJson()),
            QStringLiteral(R"({"participant_ids":["a","b"],"is_group_chat":true})"));
        QCOMPARE(WireJson::dump(CreateChannelRequest { { "a" }, QStringLiteral("Trip"), false }.toJson()),
            QStringLiteral(R"({"participant_ids":["a"],"name":"Trip","is_group_chat":false})"));

        const DMUserInfo user
            = DMUserInfo::fromJson(dmEndpointsParse(R"({"user_id":"u","app_instance_user_arn":"arn:u"})"));
        // A missing is_new_user reads as false and is then written out, while a missing
        // app_instance_user_arn makes reading fail.
        QVERIFY(!user.isNewUser);
        QCOMPARE(WireJson::dump(user.toJson()),
            QStringLiteral(R"({"user_id":"u","app_instance_user_arn":"arn:u","is_new_user":false})"));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, DMUserInfo::fromJson(dmEndpointsParse(R"({"user_id":"u"})")));
    }

    // The message list keeps its next token, so older messages can be paged in; the channel list
    // only checks it.
    void listAnswersAndTheirNextToken()
    {
        const GetMessagesResponse page = GetMessagesResponse::fromJson(
            dmEndpointsParse("{\"messages\":[" + kMessage + "],\"next_token\":\"older\"}"));
        QCOMPARE(page.messages.size(), 1);
        QCOMPARE(page.nextToken.value_or("<none>"), QStringLiteral("older"));
        // Null counts as absent for both keys: the list does not raise an error and the token is
        // none. A token of the wrong type, such as 5, does raise one.
        QVERIFY(!GetMessagesResponse::fromJson(dmEndpointsParse(R"({"messages":null,"next_token":null})")).nextToken);
        QVERIFY(GetChannelsResponse::fromJson(dmEndpointsParse(R"({"next_token":"t"})")).channels.isEmpty());
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, GetMessagesResponse::fromJson(dmEndpointsParse(R"({"next_token":5})")));
        // The channel list has no use for the token, but a number there still makes the whole
        // answer fail, just as in the message list.
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, GetChannelsResponse::fromJson(dmEndpointsParse(R"({"next_token":5})")));
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, GetChannelsResponse::fromJson(dmEndpointsParse(R"({"channels":[3]})")));
    }

    // ---- DMService ----

    void requests_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("channels") << "channels" << QByteArray("GET") << QByteArray("/dm/channels") << QByteArray()
                                  << QByteArray();
        QTest::newRow("messages") << "messages" << QByteArray("GET") << QByteArray("/dm/channel/c%2F1/messages")
                                  << QByteArray() << QByteArray();
        // The plus sign in the token "p+2" must arrive as %2B, because a bare plus in a query is
        // commonly decoded as a space and would then name another page.
        QTest::newRow("older messages") << "older messages" << QByteArray("GET")
                                        << QByteArray("/dm/channel/c%2F1/messages") << QByteArray("next_token=p%2B2")
                                        << QByteArray();
        QTest::newRow("send") << "send" << QByteArray("POST") << QByteArray("/dm/channel/c%2F1/message") << QByteArray()
                              << QByteArray(R"({"content":"Hi ✨"})");
        // The edit time that the caller last saw goes along as expected_last_edited_at. For a
        // message not edited before, the next row expects the key to be missing, not null.
        QTest::newRow("edit") << "edit" << QByteArray("PUT") << QByteArray("/dm/channel/c%2F1/message/m%3F1")
                              << QByteArray()
                              << QByteArray(
                                     R"({"content":"Fixed","expected_last_edited_at":"2026-01-15T11:00:00.000Z"})");
        QTest::newRow("edit of unedited")
            << "edit first" << QByteArray("PUT") << QByteArray("/dm/channel/c%2F1/message/m%3F1") << QByteArray()
            << QByteArray(R"({"content":"Fixed"})");
        QTest::newRow("react") << "react" << QByteArray("POST")
                               << QByteArray("/dm/channel/c%2F1/message/m%3F1/reaction") << QByteArray()
                               << QByteArray(R"({"emoji":"👍"})");
        // Removing a reaction puts the emoji into the path instead of a body. The thumbs-up is the
        // four UTF-8 bytes F0 9F 91 8D, each percent-encoded.
        QTest::newRow("unreact") << "unreact" << QByteArray("DELETE")
                                 << QByteArray("/dm/channel/c%2F1/message/m%3F1/reaction/%F0%9F%91%8D") << QByteArray()
                                 << QByteArray();
        QTest::newRow("direct channel") << "direct" << QByteArray("POST") << QByteArray("/dm/channel/create")
                                        << QByteArray()
                                        << QByteArray(R"({"participant_ids":["u-2"],"is_group_chat":false})");
        QTest::newRow("group channel")
            << "group" << QByteArray("POST") << QByteArray("/dm/channel/create") << QByteArray()
            << QByteArray(R"({"participant_ids":["u-2","u-3"],"name":"Trip","is_group_chat":true})");
        QTest::newRow("image upload") << "image" << QByteArray("POST") << QByteArray("/dm/image/upload-url")
                                      << QByteArray()
                                      << QByteArray(R"({"channel_id":"c/1","content_type":"image/png"})");
        // The caller passes the integer 7 and no content type. The body must hold 7.0 and
        // audio/mp4, so the service supplies both the fraction form and the type.
        QTest::newRow("voice note upload")
            << "audio" << QByteArray("POST") << QByteArray("/dm/audio/upload-url") << QByteArray()
            << QByteArray(R"({"channel_id":"c/1","duration_seconds":7.0,"content_type":"audio/mp4"})");
        QTest::newRow("transcribe") << "transcribe" << QByteArray("POST") << QByteArray("/dm/audio/transcribe")
                                    << QByteArray() << kTranscribeBody;
        QTest::newRow("register") << "register" << QByteArray("POST") << QByteArray("/dm/register-user") << QByteArray()
                                  << QByteArray(R"({"display_name":"Ann"})");
        // A name that is given but empty is still sent. The next row passes no name, and the body
        // is then an empty object.
        QTest::newRow("register empty name")
            << "register empty" << QByteArray("POST") << QByteArray("/dm/register-user") << QByteArray()
            << QByteArray(R"({"display_name":""})");
        QTest::newRow("register without name") << "register none" << QByteArray("POST")
                                               << QByteArray("/dm/register-user") << QByteArray() << QByteArray("{}");
        QTest::newRow("credentials") << "credentials" << QByteArray("GET") << QByteArray("/dm/websocket-credentials")
                                     << QByteArray() << QByteArray();
    }
    void requests()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, body);
        ApiTestFixture f;
        // One handler answers all operations, picking by path an answer that the call's parser
        // accepts; otherwise ok() would report failure. Lists can do with an empty object, since a
        // missing array reads as empty. Reactions, uploads and transcription fall through to the
        // last line.
        f.server.on("*", "/dm/*", [](const RecordedRequest& r) {
            if (r.path.startsWith("/dm/channel/create"))
                return FakeResponse::rawJson(R"({"channel_arn":"arn:c/1","channel_id":"c/1"})");
            if (r.path == "/dm/register-user")
                return FakeResponse::rawJson(R"({"user_id":"u-1","app_instance_user_arn":"arn:u-1"})");
            if (r.path == "/dm/websocket-credentials")
                return FakeResponse::rawJson(R"({"endpoint":"e.example","user_arn":"arn:u-1"})");
            if (r.path.endsWith("/messages") || r.path == "/dm/channels")
                return FakeResponse::rawJson("{}");
            if ((r.method == "POST" && r.path.endsWith("/message")) || r.method == "PUT")
                return FakeResponse::rawJson(kMessage);
            return FakeResponse::rawJson(kUploadAnswer);
        });
        DMService& dm = DMService::instance();
        // Made once and kept, because the Authorization header is compared with this very text at
        // the end.
        const QString token = dmEndpointsValidToken();
        // The slash here and the question mark in the message identifier are chosen because they
        // have a meaning in a URL. Unescaped, "c/1" would become two path segments and "m?1" would
        // start a query.
        const QString channel = QStringLiteral("c/1");
        const QString message = QStringLiteral("m?1");
        // The operations return tasks with different result types. Reducing each to a bool lets
        // them share one map of functions.
        const auto ok = [](auto task) { return TaskTest::waitForTask(std::move(task)).success(); };
        // Building the map runs nothing; the one operation named by the row is started further
        // down. The keys must match the table's "operation" cells, because at() throws for an
        // unknown one.
        const std::map<QString, std::function<bool()>> calls {
            { "channels", [&] { return ok(dm.getChannels(token)); } },
            { "messages", [&] { return ok(dm.getMessages(channel, token)); } },
            { "older messages", [&] { return ok(dm.getMessages(channel, token, QStringLiteral("p+2"))); } },
            { "send", [&] { return ok(dm.sendMessage(channel, QStringLiteral("Hi ✨"), token)); } },
            { "edit",
                [&] { return ok(dm.editMessage(channel, "Fixed", "2026-01-15T11:00:00.000Z", message, token)); } },
            { "edit first", [&] { return ok(dm.editMessage(channel, "Fixed", std::nullopt, message, token)); } },
            { "react", [&] { return ok(dm.addReaction(channel, "👍", message, token)); } },
            { "unreact", [&] { return ok(dm.removeReaction(channel, "👍", message, token)); } },
            { "direct", [&] { return ok(dm.getOrCreateDirectChannel("u-2", token)); } },
            { "group",
                [&] {
                    return ok(dm.createChannel(true, { "u-2", "u-3" }, token, QStringLiteral("Trip")));
                } },
            { "image", [&] { return ok(dm.getImageUploadUrl(channel, "image/png", token)); } },
            { "audio", [&] { return ok(dm.getAudioUploadUrl(channel, token, 7)); } },
            { "transcribe", [&] { return ok(dm.transcribeAudio("https://cdn.example/a.m4a", token)); } },
            { "register", [&] { return ok(dm.registerDMUser(QStringLiteral("Ann"), token)); } },
            { "register empty", [&] { return ok(dm.registerDMUser(QString(), token)); } },
            { "register none", [&] { return ok(dm.registerDMUser(std::nullopt, token)); } },
            { "credentials", [&] { return ok(dm.getWebSocketCredentials(token)); } },
        };
        // Starts after the set-up and before the call, so that it captures the lines written by
        // this operation.
        LogCapture log;
        QVERIFY(calls.at(operation)());
        // One operation must cost exactly one request, with no retry or preparatory look-up. This
        // also makes the last recorded request the right one to inspect.
        QCOMPARE(f.server.requestCount(), 1);
        // The direct channel's look-up says whom it is for.
        const QString directLine = QStringLiteral("DMService: Creating/getting direct channel with ");
        // The expected line is built with the redacted identifier, so logging the plain one would
        // fail. Every other operation expects an empty list, meaning the line must not appear at
        // all.
        QCOMPARE(log.linesStartingWith(directLine),
            operation == QLatin1String("direct") ? QStringList { directLine + LogRedaction::identifier("u-2") }
                                                 : QStringList());
        const RecordedRequest sent = f.server.requests().constLast();
        QCOMPARE(sent.method, method);
        // The raw path and query are compared because a decoded form would hide whether the
        // special characters had been escaped.
        QCOMPARE(sent.rawPath, path);
        QCOMPARE(sent.rawQuery, query);
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
    }

    // Nothing of a reaction's answer is used: an empty 200 or 204 is a success too.
    void reactionAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // empty: success
        QTest::newRow("204 empty") << 204 << QByteArray() << "";
        QTest::newRow("200 empty") << 200 << QByteArray() << "";
        QTest::newRow("200 object") << 200 << QByteArray(R"({"success":true})") << "";
        QTest::newRow("200 text") << 200 << QByteArray("OK") << "";
        // A refusal takes its text from "message". The next row has just "detail", which is not
        // used, so the error is made from the status: "Error 404".
        QTest::newRow("refused") << 403 << QByteArray(R"({"message":"Not in channel"})") << "Not in channel";
        QTest::newRow("missing") << 404 << QByteArray(R"({"detail":"x"})") << "Error 404";
    }
    void reactionAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        ApiTestFixture f;
        const FakeResponse answer = body == "OK" ? FakeResponse::text(body, status) : FakeResponse::reply(status, body);
        // Adding posts to the first route, while removing has the emoji as a further path segment
        // and needs the second. Both give the same answer, so one expectation fits both
        // directions.
        f.server.on("*", "/dm/channel/{c}/message/{m}/reaction", answer);
        f.server.on("*", "/dm/channel/{c}/message/{m}/reaction/{e}", answer);
        DMService& dm = DMService::instance();
        for (const bool add : { true, false }) {
            // Just the chosen branch of the conditional is evaluated, so each pass starts one
            // call: first adding, then removing.
            const ApiResponse<std::monostate> result
                = TaskTest::waitForTask(add ? dm.addReaction("c-1", "❤️", "m-1", dmEndpointsValidToken())
                                            : dm.removeReaction("c-1", "❤️", "m-1", dmEndpointsValidToken()));
            QCOMPARE(result.success(), error.isEmpty());
            QCOMPARE(result.error().value_or(QString()), error);
        }
    }

    void failuresReachTheCaller()
    {
        ApiTestFixture f;
        DMService& dm = DMService::instance();
        // The answers are used up in this order by the three sends below: a message without
        // content, an array in place of an object, and a refusal with its own text. The first two
        // are successful replies that cannot be read, so they share one general error.
        f.server.onSequence("POST", "/dm/channel/{c}/message",
            { FakeResponse::rawJson(R"({"message_id":"m","channel_id":"c","sender_id":"s"})"),
                FakeResponse::rawJson("[]"), FakeResponse::rawJson(R"({"error":"Channel is read-only"})", 409) });
        for (const char* expected : { "Failed to parse response", "Failed to parse response", "Channel is read-only" })
            QCOMPARE(TaskTest::waitForTask(dm.sendMessage("c", "Hi", dmEndpointsValidToken())).error(),
                QString::fromLatin1(expected));
        // From here on no request may leave. An expired token is reported first while still
        // online; the later call uses a valid token, so that being offline is its one reason to
        // fail.
        QCOMPARE(TaskTest::waitForTask(dm.getChannels(FakeAuthClient::idTokenExpiringIn(-1))).error(),
            QStringLiteral("Token expired"));
        f.connectivity->setOnline(false);
        QCOMPARE(TaskTest::waitForTask(dm.getChannels(dmEndpointsValidToken())).error(),
            QStringLiteral("No Internet Connection"));
        // Still the three sends from above, which shows that the expired and the offline call were
        // stopped before reaching the server.
        QCOMPARE(f.server.requestCount(), 3);
    }

    void answersAreRead()
    {
        ApiTestFixture f;
        DMService& dm = DMService::instance();
        const QString token = dmEndpointsValidToken();
        f.server.on("GET", "/dm/channel/{c}/messages",
            FakeResponse::rawJson("{\"messages\":[" + kMessage + "," + kMessage + "],\"next_token\":\"p2\"}"));
        const ApiResponse<GetMessagesResponse> page = TaskTest::waitForTask(dm.getMessages("c-1", token));
        QCOMPARE(page.data()->messages.size(), 2);
        QCOMPARE(page.data()->nextToken.value_or("<none>"), QStringLiteral("p2"));

        f.server.on("POST", "/dm/image/upload-url", FakeResponse::rawJson(kUploadAnswer));
        // The upload answer is handed on as plain JSON and not as a record, so its fields are
        // looked up by key.
        const ApiResponse<Json> upload = TaskTest::waitForTask(dm.getImageUploadUrl("c-1", "image/webp", token));
        QCOMPARE(upload.data()->at("public_url").get<QString>(), QStringLiteral("https://cdn.example/a.png"));

        f.server.on("GET", "/dm/websocket-credentials",
            FakeResponse::rawJson(R"({"endpoint":"e.example","user_arn":"arn:u","access_key_id":"AK",)"
                                  R"("expiration":"2026-01-15T12:15:00Z"})"));
        const ApiResponse<DMWebSocketCredentials> credentials
            = TaskTest::waitForTask(dm.getWebSocketCredentials(token));
        QCOMPARE(credentials.data()->accessKeyId.value_or("<none>"), QStringLiteral("AK"));
        // Credential fields may be missing one by one: the answer has an access_key_id but no
        // secret_access_key, and the result is still a success.
        QVERIFY(!credentials.data()->secretAccessKey);
        // Registers the same route again, and this answer must take the place of the earlier one.
        // It lacks user_arn, which is required, so reading fails even though the endpoint is
        // there.
        f.server.on("GET", "/dm/websocket-credentials", FakeResponse::rawJson(R"({"endpoint":"e.example"})"));
        QCOMPARE(TaskTest::waitForTask(dm.getWebSocketCredentials(token)).error(),
            QStringLiteral("Failed to parse response"));
    }
};

#include "tests/support/test_registration.h"
// Because the test class with Q_OBJECT is declared in a .cpp file, the code that moc generates for
// it is included after this line. Without that include the class would lack its meta-object,
// through which QTest finds the slots, and linking would fail.
TALVIO_TEST_MAIN(TestDmEndpoints)
#include "tst_dm_endpoints.moc"
