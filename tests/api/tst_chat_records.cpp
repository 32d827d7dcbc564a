/*
 * Checks how the chat records read JSON and write it back, with no client or server involved. A
 * row's raw text goes through WireJson::parse and a record's fromJson, and the test then compares
 * a field, the dumped toJson or the JsonFormatError thrown. Several tests also read the written
 * form back and expect an equal record, because stored text must survive a reload. How tolerant a
 * reader is differs by record and by field, so similar rows in different tables may expect
 * different results. The ActiveSession tests hold a VirtualClock, since that record takes the
 * current time when no creation time is given.
 */
#include "app/models/active_session.h"
#include "app/models/chat_display_messages_response.h"
#include "app/models/get_chat_history_response_model.h"
#include "app/models/sessions_response.h"
#include "app/models/streak_response.h"
#include "app/models/text_highlighting_state.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

namespace {

// Rows hold raw JSON text because 12, 12.0 and "12" are different kinds to the readers, a
// difference that typed C++ values would blur.
Json parse(const QByteArray& text)
{
    return WireJson::parse(text);
}

// The text shows what a value comparison could hide: the order of keys, nulls that are written
// out, and whether a number is held as an integer (12) or as a double (12.0).
QString dump(const Json& json)
{
    return WireJson::dump(json);
}

// Fifteen significant digits keep a present-day epoch time with milliseconds intact, such as
// 1714557600.123. The default of six would print 1.71456e+09 and let different times compare
// equal.
QString orNone(const std::optional<double>& value)
{
    return value ? QString::number(*value, 'g', 15) : QStringLiteral("<none>");
}

// Keeps three states apart, so that a flag which was never sent is not mistaken for false.
QString orNone(const std::optional<bool>& value)
{
    return value ? QString::fromLatin1(*value ? "true" : "false") : QStringLiteral("<none>");
}

} // namespace

// QTest runs a slot ending in _data first to fill the table, then calls the slot of the same name
// once per row, so each row gets a fresh record.
class TestChatRecords : public QObject {
    Q_OBJECT

private slots:
    // ---- ChatItems ----

    void itemTimestampForms()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, seconds);
        // The row's bytes are spliced in as they are, so text values must bring their own quotes.
        const ChatItems item = ChatItems::fromJson(parse(R"({"timestamp":)" + value + "}"));
        QCOMPARE(orNone(item.timestamp), seconds);
    }
    void itemTimestampForms_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("seconds");
        QTest::newRow("ISO text in UTC") << QByteArray(R"("1970-01-01T00:00:12.250Z")") << "12.25";
        // 01:00:12 at an offset of one hour is 00:00:12 in UTC, hence 12.
        QTest::newRow("ISO text with an offset") << QByteArray(R"("1970-01-01T01:00:12+01:00")") << "12";
        // The digits after the millisecond are dropped: .123456 becomes .123.
        QTest::newRow("microseconds kept to the millisecond")
            << QByteArray(R"("2024-05-01T10:00:00.123456Z")") << "1714557600.123";
        QTest::newRow("integer") << QByteArray("12") << "12";
        QTest::newRow("double") << QByteArray("12.75") << "12.75";
        // Text that is no date reads as no time and the item survives, whereas a boolean timestamp
        // makes the reader throw.
        QTest::newRow("not a date") << QByteArray(R"("yesterday")") << "<none>";
        QTest::newRow("null") << QByteArray("null") << "<none>";
    }

    // The four fields follow different rules. The saved flag is a plain bool that falls back to
    // false, while the other three are optional and can stay unset.
    void itemFlagsAndSentiment()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, saved);
        QFETCH(QString, dayBoundary);
        QFETCH(QString, sentiment);
        QFETCH(QString, creation);
        const ChatItems item = ChatItems::fromJson(parse(json));
        QCOMPARE(item.isSaved, saved);
        QCOMPARE(orNone(item.isDayBoundary), dayBoundary);
        QCOMPARE(orNone(item.sentiment), sentiment);
        QCOMPARE(orNone(item.sessionCreationTimestamp), creation);
    }
    void itemFlagsAndSentiment_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("dayBoundary");
        QTest::addColumn<QString>("sentiment");
        QTest::addColumn<QString>("creation");
        QTest::newRow("nothing") << QByteArray("{}") << false << "<none>"
                                 << "<none>"
                                 << "<none>";
        QTest::newRow("saved true") << QByteArray(R"({"is_saved":true})") << true << "<none>"
                                    << "<none>"
                                    << "<none>";
        QTest::newRow("saved 1") << QByteArray(R"({"is_saved":1})") << true << "<none>"
                                 << "<none>"
                                 << "<none>";
        // Case is ignored for the text form of the flag.
        QTest::newRow("saved TRUE") << QByteArray(R"({"is_saved":"TRUE"})") << true << "<none>"
                                    << "<none>"
                                    << "<none>";
        // The text "1" counts as saved, but "yes" in the next row does not.
        QTest::newRow("saved text 1") << QByteArray(R"({"is_saved":"1"})") << true << "<none>"
                                      << "<none>"
                                      << "<none>";
        QTest::newRow("saved yes") << QByteArray(R"({"is_saved":"yes"})") << false << "<none>"
                                   << "<none>"
                                   << "<none>";
        QTest::newRow("saved 0") << QByteArray(R"({"is_saved":0})") << false << "<none>"
                                 << "<none>"
                                 << "<none>";
        QTest::newRow("saved null") << QByteArray(R"({"is_saved":null})") << false << "<none>"
                                    << "<none>"
                                    << "<none>";
        // A value of an unsuitable kind gives false here instead of failing the item.
        QTest::newRow("saved list") << QByteArray(R"({"is_saved":[true]})") << false << "<none>"
                                    << "<none>"
                                    << "<none>";
        QTest::newRow("boundary text True") << QByteArray(R"({"is_day_boundary":"True"})") << false << "true"
                                            << "<none>"
                                            << "<none>";
        // Unlike the saved flag, the day boundary does not accept the text "1": it reads as false,
        // and not as unset.
        QTest::newRow("boundary text 1") << QByteArray(R"({"is_day_boundary":"1"})") << false << "false"
                                         << "<none>"
                                         << "<none>";
        // A number other than 0 is true, so 2 counts as well as 1.
        QTest::newRow("boundary 2") << QByteArray(R"({"is_day_boundary":2})") << false << "true"
                                    << "<none>"
                                    << "<none>";
        QTest::newRow("boundary 0") << QByteArray(R"({"is_day_boundary":0})") << false << "false"
                                    << "<none>"
                                    << "<none>";
        QTest::newRow("boundary null") << QByteArray(R"({"is_day_boundary":null})") << false << "<none>"
                                       << "<none>"
                                       << "<none>";
        // The score is consulted only when the sentiment key is absent. A null sentiment is
        // present, so the 0.7 is not used.
        QTest::newRow("sentiment null hides the score")
            << QByteArray(R"({"sentiment":null,"sentiment_score":0.7})") << false << "<none>"
            << "<none>"
            << "<none>";
        QTest::newRow("score without sentiment") << QByteArray(R"({"sentiment_score":0.7})") << false << "<none>"
                                                 << "0.7"
                                                 << "<none>";
        // A number given as text is converted, and the sentiment of 0.25 takes precedence over the
        // score of 0.9.
        QTest::newRow("sentiment text") << QByteArray(R"({"sentiment":"0.25","sentiment_score":0.9})") << false
                                        << "<none>"
                                        << "0.25"
                                        << "<none>";
        QTest::newRow("sentiment not a number") << QByteArray(R"({"sentiment":"calm"})") << false << "<none>"
                                                << "<none>"
                                                << "<none>";
        // A boolean leaves the sentiment unset; it is neither converted to 1 nor refused.
        QTest::newRow("sentiment boolean") << QByteArray(R"({"sentiment":true})") << false << "<none>"
                                           << "<none>"
                                           << "<none>";
        QTest::newRow("creation number") << QByteArray(R"({"session_creation_timestamp":1700000000})") << false
                                         << "<none>"
                                         << "<none>"
                                         << "1700000000";
        // Text here must be a decimal count of seconds, unlike the item's own timestamp, whose
        // text form is an ISO date.
        QTest::newRow("creation text") << QByteArray(R"({"session_creation_timestamp":"1700000000.5"})") << false
                                       << "<none>"
                                       << "<none>"
                                       << "1700000000.5";
        QTest::newRow("creation not a number")
            << QByteArray(R"({"session_creation_timestamp":"soon"})") << false << "<none>"
            << "<none>"
            << "<none>";
        // Even an object only leaves the creation time unset, so this field cannot fail a page the
        // way the item's timestamp can.
        QTest::newRow("creation object") << QByteArray(R"({"session_creation_timestamp":{}})") << false << "<none>"
                                         << "<none>"
                                         << "<none>";
    }

    // A text field or a time of another kind fails the item and with it the whole page.
    void wrongKindsFailThePage()
    {
        QFETCH(QByteArray, json);
        // The whole page goes through the reader, so rows with a bad nested entry also show that
        // the error leaves the list and is not swallowed by skipping that entry.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, GetChatHistoryResponseModel::fromJson(parse(json)));
    }
    void wrongKindsFailThePage_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("page is a list") << QByteArray("[]");
        // A number is not converted to text; the text fields are strict where the flags are
        // lenient.
        QTest::newRow("message number") << QByteArray(R"({"message":3})");
        QTest::newRow("status boolean") << QByteArray(R"({"status":true})");
        QTest::newRow("messages object") << QByteArray(R"({"messages":{}})");
        QTest::newRow("message entry text") << QByteArray(R"({"messages":["hi"]})");
        QTest::newRow("item text number") << QByteArray(R"({"messages":[{"message_text":5}]})");
        QTest::newRow("item sender object") << QByteArray(R"({"messages":[{"sender":{}}]})");
        // A timestamp may be a number, text or null. A boolean is refused, although unreadable
        // text would merely give no time.
        QTest::newRow("item timestamp boolean") << QByteArray(R"({"messages":[{"timestamp":false}]})");
        QTest::newRow("item message id number") << QByteArray(R"({"messages":[{"message_id":17}]})");
        QTest::newRow("next token list") << QByteArray(R"({"next_token":[]})");
        // Only the cursor is of the wrong kind, yet the entire page is lost, including messages it
        // might have carried.
        QTest::newRow("next token cursor number") << QByteArray(R"({"next_token":{"cursor":2}})");
        QTest::newRow("segment entry number") << QByteArray(R"({"session_segments":[1]})");
        // The segment's title is as strict as the texts of a message, while its two times are
        // lenient.
        QTest::newRow("segment title number") << QByteArray(R"({"session_segments":[{"title":1}]})");
    }

    void itemWritesOnlyWhatIsSet()
    {
        // An empty item still writes four keys: text, sender and time as null, and the saved flag
        // as false. The other keys appear only once they have a value.
        ChatItems item;
        QCOMPARE(dump(item.toJson()), R"({"message_text":null,"sender":null,"timestamp":null,"is_saved":false})");
        // The input mixes loose forms on purpose of the checks below: a flag as the text "1",
        // another as the number 1, and two numbers as text, with the keys in a different order
        // from the writer's.
        const ChatItems full = ChatItems::fromJson(parse(
            R"({"is_saved":"1","assistant_message_id":"a-1","message_id":"m-1","is_day_boundary":1,"day_key":"2024-05-01",)"
            R"("session_creation_timestamp":"1714557600","session_id":"s-1","sentiment_score":"-0.5",)"
            R"("timestamp":"1970-01-01T00:00:12.250Z","sender":"assistant","message_text":"Hello"})"));
        // Writing settles on one form. The score comes out under "sentiment" as -0.5, the creation
        // time as 1714557600.0, the ISO time as 12.25 and both flags as booleans.
        QCOMPARE(dump(full.toJson()),
            R"({"message_text":"Hello","sender":"assistant","timestamp":12.25,"sentiment":-0.5,"session_id":"s-1",)"
            R"("session_creation_timestamp":1714557600.0,"day_key":"2024-05-01","is_day_boundary":true,)"
            R"("message_id":"m-1","assistant_message_id":"a-1","is_saved":true})");
        // This holds because the reader also accepts the writer's forms, among them "sentiment" in
        // place of "sentiment_score".
        QCOMPARE(ChatItems::fromJson(full.toJson()), full);
    }

    // ---- ChatNextToken, ThreadSegment ----

    void nextTokenTimestamp()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, seconds);
        const ChatNextToken token = ChatNextToken::fromJson(parse(R"({"timestamp":)" + value + "}"));
        // The token's time is an integer, so the plain conversion prints every digit and the
        // limits of the range can be compared exactly.
        QCOMPARE(token.timestamp ? QString::number(*token.timestamp) : QStringLiteral("<none>"), seconds);
    }
    void nextTokenTimestamp_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("seconds");
        // Text is rounded to the nearest second, so 12.500 gives 13 and the 12.499 of the next row
        // gives 12.
        QTest::newRow("text rounds half up") << QByteArray(R"("1970-01-01T00:00:12.500Z")") << "13";
        QTest::newRow("text rounds down") << QByteArray(R"("1970-01-01T00:00:12.499Z")") << "12";
        // The moment is 12.5 seconds before the epoch. The tie goes to -13, away from zero.
        QTest::newRow("text before the epoch rounds away from zero")
            << QByteArray(R"("1969-12-31T23:59:47.500Z")") << "-13";
        // Numbers are cut rather than rounded: 12.9 gives 12, though text for the same moment
        // would give 13.
        QTest::newRow("double truncated") << QByteArray("12.9") << "12";
        // The cut goes towards zero, so the result is -12 and not -13.
        QTest::newRow("negative double truncated") << QByteArray("-12.9") << "-12";
        QTest::newRow("integer") << QByteArray("1714557600") << "1714557600";
        QTest::newRow("text not a date") << QByteArray(R"("later")") << "<none>";
        // A boolean gives no time here, whereas the same value in a message's timestamp fails the
        // item.
        QTest::newRow("boolean") << QByteArray("true") << "<none>";
        QTest::newRow("null") << QByteArray("null") << "<none>";
        // Beyond the range of a count of seconds: none, never a wrapped or undefined value.
        QTest::newRow("1e300") << QByteArray("1e300") << "<none>";
        QTest::newRow("-1e300") << QByteArray("-1e300") << "<none>";
        // This is 2^64 - 1, above the signed 64-bit maximum of 2^63 - 1. A plain conversion would
        // turn it into -1.
        QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << "<none>";
        // The limit itself must come through exactly, which rules out a detour through double:
        // that would round it up to 2^63, just out of range.
        QTest::newRow("largest integer") << QByteArray("9223372036854775807") << "9223372036854775807";
        QTest::newRow("smallest integer") << QByteArray("-9223372036854775808") << "-9223372036854775808";
    }

    void nextTokenAndSegmentWriteEveryKey()
    {
        // Unlike a chat item, an empty token writes each of its keys, as null.
        QCOMPARE(dump(ChatNextToken().toJson()), R"({"session_id":null,"timestamp":null,"cursor":null})");
        const ChatNextToken token
            = ChatNextToken::fromJson(parse(R"({"cursor":"c-2","timestamp":12.9,"session_id":"s-1"})"));
        // The fraction was already dropped on reading, so 12 is written and a second round changes
        // nothing.
        QCOMPARE(dump(token.toJson()), R"({"session_id":"s-1","timestamp":12,"cursor":"c-2"})");

        // The two times arrive in different forms, one as decimal text and one as an integer. Both
        // are held as doubles, so the half second of the end time is kept.
        const ThreadSegment segment = ThreadSegment::fromJson(parse(
            R"({"summary":"Talked","title":"Monday","end_timestamp":"1714560000.5","creation_timestamp":1714557600,)"
            R"("session_id":"s-1"})"));
        QCOMPARE(segment.creationTimestamp, std::optional<double>(1714557600));
        QCOMPARE(segment.endTimestamp, std::optional<double>(1714560000.5));
        QCOMPARE(dump(segment.toJson()),
            R"({"session_id":"s-1","creation_timestamp":1714557600.0,"end_timestamp":1714560000.5,)"
            R"("title":"Monday","summary":"Talked"})");
        // Neither a boolean nor unreadable text fails the segment; both times are just left unset
        // and written as null.
        const ThreadSegment loose
            = ThreadSegment::fromJson(parse(R"({"creation_timestamp":true,"end_timestamp":"x"})"));
        QCOMPARE(dump(loose.toJson()),
            R"({"session_id":null,"creation_timestamp":null,"end_timestamp":null,"title":null,"summary":null})");
    }

    // ---- GetChatHistoryResponseModel ----

    void pageKeepsAbsentAndEmptyApart()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, written);
        const GetChatHistoryResponseModel page = GetChatHistoryResponseModel::fromJson(parse(json));
        QCOMPARE(dump(page.toJson()), written);
        // The written form must give an equal page, so a list that was absent may not come back as
        // an empty one.
        QCOMPARE(GetChatHistoryResponseModel::fromJson(page.toJson()), page);
    }
    void pageKeepsAbsentAndEmptyApart_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("written");
        // The message is the one key written without a value; status, the lists and the token are
        // left out.
        QTest::newRow("nothing") << QByteArray("{}") << R"({"message":null})";
        // A null is treated like an absent key, so nothing shows on writing that it was ever sent.
        QTest::newRow("status null") << QByteArray(R"({"status":null,"messages":null,"next_token":null})")
                                     << R"({"message":null})";
        // An empty list is a value of its own and is written as [], in contrast to the null list
        // above.
        QTest::newRow("empty lists") << QByteArray(R"({"session_segments":[],"messages":[],"status":"empty"})")
                                     << R"({"message":null,"status":"empty","messages":[],"session_segments":[]})";
        // The nested records apply their own rules: the message adds its saved flag and turns 12
        // into 12.0, while the token and the segment fill their missing keys with null.
        QTest::newRow("a page")
            << QByteArray(R"({"message":"ok","status":"success",)"
                          R"("messages":[{"message_text":"Hi","sender":"user","timestamp":12}],)"
                          R"("next_token":{"cursor":"c-9"},)"
                          R"("session_segments":[{"session_id":"s-1","title":"Monday"}]})")
            << R"({"message":"ok","status":"success",)"
               R"("messages":[{"message_text":"Hi","sender":"user","timestamp":12.0,"is_saved":false}],)"
               R"("next_token":{"session_id":null,"timestamp":null,"cursor":"c-9"},)"
               R"("session_segments":[{"session_id":"s-1","creation_timestamp":null,)"
               R"("end_timestamp":null,"title":"Monday","summary":null}]})";
    }

    // ---- ChatDisplayMessagesResponse ----

    void displayEntryWritesElevenKeys()
    {
        ChatDisplayMessagesResponse entry;
        entry.responseText = QStringLiteral("Hello");
        entry.timestamp = 1714557600.5;
        // Reported, deleting and saving are set to true here and have no key in the expected text,
        // which shows that these states are not written. The saved flag below is.
        entry.reported = true;
        entry.deleting = true;
        entry.saving = true;
        entry.saved = true;
        entry.sessionId = QStringLiteral("s-1");
        entry.assistantMessageId = QStringLiteral("a-1");
        entry.status = QStringLiteral("success");
        entry.thinkingText = QStringLiteral("hmm");
        entry.fullText = QStringLiteral("<think>hmm</think>Hello");
        // Unset fields such as message_text and hasAnimated are still written, as null. The key
        // names mix two styles, and a reader has to match them exactly.
        QCOMPARE(dump(entry.toJson()),
            R"({"message_text":null,"responseText":"Hello","timestamp":1714557600.5,"hasAnimated":null,)"
            R"("assistant_message_id":"a-1","status":"success","thinking_text":"hmm",)"
            R"("full_text":"<think>hmm</think>Hello","message_id":null,"session_id":"s-1","is_saved":true})");
    }

    // ---- SessionsResponse, SessionsData, StreakResponse ----

    void sessionTimestampForms()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, seconds);
        // Sessions take the same forms of time as chat items do: a number of seconds or ISO text,
        // both held as a double.
        const SessionsData session = SessionsData::fromJson(parse(R"({"timestamp":)" + value + "}"));
        QCOMPARE(orNone(session.timestamp), seconds);
    }
    void sessionTimestampForms_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("seconds");
        QTest::newRow("integer") << QByteArray("12") << "12";
        QTest::newRow("double") << QByteArray("12.5") << "12.5";
        QTest::newRow("ISO text") << QByteArray(R"("1970-01-01T00:00:12.250Z")") << "12.25";
        // Unreadable text only leaves the session without a time, so one odd date does not cost
        // the user the list.
        QTest::newRow("not a date") << QByteArray(R"("recently")") << "<none>";
        QTest::newRow("null") << QByteArray("null") << "<none>";
    }

    void sessionsFailOnWrongKinds()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, SessionsResponse::fromJson(parse(json)));
    }
    void sessionsFailOnWrongKinds_data()
    {
        QTest::addColumn<QByteArray>("json");
        // A boolean is refused, and the error ends the reading of the whole list.
        QTest::newRow("timestamp boolean") << QByteArray(R"({"sessions":[{"timestamp":true}]})");
        QTest::newRow("timestamp object") << QByteArray(R"({"sessions":[{"timestamp":{}}]})");
        QTest::newRow("title number") << QByteArray(R"({"sessions":[{"title":4}]})");
        QTest::newRow("entry text") << QByteArray(R"({"sessions":["s-1"]})");
        // The count must be a JSON integer. Even 2.0, with nothing after the point, is refused,
        // and so is the text "2" in the next row.
        QTest::newRow("count double") << QByteArray(R"({"count":2.0})");
        QTest::newRow("count text") << QByteArray(R"({"count":"2"})");
        QTest::newRow("error number") << QByteArray(R"({"error":500})");
    }

    // The side menu caches the list in the written form: it must read back unchanged.
    void sessionsRoundTrip()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, written);
        const SessionsResponse response = SessionsResponse::fromJson(parse(json));
        QCOMPARE(dump(response.toJson()), written);
        // Compares records, which would catch a field lost in writing.
        QCOMPARE(SessionsResponse::fromJson(response.toJson()), response);
        // Goes through text as a cache would and writes again: the written form has to reproduce
        // itself, or each reload would change the stored list.
        QCOMPARE(dump(SessionsResponse::fromJson(parse(written.toUtf8())).toJson()), written);
    }
    void sessionsRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("written");
        // An absent list leaves its key out, while error and count are always written.
        QTest::newRow("nothing") << QByteArray("{}") << R"({"error":null,"count":null})";
        // The times 12 and 00:00:13.500 come out as 12.0 and 13.5, and the second session gets a
        // null title because none was sent.
        QTest::newRow("two sessions")
            << QByteArray(R"({"count":2,"sessions":[{"session_id":"s-1","timestamp":12,"title":"Monday"},)"
                          R"({"session_id":"s-2","timestamp":"1970-01-01T00:00:13.500Z"}]})")
            << R"({"sessions":[{"session_id":"s-1","timestamp":12.0,"title":"Monday"},)"
               R"({"session_id":"s-2","timestamp":13.5,"title":null}],"error":null,"count":2})";
        // An empty list stays [], so "no sessions" remains distinct from "no list sent".
        QTest::newRow("empty list") << QByteArray(R"({"sessions":[],"error":"none yet"})")
                                    << R"({"sessions":[],"error":"none yet","count":null})";
    }

    void streakReadsTyped()
    {
        const StreakResponse streak = StreakResponse::fromJson(
            parse(R"({"all_time_high_streak":9,"current_streak":3,"user_id":"u-1","message":"ok"})"));
        QCOMPARE(streak.currentStreak, std::optional<qint64>(3));
        QCOMPARE(
            dump(streak.toJson()), R"({"message":"ok","user_id":"u-1","current_streak":3,"all_time_high_streak":9})");
        // Every key is written even when the record is empty, as with the next token and unlike a
        // chat item.
        QCOMPARE(dump(StreakResponse().toJson()),
            R"({"message":null,"user_id":null,"current_streak":null,"all_time_high_streak":null})");
        // The counts are neither parsed from text nor rounded: "3" and 3.5 both throw.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, StreakResponse::fromJson(parse(R"({"current_streak":"3"})")));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, StreakResponse::fromJson(parse(R"({"current_streak":3.5})")));
    }

    // ---- ActiveSession ----

    void activeSessionKeys()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, sessionId);
        QFETCH(QString, userId);
        QFETCH(bool, active);
        QFETCH(QString, created);
        // Must exist before fromJson runs, because a session without a creation time takes the
        // current time while it is being read. The time has no zone given, so it is local.
        VirtualClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 15, 250)));
        const ActiveSession session = ActiveSession::fromJson(parse(json));
        QCOMPARE(session.sessionId, sessionId);
        QCOMPARE(session.userId, userId);
        QCOMPARE(session.isActive, active);
        QCOMPARE(session.createdAt.toString(), created);
    }
    void activeSessionKeys_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("created");
        // Everything but the id falls back: an empty user id, active as true, and the clock's time
        // as the creation time. That time is local and therefore printed without a Z.
        QTest::newRow("only sessionId") << QByteArray(R"({"sessionId":"s-1"})") << "s-1"
                                        << "" << true << "2026-03-02T09:30:15.250";
        // Both spellings are present with different values. The snake case ones are taken, and a
        // false there counts as a value, so it is not overridden by the camel case true.
        QTest::newRow("snake case wins") << QByteArray(R"({"sessionId":"s-2","session_id":"s-1","userId":"u-2",)"
                                                       R"("user_id":"u-1","createdAt":"2026-01-01T00:00:00Z",)"
                                                       R"("created_at":"2026-02-01T08:00:00Z","active":true,)"
                                                       R"("is_active":false})")
                                         << "s-1"
                                         << "u-1" << false << "2026-02-01T08:00:00.000Z";
        // A null under the snake case key counts as absent and the camel case key is used. The
        // time has no offset, so it stays local and is printed without a Z.
        QTest::newRow("null falls through") << QByteArray(R"({"session_id":null,"sessionId":"s-2","user_id":null,)"
                                                          R"("userId":"u-2","created_at":null,)"
                                                          R"("createdAt":"2026-01-01T10:00:00","is_active":null,)"
                                                          R"("active":false})")
                                            << "s-2"
                                            << "u-2" << false << "2026-01-01T10:00:00.000";
        // 10:00 at +02:00 becomes 08:00 in UTC, marked by the Z. All six decimals are kept, where
        // a chat item would cut the time to milliseconds.
        QTest::newRow("an offset is held in UTC")
            << QByteArray(R"({"session_id":"s","created_at":"2026-01-01T10:00:00.123456+02:00"})") << "s"
            << "" << true << "2026-01-01T08:00:00.123456Z";
    }

    void activeSessionFailsOnWrongKinds()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, ActiveSession::fromJson(parse(json)));
    }
    void activeSessionFailsOnWrongKinds_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The current time stands in only for a missing creation time. One that is present but
        // unreadable is refused, so a damaged session does not pass for a new one.
        QTest::newRow("created_at not a date") << QByteArray(R"({"session_id":"s","created_at":"tuesday"})");
        // Epoch seconds are not accepted here, although chat items and sessions do take numbers as
        // times.
        QTest::newRow("created_at number") << QByteArray(R"({"session_id":"s","created_at":1700000000})");
        QTest::newRow("updatedAt not a date") << QByteArray(R"({"session_id":"s","updatedAt":"later"})");
        QTest::newRow("session id number") << QByteArray(R"({"session_id":12})");
        // The text "true" is refused, unlike the saved flag of a chat item, which accepts it as
        // text.
        QTest::newRow("is_active text") << QByteArray(R"({"is_active":"true"})");
        QTest::newRow("metadata list") << QByteArray(R"({"metadata":[]})");
    }

    void activeSessionWritesWhatItHolds()
    {
        VirtualClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
        // The update time is given in camel case and the rest in snake case, to show that one
        // spelling is written whichever was read.
        const ActiveSession session = ActiveSession::fromJson(
            parse(R"({"metadata":{"initial_message_text":"Hi"},"updatedAt":"2026-03-02T09:45:00.5",)"
                  R"("created_at":"2026-03-02T08:00:00-05:00","user_id":"u-1","session_id":"s-1"})"));
        const QString written = dump(session.toJson());
        // 08:00 at -05:00 is written as 13:00 UTC with a Z. The update time had no offset and
        // stays local, with its .5 padded to .500.
        QCOMPARE(written,
            R"({"session_id":"s-1","user_id":"u-1","created_at":"2026-03-02T13:00:00.000Z",)"
            R"("updated_at":"2026-03-02T09:45:00.500","is_active":true,"metadata":{"initial_message_text":"Hi"}})");
        // The session store keeps this text and reads it back as the same session.
        QCOMPARE(ActiveSession::fromJson(parse(written.toUtf8())), session);
        QCOMPARE(session.toString(), "ActiveSession{sessionId: s-1, userId: u-1, isActive: true}");

        ActiveSession ended;
        ended.isActive = false;
        // The clock above is still in force, so now() gives 09:30 local time and the expected text
        // below can be fixed.
        ended.createdAt = IsoDateTime::now();
        // The unset update time and metadata are written as null, and the empty ids as empty text.
        QCOMPARE(dump(ended.toJson()),
            R"({"session_id":"","user_id":"","created_at":"2026-03-02T09:30:00.000","updated_at":null,)"
            R"("is_active":false,"metadata":null})");
        QCOMPARE(ended.toString(), "ActiveSession{sessionId: , userId: , isActive: false}");
    }

    // ---- TextHighlightingState ----

    void highlightingStateCopiesAndPrints()
    {
        // An index of -1 means that nothing is selected, since 0 is already the first position.
        const TextHighlightingState first;
        QCOMPARE(first.toString(),
            "TextHighlightingState(activeMessageIndex: -1, currentWordIndex: -1, currentCharIndex: -1, "
            "isHighlightingActive: false, isProgressiveRevealActive: false, highlightingProgress: 0.0%)");
        // The character index comes first here and the word index second, the reverse of the
        // constructor, where the word index precedes the character index. Both are integers, so
        // the compiler would not notice a swap.
        const TextHighlightingState word = first.copyWith(12, 3, true);
        QCOMPARE(word.currentCharIndex(), 12);
        QCOMPARE(word.currentWordIndex(), 3);
        QVERIFY(word.isHighlightingActive());
        QVERIFY(!word.isProgressiveRevealActive());
        QCOMPARE(word.activeMessageIndex(), -1);
        // A nullopt keeps the old value, so 12 and 3 remain. The false is a value and switches
        // highlighting off.
        const TextHighlightingState stopped = word.copyWith(std::nullopt, std::nullopt, false);
        QCOMPARE(stopped.currentCharIndex(), 12);
        QCOMPARE(stopped.currentWordIndex(), 3);
        QVERIFY(!stopped.isHighlightingActive());
        // With no arguments nothing is replaced, and the copy equals its source.
        QCOMPARE(first.copyWith(), first);
        // The progress is already a percentage and is rounded to one decimal: 37.26 prints as
        // 37.3%.
        QCOMPARE(TextHighlightingState(2, 1, 0, true, true, 37.26).toString(),
            "TextHighlightingState(activeMessageIndex: 2, currentWordIndex: 1, currentCharIndex: 0, "
            "isHighlightingActive: true, isProgressiveRevealActive: true, highlightingProgress: 37.3%)");
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestChatRecords)
#include "tst_chat_records.moc"
