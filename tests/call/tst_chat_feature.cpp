/*
 * Drives ChatFeature through its hooks, with a ChatRoom standing in for the call room and a
 * RecordingMessenger that notes what goes out, in order. The tests play both sides: local edits
 * and sends go in through setInput, handleLocalTypingChanged and sendChatMessage, and the
 * partner's messages through handleChatMessage and handleTypingMessage as parsed JSON. Typing
 * signals and canned replies hang on timers, so a virtual clock steps up to and across their due
 * times. The hooks read the room's fields when called, which lets a test unmount the room or take
 * its messenger away halfway.
 */
#include "app/features/call/in_call/chat_feature.h"
#include "app/utils/log_redaction.h"
#include "tests/call/recording_messenger.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

// A room as the feature sees it: its messenger (none in mock mode), its names and its clock.
struct ChatRoom {
    // Held by the room as well as lent to the feature, so the record can still be read after the
    // feature is destroyed.
    std::shared_ptr<RecordingMessenger> messenger = std::make_shared<RecordingMessenger>();
    // When false the hook hands out null while the recorder stays, so a test can still check that
    // nothing was sent.
    bool hasMessenger = true;
    bool mounted = true;
    std::optional<QString> partner = QStringLiteral("Mia");
    QList<QVariantMap> participants;
    std::chrono::milliseconds elapsed { 75'000 };
    // How often the feature has called onChanged.
    int changes = 0;

    // The hooks capture this room by pointer, so it must stay where it is and outlive the feature.
    // The tests declare the room before the chat for that reason.
    std::unique_ptr<ChatFeature> make()
    {
        ChatFeature::Hooks hooks;
        hooks.getMessenger = [this]() -> std::shared_ptr<InCallMessenger> {
            if (!hasMessenger)
                return nullptr;
            return messenger;
        };
        hooks.isMounted = [this] { return mounted; };
        hooks.getLocalName = [] { return QStringLiteral("You"); };
        hooks.getPartnerName = [this] { return partner; };
        hooks.getParticipants = [this] { return participants; };
        hooks.getCallElapsed = [this] { return elapsed; };
        hooks.formatDuration = [](std::chrono::milliseconds d) {
            // Whole seconds, rounded down: 75,000 ms gives 75, which is 1 minute and 15 seconds,
            // shown as "01:15".
            const qint64 s = d.count() / 1000;
            return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
        };
        hooks.onChanged = [this] { ++changes; };
        return std::make_unique<ChatFeature>(std::move(hooks));
    }
};

} // namespace

// The call's chat: what goes to the partner and when, unread counting, and the canned replies of
// a call without a messenger.
class TestChatFeature : public QObject {
    Q_OBJECT

private slots:
    // Steps: "edit <text>" (an edit of the overlay's field), "wait <ms>", "send" (the input holds
    // the last edit).
    void typingOnTheWire_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("typing");
        // The second edit, at 500 ms, restarts the 2 s wait, so the signal would end at 2500. This
        // row stops at 2499 with typing still on, and the second edit sends no further "typing
        // true".
        QTest::newRow("one true per burst")
            << QStringList { "edit h", "wait 500", "edit hi", "wait 1999" } << QStringList { "typing true" } << true;
        QTest::newRow("false 2 s after the last edit") << QStringList { "edit h", "wait 500", "edit hi", "wait 2000" }
                                                       << QStringList { "typing true", "typing false" } << false;
        // The last step has nothing after its blank, so it is an edit that leaves the field empty.
        QTest::newRow("emptied field ends it at once")
            << QStringList { "edit h", "wait 100", "edit " } << QStringList { "typing true", "typing false" } << false;
        // The 5 s wait shows that sending also stops the timer: a second "typing false" would
        // appear here otherwise.
        QTest::newRow("send ends it before the message")
            << QStringList { "edit hi", "send", "wait 5000" }
            << QStringList { "typing true", "typing false", "chat hi" } << false;
        QTest::newRow("second burst") << QStringList { "edit a", "wait 2000", "edit ab", "wait 2000" }
                                      << QStringList { "typing true", "typing false", "typing true", "typing false" }
                                      << false;
        QTest::newRow("white space types but sends nothing")
            << QStringList { "edit   ", "send", "wait 2000" } << QStringList { "typing true", "typing false" } << false;
    }
    void typingOnTheWire()
    {
        QFETCH(QStringList, steps);
        TestEnvironment environment;
        VirtualClock clock;
        ChatRoom room;
        auto chat = room.make();
        for (const QString& step : steps) {
            // Everything after the first blank, further blanks included: "edit" followed by three
            // blanks gives a text of two.
            const QString arg = step.section(' ', 1);
            if (step.startsWith("edit ")) {
                // An edit has two parts for the feature, the new input and the typing signal.
                // sendChatMessage reads the first, so both are passed on here.
                chat->setInput(arg);
                chat->handleLocalTypingChanged(arg);
            } else if (step.startsWith("wait ")) {
                clock.advance(arg.toLongLong());
            } else {
                chat->sendChatMessage();
            }
        }
        // QTEST compares with the named data column directly, so that column needs no QFETCH. The
        // list holds typing and chat entries together, which makes their order part of the check.
        QTEST(room.messenger->sent, "sent");
        QTEST(chat->isLocalTyping(), "typing");
    }

    // A send shows the trimmed text at once with the call time, clears the input; blank input
    // stays.
    void sendMakesARecord()
    {
        TestEnvironment environment;
        VirtualClock clock;
        ChatRoom room;
        auto chat = room.make();
        chat->setInput("  hello there \n");
        chat->sendChatMessage();
        QCOMPARE(chat->messages(), (QList<ChatFeature::Record> { { "You", "hello there", "01:15" } }));
        QCOMPARE(chat->input(), QString());
        // No typing entries, because setInput alone does not signal typing.
        QCOMPARE(room.messenger->sent, QStringList { "chat hello there" });
        chat->setInput("   ");
        chat->sendChatMessage();
        // Still the one record from before: the blank send added none.
        QCOMPARE(chat->messages().size(), 1);
        QCOMPARE(chat->input(), QString("   "));
    }

    void receivedMessages_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("overlayShown");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("changes");
        QTest::newRow("overlay hidden counts") << R"({"text":"hey"})" << false << true << 1 << 1 << 1;
        QTest::newRow("overlay shown does not count") << R"({"text":"hey"})" << true << true << 1 << 0 << 1;
        // With the room unmounted the message leaves no record, no unread count and no onChanged
        // call.
        QTest::newRow("room gone drops it") << R"({"text":"hey"})" << false << false << 0 << 0 << 0;
        QTest::newRow("no text") << R"({})" << false << true << 0 << 0 << 0;
        QTest::newRow("null text") << R"({"text":null})" << false << true << 0 << 0 << 0;
        QTest::newRow("empty text") << R"({"text":""})" << false << true << 0 << 0 << 0;
    }
    void receivedMessages()
    {
        QFETCH(QString, data);
        QFETCH(bool, overlayShown);
        QFETCH(bool, mounted);
        TestEnvironment environment;
        VirtualClock clock;
        ChatRoom room;
        room.mounted = mounted;
        auto chat = room.make();
        chat->showMessages = overlayShown;
        // Called directly, as if the message had just arrived; the record takes the partner's name
        // and the call time from the hooks.
        chat->handleChatMessage(WireJson::parse(data));
        QTEST(int(chat->messages().size()), "records");
        QTEST(chat->unreadCount, "unread");
        QTEST(room.changes, "changes");
        // The rows that drop the message leave the list empty, and first() must not be called on
        // an empty list.
        if (!chat->messages().isEmpty())
            QCOMPARE(chat->messages().first(), (ChatFeature::Record { "Mia", "hey", "01:15" }));
    }

    void partnerTyping_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<bool>("typing");
        QTest::newRow("on") << R"({"isTyping":true})" << true << true;
        QTest::newRow("off") << R"({"isTyping":false})" << true << false;
        QTest::newRow("missing is off") << R"({})" << true << false;
        QTest::newRow("null is off") << R"({"isTyping":null})" << true << false;
        QTest::newRow("room gone keeps it") << R"({"isTyping":false})" << false << true;
    }
    void partnerTyping()
    {
        QFETCH(QString, data);
        TestEnvironment environment;
        VirtualClock clock;
        ChatRoom room;
        auto chat = room.make();
        // The partner starts out typing, so the rows that expect "off" have something to clear.
        // Otherwise a handler that ignored a missing or null value would pass as well.
        chat->handleTypingMessage(WireJson::parse(QStringLiteral(R"({"isTyping":true})")));
        room.mounted = false;
        QFETCH(bool, mounted);
        room.mounted = mounted;
        chat->handleTypingMessage(WireJson::parse(data));
        QTEST(chat->isPartnerTyping(), "typing");
    }

    // A production build logs that messages went and came, never what they said or who said it.
    void theLogKeepsNoChatText()
    {
        TestEnvironment environment;
        VirtualClock clock;
        LogRedaction::setKeepsPrefixes(false);
        // A failed check returns from the function early, so the override is undone by a guard;
        // left in place it would carry over into later tests.
        const auto restore = qScopeGuard([] { LogRedaction::setKeepsPrefixes(std::nullopt); });
        LogCapture log;
        ChatRoom room;
        room.partner = QStringLiteral("Mia Kowalski");
        auto chat = room.make();
        chat->setInput(QStringLiteral("my number is 555 0100"));
        chat->sendChatMessage();
        chat->handleChatMessage(WireJson::parse(QStringLiteral(R"({"text":"meet me at Elm Street 4"})")));
        // From here on the call has no messenger, so the next send also brings a canned reply,
        // whose text must stay out of the log too.
        room.hasMessenger = false;
        chat->setInput(QStringLiteral("are you there?"));
        chat->sendChatMessage();
        clock.advance(ChatFeature::kMockReplyMs);
        // Two sent, one received and one canned reply.
        QCOMPARE(chat->messages().size(), 4);
        const QStringList lines = log.lines();
        // Without this the loop below would pass on an empty log.
        QVERIFY(lines.size() >= 4);
        for (const QString& line : lines) {
            // A fragment of each text and the partner's surname, so a line that quotes just part
            // of a message is caught as well.
            for (const QString& secret : { QStringLiteral("555"), QStringLiteral("Elm"), QStringLiteral("Kowalski"),
                     QStringLiteral("there?"), chat->messages().last().text })
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    // A value of the wrong kind fails the handler and changes nothing.
    void wrongKindsFail()
    {
        TestEnvironment environment;
        VirtualClock clock;
        ChatRoom room;
        auto chat = room.make();
        // The JSON itself is well formed; it is the number in place of a string that must raise
        // the error.
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, chat->handleChatMessage(WireJson::parse(QStringLiteral(R"({"text":5})"))));
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, chat->handleTypingMessage(WireJson::parse(QStringLiteral(R"({"isTyping":"yes"})"))));
        // The errors must come before any change of state, so nothing is left half done.
        QVERIFY(chat->messages().isEmpty());
        QCOMPARE(chat->unreadCount, 0);
        QVERIFY(!chat->isPartnerTyping());
    }

    // Without a messenger every send is answered 2 s later, picked by the local second then.
    void mockReply_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("participant");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("reply");
        QTest::newRow("named partner") << 6 << "Mia"
                                       << "Ana"
                                       << "Mia"
                                       << "Haha that's so true!";
        QTest::newRow("first participant") << 57 << ""
                                           << "Ana"
                                           << "Ana"
                                           << "That's interesting!";
        // The send falls at 11:59:59 and the reply at 12:00:01, so picking by the second of the
        // send would use 59 instead of 1.
        QTest::newRow("nobody known, sent in the minute before") << 1 << ""
                                                                 << ""
                                                                 << "Partner"
                                                                 << "I totally agree!";
    }
    void mockReply()
    {
        QFETCH(int, second);
        QFETCH(QString, partner);
        QFETCH(QString, participant);
        TestEnvironment environment;
        // The reply is picked when it comes due, 2 s after the send.
        VirtualClock clock(QDateTime(QDate(2026, 1, 15), QTime(12, 0, second)).addMSecs(-2000));
        ChatRoom room;
        room.hasMessenger = false;
        // The empty string in the data means that no name is known, which the hook reports as an
        // empty optional.
        room.partner = partner.isEmpty() ? std::nullopt : std::optional<QString>(partner);
        if (!participant.isEmpty())
            room.participants = { QVariantMap { { "name", participant } } };
        auto chat = room.make();
        chat->setInput("hi");
        chat->sendChatMessage();
        // Moved on after the send, so the reply's "01:17" shows that the call time is read when
        // the reply arrives; the send itself was at 01:15.
        room.elapsed = std::chrono::milliseconds(77'000);
        clock.advance(1999);
        QCOMPARE(chat->messages().size(), 1);
        clock.advance(1);
        QCOMPARE(chat->messages().size(), 2);
        QFETCH(QString, sender);
        QFETCH(QString, reply);
        QCOMPARE(chat->messages().last(), (ChatFeature::Record { sender, reply, "01:17" }));
        // Unlike a message from the partner, a canned reply raises no unread count and does not
        // call onChanged.
        QCOMPARE(chat->unreadCount, 0);
        QCOMPARE(room.changes, 0);
        QVERIFY(room.messenger->sent.isEmpty());
    }

    // A reply due after the room has gone adds nothing; a closed room cancels the reply and the
    // typing timer.
    void nothingAfterTheRoom()
    {
        TestEnvironment environment;
        VirtualClock clock;
        ChatRoom room;
        room.hasMessenger = false;
        auto chat = room.make();
        chat->setInput("hi");
        chat->sendChatMessage();
        room.mounted = false;
        // The reply comes due while the room is unmounted, so the count stays at the one message
        // sent.
        clock.advance(2000);
        QCOMPARE(chat->messages().size(), 1);

        room.mounted = true;
        chat->setInput("again");
        chat->sendChatMessage();
        // The reply to "again" is already pending. The messenger comes back so that the edit below
        // can send its signal and start the typing timer too.
        room.hasMessenger = true;
        chat->handleLocalTypingChanged("x");
        // Destroys the feature with both timers still running.
        chat.reset();
        clock.advance(5000);
        // No "typing false" follows: neither the cancelled timer nor the destruction of the
        // feature sends one.
        QCOMPARE(room.messenger->sent, QStringList { "typing true" });
    }
};

TALVIO_TEST_MAIN(TestChatFeature)
#include "tst_chat_feature.moc"
