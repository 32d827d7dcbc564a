#include "packages/chat/data/models/message_dto.h"
#include "packages/chat/data/models/session_dto.h"
#include "packages/chat/domain/entities/stream_event.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

namespace {

// No time spec is given, so this is local time. It serves both as the clock's setting and as the
// value expected wherever a record has no usable time.
const QDateTime kNow(QDate(2026, 1, 15), QTime(12, 0));

// Each call builds an equal but separate record. thinkingContent stays unset, which the
// hasThinking and printing tests rely on.
Message sampleMessage()
{
    Message m;
    m.id = "m1";
    m.sessionId = "s1";
    m.content = "Hello";
    m.sender = MessageSender::user;
    // The spec is part of the sample: the comparison test converts this instant to UTC and expects
    // a different message.
    m.timestamp = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::LocalTime);
    m.status = MessageStatus::completed;
    return m;
}

} // namespace

class TestChatModuleRecords : public QObject {
    Q_OBJECT
private slots:
    void messageRecordsBecomeMessages_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("sender");
        QTest::addColumn<QString>("content");
        QTest::addColumn<qint64>("epochMs");
        QTest::addColumn<int>("status"); // -1: none

        // With no message_id the id falls back to assistant_message_id, and with no sender the
        // message counts as the assistant's, so response_text is its content. 12.5 seconds become
        // 12,500 ms.
        QTest::newRow("assistant history item")
            << QByteArray(R"({"assistant_message_id":"a9","response_text":"Hi there","timestamp":12.5})") << "a9"
            << int(MessageSender::assistant) << "Hi there" << qint64(12'500) << -1;
        // The sender is matched by exact case: "User" is not "user", so the row falls to the
        // assistant and takes response_text over message_text. The status in capitals is still
        // recognised.
        QTest::newRow("sender in another case is the assistant's")
            << QByteArray(R"({"message_id":"m1","sender":"User","message_text":"mine","response_text":"theirs",)"
                          R"("timestamp":1,"status":"SUCCESS"})")
            << "m1" << int(MessageSender::assistant) << "theirs" << qint64(1'000) << int(MessageStatus::completed);
        // When both ids are present message_id wins, and a user's message takes its content from
        // message_text.
        QTest::newRow("user message, whole seconds, message id first")
            << QByteArray(R"({"message_id":"m2","assistant_message_id":"a2","sender":"user","message_text":"mine",)"
                          R"("timestamp":1700000000,"status":"processing"})")
            << "m2" << int(MessageSender::user) << "mine" << qint64(1'700'000'000'000) << int(MessageStatus::streaming);
        // 1.0019 s is 1001.9 ms; cutting gives 1001 where rounding would give 1002. An unknown
        // status leaves the field empty instead of failing, and missing id and text become empty
        // strings.
        QTest::newRow("fraction truncated to the millisecond, unknown status")
            << QByteArray(R"({"sender":"user","timestamp":1.0019,"status":"pending"})") << ""
            << int(MessageSender::user) << "" << qint64(1'001) << -1;
        // A timestamp of 0 is a real value, the epoch, and must not be taken for a missing one,
        // which would give the current time.
        QTest::newRow("false status fails")
            << QByteArray(R"({"timestamp":0,"status":"false"})") << "" << int(MessageSender::assistant) << ""
            << qint64(0) << int(MessageStatus::failed);
    }

    void messageRecordsBecomeMessages()
    {
        QFETCH(QByteArray, json);
        const Message message = MessageDTO::fromJson(WireJson::parse(json)).toDomain();
        QTEST(message.id, "id");
        QTEST(int(message.sender), "sender");
        QTEST(message.content, "content");
        QTEST(message.timestamp.toMSecsSinceEpoch(), "epochMs");
        // Milliseconds since the epoch are the same in any zone, so the local spec needs a check
        // of its own.
        QCOMPARE(message.timestamp.timeSpec(), Qt::LocalTime);
        QFETCH(int, status);
        QVERIFY(message.status == (status < 0 ? std::nullopt : std::optional(MessageStatus(status))));
        // No row carries is_saved, so this is the default: an optional that holds false, not an
        // empty one.
        QCOMPARE(message.isSaved, std::optional(false));
    }

    void messageRecordDefaultsAndFailures()
    {
        VirtualClock clock(kNow);
        const Message bare = MessageDTO::fromJson(Json::object()).toDomain();
        QCOMPARE(bare.timestamp, kNow);
        QCOMPARE(bare.id, QString());
        QVERIFY(bare.sender == MessageSender::assistant);

        // Types are strict: a number inside a string is refused, and fromJson alone already
        // throws.
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, MessageDTO::fromJson(WireJson::parse(QByteArray(R"({"timestamp":"12.5"})"))));
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, MessageDTO::fromJson(WireJson::parse(QByteArray(R"({"is_saved":"yes"})"))));
        // 1e300 is a valid JSON number, but as milliseconds it is far beyond the 64-bit range of
        // about 9.2e18. The conversion has to throw rather than yield a meaningless date.
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, MessageDTO::fromJson(WireJson::parse(QByteArray(R"({"timestamp":1e300})"))).toDomain());
    }

    void transferRecordsWriteEveryKeyInOrder()
    {
        MessageDTO message;
        message.messageId = "m1";
        message.timestamp = 12.5;
        message.isSaved = true;
        // Unset fields are written as null, not left out. Comparing the dumped text fixes the
        // order of the keys as well as their values.
        QCOMPARE(WireJson::dump(message.toJson()),
            QString(R"({"message_id":"m1","assistant_message_id":null,"session_id":null,"message_text":null,)"
                    R"("response_text":null,"thinking_text":null,"full_text":null,"sender":null,"timestamp":12.5,)"
                    R"("is_saved":true,"status":null})"));
        // The nulls just written must read back as unset fields, or the round trip would not
        // compare equal.
        QCOMPARE(MessageDTO::fromJson(message.toJson()), message);

        SessionDTO session;
        session.sessionId = "s1";
        // Set to false on purpose: a set false has to be written as false and not as the null of
        // an unset field.
        session.isActive = false;
        QCOMPARE(WireJson::dump(session.toJson()),
            QString(R"({"session_id":"s1","user_id":null,"created_at":null,"ended_at":null,"greeting":null,)"
                    R"("is_active":false})"));
        QCOMPARE(SessionDTO::fromJson(session.toJson()), session);
    }

    void sessionRecordsBecomeSessions()
    {
        VirtualClock clock(kNow);
        // Only the id is given. A missing user becomes an empty string, a missing end stays empty,
        // and a missing is_active means active.
        const Session bare = SessionDTO::fromJson(WireJson::parse(QByteArray(R"({"session_id":"s1"})"))).toDomain();
        QCOMPARE(bare.id, QString("s1"));
        QCOMPARE(bare.userId, QString());
        QCOMPARE(bare.createdAt, kNow);
        QVERIFY(bare.isActive);
        QCOMPARE(bare.endedAt, std::nullopt);

        // An end date that can't be read counts as no end and does not throw, unlike a wrongly
        // typed field of a message.
        const Session full = SessionDTO::fromJson(
            WireJson::parse(QByteArray(R"({"session_id":"s2","user_id":"u1","created_at":"2026-01-15T08:30:00Z",)"
                                       R"("ended_at":"not a date","greeting":"Hi","is_active":false})")))
                                 .toDomain();
        QCOMPARE(full.createdAt, QDateTime(QDate(2026, 1, 15), QTime(8, 30), Qt::UTC));
        // QDateTime compares instants, so the line before would also pass for a local time.
        // Session times keep the UTC of their text, while message times are local.
        QCOMPARE(full.createdAt.timeSpec(), Qt::UTC);
        QCOMPARE(full.endedAt, std::nullopt);
        QCOMPARE(full.greeting, std::optional<QString>("Hi"));
        QVERIFY(!full.isActive);
        // Unreadable creation time: now.
        QCOMPARE(
            SessionDTO::fromJson(WireJson::parse(QByteArray(R"({"created_at":"yesterday"})"))).toDomain().createdAt,
            kNow);
    }

    void recordsCompareAndHashByValue()
    {
        const Message a = sampleMessage();
        Message b = sampleMessage();
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.status = MessageStatus::failed;
        QVERIFY(a != b);
        // The same instant as UTC is another time.
        Message utc = sampleMessage();
        // QDateTime's own comparison calls these two equal, so Message has to compare more than
        // the instant.
        utc.timestamp = a.timestamp.toUTC();
        QVERIFY(a != utc);

        QCOMPARE(StreamEvent::token("Hel"), StreamEvent::token("Hel"));
        QCOMPARE(qHash(StreamEvent::token("Hel")), qHash(StreamEvent::token("Hel")));
        // Same text, different kind: the kind takes part in the comparison.
        QVERIFY(StreamEvent::token("Hel") != StreamEvent::thinking("Hel"));
        // A fresh event at each call, so equality and hash must go through the nested list by
        // value and can't rest on shared data.
        const auto error = [] { return StreamEvent::error("boom", QVariantList { 1, QVariantList { "x" } }); };
        QCOMPARE(error(), error());
        QCOMPARE(qHash(error()), qHash(error()));
        QVERIFY(error() != StreamEvent::error("boom", QVariantList { 1 }));
    }

    void hasThinkingNeedsText()
    {
        Message m = sampleMessage();
        QVERIFY(!m.hasThinking());
        // The optional now holds a value, but a null string; having a value is not enough to count
        // as thinking.
        m.thinkingContent = QString();
        QVERIFY(!m.hasThinking());
        m.thinkingContent = "Plan";
        QVERIFY(m.hasThinking());
    }

    void recordsPrintTheirFields()
    {
        // Thirteen characters reach just past the start of the id, "m" of "m1", which fixes the
        // type name and the first field.
        QCOMPARE(sampleMessage().toString().left(13), QString("Message(id: m"));
        QVERIFY(sampleMessage().toString().contains("sender: MessageSender.user"));
        QVERIFY(sampleMessage().toString().contains("thinkingContent: null"));
        // token() was given no type, so the printed response type is its default.
        QCOMPARE(StreamEvent::token("Hi").toString(),
            QString("StreamEvent.token(token: Hi, type: StreamTokenType.response)"));
        QCOMPARE(StreamEvent::done("HiPlan", "Hi", QString("Plan")).toString(),
            QString("StreamEvent.done(fullText: HiPlan, responseText: Hi, thinkingText: Plan, messageId: null)"));
        QCOMPARE(toString(MessageStatus::streaming), QString("MessageStatus.streaming"));
        QVERIFY(SessionDTO().toString().startsWith("SessionDTO(sessionId: null"));
    }

    void streamEventsDispatchToTheirOwnHandler()
    {
        // The handlers are passed in the order done, error, phase, thinking, token. Each accepts
        // whatever arguments its event brings, so only the choice of handler is tested, and an
        // event sent to the wrong position returns the wrong word.
        const auto kind = [](const StreamEvent& event) {
            return event.when([](auto&&...) { return QString("done"); }, [](auto&&...) { return QString("error"); },
                [](auto&&...) { return QString("phase"); }, [](auto&&...) { return QString("thinking"); },
                [](auto&&...) { return QString("token"); });
        };
        QCOMPARE(kind(StreamEvent::done("a", "a")), QString("done"));
        QCOMPARE(kind(StreamEvent::error("e")), QString("error"));
        // The phase is itself called "thinking", yet the event must reach the phase handler:
        // dispatch goes by kind, not by content.
        QCOMPARE(kind(StreamEvent::phase({ "thinking", kNow, std::nullopt })), QString("phase"));
        QCOMPARE(kind(StreamEvent::thinking("t")), QString("thinking"));
        QCOMPARE(kind(StreamEvent::token("k")), QString("token"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestChatModuleRecords)
#include "tst_chat_module_records.moc"
