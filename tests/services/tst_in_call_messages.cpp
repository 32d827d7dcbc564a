/*
 * Pins down the JSON text that in-call messages travel as, in both directions. The sending tests
 * run named operations through two InCallMessenger implementations and compare what was published
 * with a shared table of templates, in which %1 is filled from the virtual clock. The receiving
 * tests hand raw text to the rig's meeting and check what the listeners hear and what is logged.
 * Each test reads its rows from the function of the same name ending in _data, so the column names
 * there and the QFETCH names must stay equal.
 */
#include "app/services/call/chime_in_call_messenger.h"
#include "app/services/call/in_call_message.h"
#include "app/services/call/js_bridge_in_call_messenger.h"
#include "tests/services/chime_test_rig.h"
#include "tests/support/test_registration.h"

#include <QTest>

#include <stdexcept>

// The in-call data messages: the envelope each sender writes, byte for byte, and what the native
// engine makes of what it receives.
class TestInCallMessages : public QObject {
    Q_OBJECT

private:
    // The six operations every messenger offers, by name.
    static QCoro::Task<bool> sendThrough(InCallMessenger& messenger, const QString& operation)
    {
        // These names are the values of the operation column in messengerEnvelopes(). Chat appears
        // under two names, so a new row there needs either one of these names or a branch of its
        // own.
        if (operation == u"chat hi")
            return messenger.sendChatMessage(QStringLiteral("hi"));
        // Gathers the characters that escaping could treat differently. The quote, the backslash
        // and the line break must be escaped, while the accented letter and the emoji, which takes
        // two UTF-16 units in a QString, must go out as they are.
        if (operation == u"chat escaped")
            return messenger.sendChatMessage(QStringLiteral("say \"hi\"\\\n\u00e9\U0001F600"));
        if (operation == u"typing")
            return messenger.sendTypingIndicator(true);
        if (operation == u"icebreaker")
            return messenger.sendIcebreakerState(false, 4);
        if (operation == u"photo request")
            return messenger.sendPhotoRequest();
        if (operation == u"photo response")
            return messenger.sendPhotoResponse(false);
        if (operation == u"photo countdown")
            return messenger.sendPhotoCountdown();
        // There is no co_await or co_return in this function, so it is no coroutine. A name
        // without a branch throws straight from the call, before a task exists.
        throw std::logic_error("unknown operation");
    }

    // Adds both columns and the rows that hold for every messenger. Two data functions call it,
    // which keeps both senders to the same text; a caller may add more rows afterwards, but not
    // the columns again.
    static void messengerEnvelopes()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("envelope"); // %1 stands for the time of sending
        QTest::newRow("chat") << "chat hi"
                              << R"({"type":"chat","data":{"text":"hi"},"timestamp":%1})";
        QTest::newRow("chat with a quote, a backslash, a line break and non-ASCII")
            << "chat escaped"
            << QStringLiteral("{\"type\":\"chat\",\"data\":{\"text\":\"say \\\"hi\\\"\\\\\\n")
                + QStringLiteral("\u00e9\U0001F600") + QStringLiteral("\"},\"timestamp\":%1}");
        QTest::newRow("typing") << "typing"
                                << R"({"type":"typing","data":{"isTyping":true},"timestamp":%1})";
        QTest::newRow("icebreaker")
            << "icebreaker"
            << R"({"type":"icebreaker","data":{"isVisible":false,"questionIndex":4},"timestamp":%1})";
        // The operation has nothing to report, yet the data key must still be present with {}
        // rather than be left out or be null.
        QTest::newRow("photo request, an empty object") << "photo request"
                                                        << R"({"type":"photoRequest","data":{},"timestamp":%1})";
        QTest::newRow("photo response") << "photo response"
                                        << R"({"type":"photoResponse","data":{"approved":false},"timestamp":%1})";
        // sendPhotoCountdown() takes no argument, so the 3 has to come from the sender itself.
        QTest::newRow("photo countdown, always 3 s")
            << "photo countdown"
            << R"({"type":"photoCountdown","data":{"seconds":3},"timestamp":%1})";
    }

private slots:
    // Adds the operations that are called on the engine directly rather than through a messenger.
    // Their data repeats the time of sending, so %1 stands twice in each template; QString::arg()
    // replaces every occurrence of the marker, and one call fills both.
    void engineEnvelopes_data()
    {
        messengerEnvelopes();
        QTest::newRow("end call") << "end call"
                                  << R"({"type":"endCall","data":{"timestamp":%1},"timestamp":%1})";
        QTest::newRow("extension covering both")
            << "extension both"
            << R"({"type":"extension","data":{"extensionType":"fifteenMinutes","coverBoth":true,"timestamp":%1},"timestamp":%1})";
        QTest::newRow("extension for the sender only")
            << "extension own"
            << R"({"type":"extension","data":{"extensionType":"unlimited","coverBoth":false,"timestamp":%1},"timestamp":%1})";
    }

    // Joins a meeting, performs one operation and compares the recorded text with the filled-in
    // template. The clock does not move between reading the time and sending, so both sides use
    // the same millisecond.
    void engineEnvelopes()
    {
        QFETCH(QString, operation);
        QFETCH(QString, envelope);
        ChimeTestRig rig;
        QVERIFY(rig.join());
        rig.clock.advance(1234); // a time that is no round number
        const QString now = QString::number(rig.clock.now().toMSecsSinceEpoch());

        ChimeInCallMessenger messenger(rig.engine.get());
        bool sent = false;
        // The engine's own operations are picked out first, because sendThrough() has no branch
        // for them and would throw. All other names go through the messenger.
        if (operation == u"end call")
            sent = rig.run(rig.engine->sendEndCallNotification());
        else if (operation == u"extension both")
            sent = rig.run(rig.engine->sendExtensionNotification(true, QStringLiteral("fifteenMinutes")));
        else if (operation == u"extension own")
            sent = rig.run(rig.engine->sendExtensionNotification(false, QStringLiteral("unlimited")));
        else
            sent = rig.run(sendThrough(messenger, operation));

        QVERIFY(sent);
        // Comparing the whole list also shows that the operation published exactly one message and
        // that joining published none.
        QCOMPARE(rig.meeting->sentMessages, QStringList { envelope.arg(now) });
    }

    void desktopEnvelopes_data() { messengerEnvelopes(); }

    // The desktop room's sender wraps what the messenger hands it into the same envelope; the
    // page never answers, so every send yields true.
    void desktopEnvelopes()
    {
        QFETCH(QString, operation);
        QFETCH(QString, envelope);
        VirtualClock clock;
        clock.advance(987);
        QStringList published;
        // The messenger passes on only a type and its data. This callback plays the part of the
        // room's sender: it adds the envelope and takes the time from Clock::instance(), which the
        // final comparison expects to agree with the virtual clock created above.
        JsBridgeInCallMessenger messenger([&](const QString& type, const Json& data) {
            published << InCallMessage::encode(type, data, Clock::instance().nowMs());
        });

        QVERIFY(TaskTest::waitForTask(sendThrough(messenger, operation)));
        QCOMPARE(published, QStringList { envelope.arg(clock.now().toMSecsSinceEpoch()) });
    }

    void sendResults_data()
    {
        QTest::addColumn<bool>("joined");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("published");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("sent") << true << true << QString() << true << 1 << "📤 ChimeService: Sent chat message: success";
        QTest::newRow("the client did not send")
            << true << false << QString() << false << 1 << "📤 ChimeService: Sent chat message: failed";
        // The answer is true here on purpose: the error must win over it and turn the result into
        // false.
        QTest::newRow("the client failed") << true << true << "data channel closed" << false << 1
                                           << "❌ ChimeService: Error sending message - data channel closed";
        QTest::newRow("not connected: nothing is published or queued")
            << false << true << QString() << false << 0 << "❌ ChimeService: Cannot send message - not connected";
    }

    // Sends one chat message under the conditions of the row. Three of the four rows yield false,
    // two of them after a publish, so the log line is what tells those causes apart.
    void sendResults()
    {
        QFETCH(bool, joined);
        QFETCH(bool, answer);
        QFETCH(QString, error);
        QFETCH(bool, expected);
        QFETCH(int, published);
        QFETCH(QString, logLine);
        ChimeTestRig rig;
        if (joined)
            QVERIFY(rig.join());
        rig.meeting->sendAnswer = answer;
        if (!error.isEmpty())
            rig.meeting->sendError = error;

        QCOMPARE(rig.run(rig.engine->sendChatMessage(QStringLiteral("hi"))), expected);
        QCOMPARE(rig.meeting->sentMessages.size(), published);
        // The second argument prints the whole log when the line is not found, which shows what
        // was written instead.
        QVERIFY2(rig.log.lines().contains(logLine), qPrintable(rig.log.lines().join(u'\n')));

        // Reconnecting does not send what failed before.
        if (!joined) {
            // Joins late and lets ten seconds of virtual time pass. A message that had been queued
            // while unconnected would turn up in sentMessages by then.
            QVERIFY(rig.join());
            rig.clock.advance(10'000);
            QCOMPARE(rig.meeting->sentMessages.size(), 0);
        }
    }

    // The messenger is built from a plain pointer and here outlives its engine. Sending must then
    // yield false and must not reach the meeting, which the rig still holds after the engine is
    // gone.
    void messengerOfAGoneEngineSendsNothing()
    {
        ChimeTestRig rig;
        QVERIFY(rig.join());
        ChimeInCallMessenger messenger(rig.engine.get());
        rig.engine.reset();

        QVERIFY(!TaskTest::waitForTask(messenger.sendChatMessage(QStringLiteral("hi"))));
        QVERIFY(rig.meeting->sentMessages.isEmpty());
    }

    // Null strings carry meaning in these rows: a null text means an empty event, and a null type
    // means that no listener is called. An empty but non-null string would not count as either,
    // since receive() asks isNull().
    void receive_data()
    {
        QTest::addColumn<QString>("text"); // none: an empty event
        QTest::addColumn<bool>("fromSelf");
        QTest::addColumn<QString>("type"); // none: nothing reaches the listeners
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("logLine");
        // Only the start of the line is fixed here, as the rest describes the particular error.
        // That is why receive() compares by prefix.
        const QString parseError = QStringLiteral("❌ ChimeService: Error parsing message - ");
        QTest::newRow("text that is no JSON reads as a chat line") << "hello" << false << "chat"
                                                                   << R"({"text":"hello"})" << parseError;
        QTest::newRow("a JSON array reads as a chat line") << "[1,2]" << false << "chat"
                                                           << R"({"text":"[1,2]"})" << parseError;
        QTest::newRow("a JSON number reads as a chat line") << "42" << false << "chat"
                                                            << R"({"text":"42"})" << parseError;
        // The text begins with a complete JSON object, but the trailing x makes the whole invalid.
        // The chat line must carry all of the received text, including the part that would have
        // parsed.
        QTest::newRow("JSON followed by more text reads as a chat line")
            << R"({"type":"typing"} x)" << false << "chat"
            << "{\"text\":\"{\\\"type\\\":\\\"typing\\\"} x\"}" << parseError;
        QTest::newRow("a type that is no text reads as a chat line")
            << R"({"type":5,"data":{}})" << false << "chat"
            << "{\"text\":\"{\\\"type\\\":5,\\\"data\\\":{}}\"}" << parseError;
        QTest::newRow("data that is no object reads as a chat line")
            << R"({"type":"chat","data":"hi"})" << false << "chat"
            << "{\"text\":\"{\\\"type\\\":\\\"chat\\\",\\\"data\\\":\\\"hi\\\"}\"}" << parseError;
        // The keys are deliberately not in alphabetical order: extensionType comes before
        // coverBoth. The data is compared as dumped text, so a parser that sorted keys would fail
        // this row.
        QTest::newRow("an envelope, its data in order")
            << R"({"type":"extension","data":{"extensionType":"unlimited","coverBoth":false,"timestamp":1},"timestamp":2})"
            << false << "extension"
            << R"({"extensionType":"unlimited","coverBoth":false,"timestamp":1})"
            << "📨 ChimeService: Received extension message from user-bob";
        QTest::newRow("without data: an empty object") << R"({"type":"typing","timestamp":2})" << false << "typing"
                                                       << "{}"
                                                       << "📨 ChimeService: Received typing message from user-bob";
        QTest::newRow("with null data: an empty object")
            << R"({"type":"photoRequest","data":null})" << false << "photoRequest"
            << "{}"
            << "📨 ChimeService: Received photoRequest message from user-bob";
        // A missing type is not a parse error, unlike a type that is a number: the data still
        // reaches the listeners, under the name unknown.
        QTest::newRow("without type: unknown") << R"({"data":{"a":1}})" << false << "unknown"
                                               << R"({"a":1})"
                                               << "📨 ChimeService: Received unknown message from user-bob";
        QTest::newRow("own message") << R"({"type":"chat","data":{"text":"me"}})" << true << QString() << QString()
                                     << "📨 ChimeService: Ignoring own message";
        // Nothing is heard and nothing is logged, in contrast to the own message above, which
        // leaves a log line.
        QTest::newRow("an empty event") << QString() << false << QString() << QString() << QString();
    }

    // Delivers one event and checks both effects: what the listener heard and what was logged.
    void receive()
    {
        QFETCH(QString, text);
        QFETCH(bool, fromSelf);
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(QString, logLine);
        ChimeTestRig rig;
        QVERIFY(rig.join());
        QStringList heard;
        // Flattens a call into one string, for example: chat {"text":"hello"} user-bob. Type, data
        // and sender are thus checked together, and the sender is the external user id rather than
        // the attendee id bob.
        rig.engine->addMessageListener([&](const QString& t, const Json& d, const QString& sender) {
            heard << t + u' ' + WireJson::dump(d) + u' ' + sender;
        });
        // Joining and adding a listener may write lines of their own. They must be gone before the
        // event arrives, because the empty event is expected to leave the log with no lines at
        // all.
        rig.log.clear();

        if (text.isNull()) {
            rig.meeting->deliverEmpty();
        } else {
            rig.meeting->deliver({
                .senderAttendeeId = fromSelf ? ChimeTestRig::localAttendeeId() : QStringLiteral("bob"),
                .senderExternalUserId = fromSelf ? QStringLiteral("user-ada") : QStringLiteral("user-bob"),
                .text = text,
            });
        }

        const QStringList expected
            = type.isNull() ? QStringList() : QStringList { type + u' ' + data + QStringLiteral(" user-bob") };
        QCOMPARE(heard, expected);
        // An empty logLine demands silence. Otherwise exactly one line may start with the given
        // text, so logging the same event twice fails too.
        if (logLine.isEmpty())
            QCOMPARE(rig.log.lines(), QStringList());
        else
            QVERIFY2(rig.log.linesStartingWith(logLine).size() == 1, qPrintable(rig.log.lines().join(u'\n')));
    }

    // Listeners hear each message in the order they were added; one that fails neither turns the
    // message into a chat line nor keeps it from the others. A removed listener hears no more.
    void listeners()
    {
        ChimeTestRig rig;
        QVERIFY(rig.join());
        QStringList calls;
        // Keeps the handle that addMessageListener() returns, since removal further down needs it.
        // The other two stay registered to the end.
        const auto first = rig.engine->addMessageListener(
            [&](const QString& type, const Json&, const QString&) { calls << "first " + type; });
        // Stands between the two others so that its exception comes after one listener has run and
        // before the next. It records its call first, which proves that it was reached.
        rig.engine->addMessageListener([&](const QString& type, const Json&, const QString&) {
            calls << "failing " + type;
            throw std::runtime_error("listener broke");
        });
        rig.engine->addMessageListener(
            [&](const QString& type, const Json&, const QString&) { calls << "last " + type; });
        QVERIFY(rig.log.lines().contains(u"📨 ChimeService: Added message listener (total: 3)"));
        const MeetingDataMessage message {
            .senderAttendeeId = QStringLiteral("bob"),
            .senderExternalUserId = QStringLiteral("user-bob"),
            .text = QStringLiteral(R"({"type":"typing","data":{"isTyping":true}})"),
        };

        rig.meeting->deliver(message);
        QCOMPARE(calls, (QStringList { "first typing", "failing typing", "last typing" }));
        QVERIFY(rig.log.lines().contains(u"❌ ChimeService: Message listener failed - listener broke"));
        QVERIFY(rig.log.linesStartingWith(QStringLiteral("❌ ChimeService: Error parsing message")).isEmpty());

        calls.clear();
        // With the first listener gone the total falls from 3 to 2. The same message is delivered
        // again, and the failing listener is still called: throwing does not unregister it.
        rig.engine->removeMessageListener(first);
        QVERIFY(rig.log.lines().contains(u"📨 ChimeService: Removed message listener (total: 2)"));
        rig.meeting->deliver(message);
        QCOMPARE(calls, (QStringList { "failing typing", "last typing" }));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file;
// its generated code has to be compiled here, where the class is visible.
TALVIO_TEST_GUILESS_MAIN(TestInCallMessages)
#include "tst_in_call_messages.moc"
