/*
 * Drives ChatHomeState as a user would and checks the record list, the saved request and the HTTP
 * traffic that result. A typical test builds a ChatHomeRig, which joins one page to a fake backend
 * and a clock moved by hand, sends text, waits for the reply's record to end, then reads both the
 * page and the requests the server recorded. Records are addressed by index, so a test takes the
 * list's size or the index returned by a send before going on. Preferences, UserSession,
 * AppNotices and VoiceRecordingService are process-wide singletons that pages share, and several
 * tests replace the rig's page to see what a new one picks up from them.
 */
#include "app/config/env_config.h"
#include "app/core/design/scroll_controller.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/chat/chat_home_state.h"
#include "app/features/chat/chat_rendering_integration_service.h"
#include "app/features/chat/progressive_text_reveal_manager.h"
#include "app/features/chat/sentence_reveal_controller.h"
#include "app/services/session_management_service.h"
#include "app/services/voice_recording_service.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/chat/chat_home_rig.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/chat_stream_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/fault_area.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QUuid>

#include <algorithm>

namespace {

using Messages = ChatHomeState::Messages;
using ChatHomeTesting::replyOf;
using ChatHomeTesting::statusOf;

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row. A new column therefore needs both an
// addColumn and a QFETCH of the same name and type.
class TestChatHomeState : public QObject {
    Q_OBJECT

private slots:
    // A typed send appends exactly the user's message and a pending reply, which then streams in
    // token by token and completes with the companion's words.
    void aSendAppendsTwoRecordsAndStreamsTheReply()
    {
        // Nothing below assumes how many records the page starts with: the user's message is
        // expected at the old size and its reply one after it, so with 0 records before they stand
        // at 0 and 1.
        ChatHomeRig rig;
        const QString message = QStringLiteral("I had a long day at work and feel drained.");
        const int before = static_cast<int>(rig.messages().size());
        QStringList grown;
        // The state is passed as the context object too, so the connection ends with the page.
        // Each signal stores the whole reply so far, not just the new token.
        connect(rig.state.get(), &ChatHomeState::replyGrew, rig.state.get(),
            [&](int index) { grown.append(replyOf(rig.messages().at(index))); });
        rig.type(message);
        // The send task ends while the reply is still to come, which is why the record can be
        // checked as "processing" right after it.
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));

        QCOMPARE(rig.messages().size(), before + 2);
        QCOMPARE(rig.messages().at(before).messageText, message);
        QCOMPARE(statusOf(rig.messages().at(before + 1)), QStringLiteral("processing"));
        QCOMPARE(rig.state->textController()->text(), QString());
        QVERIFY(!rig.state->sessionId().isEmpty());
        // While the reply is pending, the request is kept in Preferences under the index of the
        // reply's record, not the user's: with 0 records before, "1" is saved. A successful end
        // removes it again, as checked below.
        const std::optional<QMap<QString, QString>> saved = Preferences::instance().getLastApiRequest();
        QVERIFY(saved);
        QCOMPARE(saved->value("messageIndex"), QString::number(before + 1));

        QVERIFY(rig.replyEnded(before + 1));
        const ChatDisplayMessagesResponse reply = rig.messages().at(before + 1);
        QCOMPARE(statusOf(reply), QStringLiteral("success"));
        QCOMPARE(replyOf(reply), ChatStreamArea::replyTo(message));
        QCOMPARE(reply.thinkingText, ChatStreamArea::thinkingFor(message));
        QVERIFY2(grown.size() > 5, "the reply arrives a token at a time");
        // The first growth has to be a true beginning of the final text, so a reply that was
        // replaced on the way instead of extended would fail here.
        QVERIFY(ChatStreamArea::replyTo(message).startsWith(grown.first()));
        QCOMPARE(rig.state->phasesOf(before + 1).size(), 1);
        QVERIFY(!Preferences::instance().getLastApiRequest());
        QCOMPARE(rig.backend.server().requestsTo("/createDailySession").size(), 1);
    }

    // An image without text goes as "[Image]" with the picture in Base64; the record keeps the path.
    void anImageOnlySend()
    {
        ChatHomeRig rig;
        // The state is given only the path, so the temporary file has to outlive the send:
        // QTemporaryFile deletes it when it goes out of scope.
        QTemporaryFile image;
        QVERIFY(image.open());
        // The byte 0x89 is not valid UTF-8 on its own, so the picture would not survive being
        // treated as text. The hex escape ends before the P, which is no hex digit.
        image.write("\x89PNG-bytes");
        // QFile buffers its writes. Without the flush, a reader opening the file by name could
        // find it empty.
        image.flush();
        rig.state->setPendingImage(image.fileName());
        QVERIFY(rig.state->isTextInputMode());
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));

        // A send leaves the user's record followed by the reply's, so the user's record is the
        // second from the end.
        const ChatDisplayMessagesResponse user = rig.messages().at(rig.messages().size() - 2);
        QCOMPARE(user.messageText, QStringLiteral("[Image]"));
        QCOMPARE(user.imagePath, image.fileName());
        QVERIFY(!rig.state->pendingImage());
        // The end of the send task does not promise that the server has recorded the stream
        // request yet, and last() on an empty list is not allowed, so the test waits for the
        // request first.
        QVERIFY(rig.waitFor([&] { return !rig.backend.server().requestsTo("/talkToTalvio/stream/v2").isEmpty(); }));
        const Json body = rig.backend.server().requestsTo("/talkToTalvio/stream/v2").last().json();
        QCOMPARE(WireJson::text(body["message"]), QStringLiteral("[Image]"));
        QCOMPARE(WireJson::text(body["image"]), QString::fromLatin1(QByteArray("\x89PNG-bytes").toBase64()));
    }

    // Words are what stands between blanks, and runs of blanks count once, at the ends too: "  how
    // are   you  " gives 3. A tab does not separate words, so "one\ttwo three" gives 2.
    void wordCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::newRow("plain") << "how are you" << 3;
        QTest::newRow("double spaces") << "  how  are   you  " << 3;
        QTest::newRow("blank") << "   " << 0;
        QTest::newRow("tab inside") << "one\ttwo three" << 2;
    }
    void wordCount()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        QCOMPARE(ChatHomeState::wordCount(text), words);
    }

    // An empty typed send adds nothing and warns; Enter with Shift, or with only blanks, sends nothing.
    void emptyInputAndEnterKeys()
    {
        ChatHomeRig rig;
        const qsizetype before = rig.messages().size();
        rig.type(QStringLiteral("   "));
        // The return value tells whether the key was used to send. False here means that the text
        // of three blanks counted as empty.
        QVERIFY(!rig.state->handleEditorKey(Qt::Key_Return, Qt::NoModifier, true));
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        QCOMPARE(rig.messages().size(), before);
        rig.type(QStringLiteral("hello"));
        QVERIFY(!rig.state->handleEditorKey(Qt::Key_Return, Qt::ShiftModifier, true));
        // The text is "hello" and no modifier is held, so it is the false in the third argument
        // alone that keeps this Return from sending.
        QVERIFY(!rig.state->handleEditorKey(Qt::Key_Return, Qt::NoModifier, false));
        QCOMPARE(rig.messages().size(), before);
        // Key_Enter is the keypad's key and has to send just as Key_Return does.
        QVERIFY(rig.state->handleEditorKey(Qt::Key_Enter, Qt::NoModifier, true));
        // The key handler only starts the send and returns, so the two records are waited for, not
        // expected at once.
        QVERIFY(rig.waitFor([&] { return rig.messages().size() == before + 2; }));
    }

    // The first history page of a resumed session comes in time order, and paging on carries the
    // cursor; an empty older page adds no greeting above the conversation.
    void historySortCursorAndPaging()
    {
        // The rig's own page is only a means to reach the backend here: the conversation is
        // written into the fake first, and a second page then opens it as a past session.
        ChatHomeRig seed;
        ChatStreamArea& chat = seed.backend.area<ChatStreamArea>();
        for (int i = 0; i < 6; ++i) {
            chat.addExchange(seed.userId, QStringLiteral("s-old"), QStringLiteral("message %1").arg(i));
            // Moving the clock 5000 ms after each exchange keeps the six exchanges apart in time.
            // The order check below still uses <=, so the two records of one exchange may share a
            // time.
            seed.f.clock.advance(5000);
        }
        // The page is replaced only after the backend holds the conversation, and nothing is
        // loaded until start() is called on the new one.
        seed.state.reset(new ChatHomeState(QStringLiteral("s-old"), QString()));
        seed.state->start();
        // Without a view the list stands at its top, so the older page follows at once.
        QVERIFY(seed.waitFor([&] { return seed.messages().size() == 12 && !seed.state->hasMoreHistory(); }));
        for (int i = 1; i < seed.messages().size(); ++i)
            QVERIFY(seed.messages().at(i - 1).timestamp <= seed.messages().at(i).timestamp);
        QCOMPARE(seed.messages().first().messageText, QStringLiteral("message 0"));
        QCOMPARE(seed.messages().last().responseText, ChatStreamArea::replyTo(QStringLiteral("message 5")));
        QVERIFY(!seed.state->isLoadingPlaceholder());
        const QList<RecordedRequest> pages = seed.backend.server().requestsTo("/getConversationThread");
        // Six exchanges make 12 records, fetched in two requests. The first has no cursor and the
        // second sends "2", so a change in page size or in the paging rule shows up in these
        // numbers.
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.first().queryValue("cursor"), QString());
        QCOMPARE(pages.last().queryValue("cursor"), QStringLiteral("2"));
    }

    // A stream the fake backend drops half way keeps the words that came and is marked failed;
    // retrying that middle record streams the whole reply into it, not into the last record.
    void aDroppedStreamKeepsItsTextAndRetryCompletesIt()
    {
        ChatHomeRig rig;
        const QString first = QStringLiteral("My sister and I argued about the holidays.");
        // The result is used as an index into the list, so a negative one has to stop the test
        // before the lines that follow.
        const int cut = rig.sendCut(first);
        QVERIFY(cut >= 0);
        QVERIFY(rig.replyEnded(cut));
        QCOMPARE(statusOf(rig.messages().at(cut)), QStringLiteral("failed"));
        const QString partial = replyOf(rig.messages().at(cut));
        QVERIFY(!partial.isEmpty());
        QVERIFY(ChatStreamArea::replyTo(first).startsWith(partial));

        // A second exchange is placed after the broken one so that the two differ: with the cut
        // reply at 1, the last record is at 3, and a retry that wrote to the end of the list would
        // be caught.
        const int last = rig.send(QStringLiteral("Also, I could not sleep."));
        QVERIFY(rig.replyEnded(last));

        // retry() turns the record back to "processing" before it returns, since the next line
        // reads the status without waiting.
        rig.state->retry(cut);
        QCOMPARE(statusOf(rig.messages().at(cut)), QStringLiteral("processing"));
        QVERIFY(rig.replyEnded(cut));
        QCOMPARE(replyOf(rig.messages().at(cut)), ChatStreamArea::replyTo(first));
        QCOMPARE(replyOf(rig.messages().at(last)), ChatStreamArea::replyTo(QStringLiteral("Also, I could not sleep.")));
        // The retry reuses its record. Had it appended an exchange the way a send does, the size
        // would exceed last + 1.
        QCOMPARE(rig.messages().size(), last + 1);
    }

    // The backend keeps a broken reply's message, not the broken reply, and answers the retry in
    // its place: reloaded, the conversation holds the exchange once.
    void aRetriedExchangeIsKeptOnce()
    {
        ChatHomeRig rig;
        const QString message = QStringLiteral("My sister and I argued about the holidays.");
        const int cut = rig.sendCut(message);
        QVERIFY(cut >= 0);
        QVERIFY(rig.replyEnded(cut));
        // Read before the retry, the fake's own copy of the session holds just the user's message.
        // The partial words exist only in the page's list at this point.
        const Json broken = rig.backend.area<ChatStreamArea>().messagesOf(rig.userId, rig.state->sessionId());
        QCOMPARE(broken.size(), 1u);
        QCOMPARE(WireJson::text(broken.back()["sender"]), QStringLiteral("user"));

        rig.state->retry(cut);
        QVERIFY(rig.replyEnded(cut));
        QCOMPARE(statusOf(rig.messages().at(cut)), QStringLiteral("success"));
        // The id is copied out first because the next line destroys the page it is read from. The
        // new page has only the backend to rebuild the list from, so a doubled exchange there
        // would show.
        const QString session = rig.state->sessionId();
        rig.state.reset(new ChatHomeState(session, QString()));
        rig.state->start();
        QVERIFY(rig.waitFor([&] { return rig.state->isHistoryReady() && !rig.state->isResuming(); }));
        QStringList texts;
        // messageCopyText gives one text per record, whether it is the user's or the companion's.
        // A record with none adds an empty string, so a stray record breaks the comparison instead
        // of passing unseen.
        for (const ChatDisplayMessagesResponse& record : rig.messages())
            texts << ChatHomeState::messageCopyText(record).value_or(QString());
        QCOMPARE(texts, (QStringList { message, ChatStreamArea::replyTo(message) }));
    }

    // A newer message closes the reply still streaming: it keeps its partial text as interrupted.
    void anAbandonedReplyIsClosedAsInterrupted()
    {
        ChatHomeRig rig;
        // The gap between tokens keeps the first reply streaming long enough to be overtaken. With
        // no gap it could be complete before the second message goes out, and there would be
        // nothing to interrupt.
        rig.backend.area<ChatStreamArea>().setTokenGapMs(30);
        const int first = rig.send(QStringLiteral("First thing on my mind."));
        // Waiting for the first words matters: the test is about a partial text being kept, and a
        // reply overtaken before its first token would have none.
        QVERIFY(rig.waitFor([&] { return !replyOf(rig.messages().at(first)).isEmpty(); }));
        // The second reply needs no slowing down, so the gap is removed before it is asked for.
        rig.backend.area<ChatStreamArea>().setTokenGapMs(0);
        QVERIFY(rig.replyEnded(rig.send(QStringLiteral("Actually, something else."))));
        QCOMPARE(statusOf(rig.messages().at(first)), QStringLiteral("interrupted"));
        QVERIFY(!replyOf(rig.messages().at(first)).isEmpty());
    }

    // A stream that cannot be opened says so on its record.
    void aStreamThatCannotOpen()
    {
        ChatHomeRig rig;
        // The route is answered by a fixed 503 from here on in place of the chat area's stream, so
        // no token ever reaches the record and its text can only be the page's own error line.
        rig.backend.server().on("POST", "/talkToTalvio/stream/v2", FakeResponse::json({ { "error", "busy" } }, 503));
        const int reply = rig.send(QStringLiteral("Are you there?"));
        QVERIFY(rig.replyEnded(reply));
        QCOMPARE(statusOf(rig.messages().at(reply)), QStringLiteral("failed"));
        QCOMPARE(replyOf(rig.messages().at(reply)), QString::fromLatin1(ChatHomeState::kConnectionError));
        // A failed reply leaves its request saved, where a successful one removes it. That is what
        // allows checkForPendingRequests to send it again later.
        QVERIFY(Preferences::instance().getLastApiRequest());
    }

    // The saved request is sent again only for this session and only while its record waits.
    void replayRules_data()
    {
        // The saved index is the list's size minus indexFromEnd. With one exchange the size is 2,
        // so 0 saves index 2, where the next record would go; -3 saves 5, beyond anything the list
        // could reach next; and 1 saves 1, the reply already given.
        QTest::addColumn<QString>("session");
        QTest::addColumn<int>("indexFromEnd");
        QTest::addColumn<bool>("replayed");
        QTest::newRow("just past the end") << "current" << 0 << true;
        QTest::newRow("another session") << "other" << 0 << false;
        QTest::newRow("far past the end") << "current" << -3 << false;
        QTest::newRow("an answered record") << "current" << 1 << false;
    }
    void replayRules()
    {
        QFETCH(QString, session);
        QFETCH(int, indexFromEnd);
        QFETCH(bool, replayed);
        ChatHomeRig rig;
        QVERIFY(rig.replyEnded(rig.send(QStringLiteral("Hello there"))));
        const int count = static_cast<int>(rig.messages().size());
        const QString message = QStringLiteral("Are you still there?");
        // "x" stands for a session that is not the page's. For the "current" rows the id is the
        // one the first send obtained, so only the index decides them.
        Preferences::instance().saveLastApiRequest(session == "current" ? rig.state->sessionId() : QStringLiteral("x"),
            message, QString::number(count - indexFromEnd));
        // Forgets the first exchange's stream request, so that the count of 1 at the end is the
        // replay alone.
        rig.backend.server().clearRequests();

        TaskTest::Running<void> replay(rig.state->checkForPendingRequests());
        QVERIFY(rig.waitFor([&] { return replay.done(); }));
        // A request that may not be replayed is also dropped from Preferences. Left there, it
        // would be examined again at every later check.
        if (!replayed) {
            QVERIFY(!Preferences::instance().getLastApiRequest());
            QCOMPARE(rig.messages().size(), count);
            return;
        }
        // The replay adds one record, not the two of a typed send: message and reply share it,
        // which is why both are read at the index count.
        QCOMPARE(rig.messages().size(), count + 1);
        QCOMPARE(rig.messages().at(count).messageText, message);
        QCOMPARE(rig.messages().at(count).hasAnimated, std::optional<bool>(true));
        QVERIFY(rig.replyEnded(count));
        QCOMPARE(replyOf(rig.messages().at(count)), ChatStreamArea::replyTo(message));
        QCOMPARE(rig.backend.server().requestsTo("/talkToTalvio/stream/v2").size(), 1);
    }

    // A replay goes out like every send: for the last record, whichever record still waited for
    // the message.
    void aReplayStreamsIntoTheLastRecord()
    {
        ChatHomeRig rig;
        const QString message = QStringLiteral("Hello there");
        QVERIFY(rig.replyEnded(rig.send(message)));
        const int last = static_cast<int>(rig.messages().size()) - 1;
        // With records 0 and 1, the waiting one is 0: the user's half of an exchange has the
        // matching text and no reply of its own, so awaitsReply holds for it even though the
        // answer stands in record 1.
        const int waiting = last - 1;
        QVERIFY(ChatHomeState::awaitsReply(rig.messages().at(waiting), message));
        Preferences::instance().saveLastApiRequest(rig.state->sessionId(), message, QString::number(waiting));
        rig.backend.server().clearRequests();

        // While the replay is on its way, the last record waits for it.
        QStringList statusWhileSent;
        // The same message was answered before, so the last record's final text would be equal
        // with or without the replay. Its status at the moment the request arrives is what proves
        // where the reply is going. Without a context object the lambda runs directly inside the
        // signal, before the reply can be streamed.
        QObject::connect(&rig.backend.server(), &FakeHttpServer::requestReceived, [&](const RecordedRequest& r) {
            if (r.path == QLatin1String("/talkToTalvio/stream/v2"))
                statusWhileSent << statusOf(rig.messages().at(last));
        });
        TaskTest::Running<void> replay(rig.state->checkForPendingRequests());
        QVERIFY(rig.waitFor([&] { return replay.done(); }));
        // A list of exactly one entry shows that a single stream request arrived and that the last
        // record had already been reset from "success" by then.
        QCOMPARE(statusWhileSent, QStringList { QStringLiteral("processing") });
        QVERIFY(rig.replyEnded(last));
        QCOMPARE(rig.messages().size(), last + 1);
        QCOMPARE(replyOf(rig.messages().at(last)), ChatStreamArea::replyTo(message));
        QCOMPARE(replyOf(rig.messages().at(waiting)), QString());
        QCOMPARE(rig.messages().at(waiting).messageText, message);
        QCOMPARE(rig.backend.server().requestsTo("/talkToTalvio/stream/v2").size(), 1);
    }

    // A request replayed while the first history page of the session is still on its way is not
    // lost when the page arrives: its record follows the page and the reply streams into it, and
    // the index saved for it is one the list has.
    void aReplayRacingTheFirstHistoryPageKeepsItsReply()
    {
        ChatHomeRig rig;
        // The delayed answer opens the window for the race: the page is started, shows its one
        // loading record, and the replay begins before these two messages arrive.
        rig.backend.server().on("GET", "/getConversationThread",
            FakeResponse::rawJson(R"({"status":"success","messages":[
                {"message_text":"Hello there","sender":"user","timestamp":1700000000,"message_id":"m-1"},
                {"message_text":"Hi! How are you?","sender":"assistant","timestamp":1700000001,
                 "assistant_message_id":"m-2"}]})")
                .after(400));
        rig.state.reset(new ChatHomeState(QStringLiteral("s-race"), QString()));
        rig.state->start();
        QVERIFY(rig.waitFor([&] { return rig.state->isHistoryLoading() && rig.messages().size() == 1; }));
        const QString message = QStringLiteral("Are you still there?");
        // Index 1 is just past the end of the list at this moment, which holds only the loading
        // record. Once the two history records replace that one, the replayed record has to be at
        // 2, so the saved index cannot stay as it is.
        Preferences::instance().saveLastApiRequest(QStringLiteral("s-race"), message, QStringLiteral("1"));
        QStringList indexesSaved;
        TaskTest::Running<void> replay(rig.state->checkForPendingRequests());
        // The condition is evaluated again and again, so it also serves to sample the saved index
        // during the wait. The status test is needed as well, because the list still ends in a
        // "processing" record until the reply is complete.
        QVERIFY(rig.waitFor([&] {
            if (const auto saved = Preferences::instance().getLastApiRequest())
                indexesSaved.append(saved->value(QStringLiteral("messageIndex")));
            return replay.done() && rig.state->isHistoryReady()
                && statusOf(rig.messages().last()) != QLatin1String("processing");
        }));
        QVERIFY(!indexesSaved.contains(QStringLiteral("-1")));
        // Message and reply are joined with a bar so that a record's two halves can be told apart:
        // history records fill one side each, the replayed one fills both.
        QStringList texts;
        for (const ChatDisplayMessagesResponse& record : rig.messages())
            texts << record.messageText.value_or(QString()) + "|" + replyOf(record);
        QCOMPARE(texts,
            (QStringList { "Hello there|", "|Hi! How are you?", message + "|" + ChatStreamArea::replyTo(message) }));
        QCOMPARE(statusOf(rig.messages().last()), QStringLiteral("success"));
        QVERIFY(!Preferences::instance().getLastApiRequest());
    }

    // A saved request is sent again only into a record that still waits for it.
    void aRecordAwaitsItsReply_data()
    {
        // The text has to match the saved message in every case. Beyond that, a record still waits
        // if it has no real answer, which the rows try with an empty reply, the thinking line and
        // a failed one.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("awaits");
        QTest::newRow("no reply yet") << "Are you there?"
                                      << ""
                                      << "processing" << true;
        // "Thinking..." fills the reply field but is no answer, so a check for an empty reply
        // alone would wrongly give this record up.
        QTest::newRow("still thinking") << "Are you there?"
                                        << "Thinking..."
                                        << "processing" << true;
        // The words of a failed reply do not count as an answer either. This case is what lets a
        // stream that broke half way be replayed.
        QTest::newRow("failed with words") << "Are you there?"
                                           << "I was about to"
                                           << "failed" << true;
        QTest::newRow("answered") << "Are you there?"
                                  << "I am here."
                                  << "success" << false;
        // Without a reply the record looks as if it waits, but it belongs to a different message,
        // and sending into it would pair the wrong question and answer.
        QTest::newRow("another message") << "Something else"
                                         << ""
                                         << "processing" << false;
    }
    void aRecordAwaitsItsReply()
    {
        QFETCH(QString, text);
        QFETCH(QString, reply);
        QFETCH(QString, status);
        QFETCH(bool, awaits);
        ChatDisplayMessagesResponse record;
        record.messageText = text;
        record.responseText = reply;
        record.status = status;
        QCOMPARE(ChatHomeState::awaitsReply(record, QStringLiteral("Are you there?")), awaits);
    }

    // A replayed request whose reply failed again is sent once more into the same record.
    void aFailedReplayIsReplayedAgain()
    {
        ChatHomeRig rig;
        QVERIFY(rig.replyEnded(rig.send(QStringLiteral("Hello there"))));
        const int count = static_cast<int>(rig.messages().size());
        const QString message = QStringLiteral("Are you still there?");
        // The index is the list's current size, so the first replay appends its record at count.
        // The second one finds that record there, failed, and may use it again.
        Preferences::instance().saveLastApiRequest(rig.state->sessionId(), message, QString::number(count));
        rig.backend.server().on("POST", "/talkToTalvio/stream/v2", FakeResponse::json({ { "error", "busy" } }, 503));
        TaskTest::Running<void> first(rig.state->checkForPendingRequests());
        QVERIFY(rig.waitFor([&] { return first.done(); }));
        QVERIFY(rig.replyEnded(count));
        QCOMPARE(statusOf(rig.messages().at(count)), QStringLiteral("failed"));
        QVERIFY(Preferences::instance().getLastApiRequest());

        // Removing the routes for this path takes the chat area's own stream away together with
        // the 503, so the area has to be installed again before the second replay.
        rig.backend.server().removeRoutes("/talkToTalvio/stream/v2");
        rig.backend.area<ChatStreamArea>().install(rig.backend);
        TaskTest::Running<void> again(rig.state->checkForPendingRequests());
        QVERIFY(rig.waitFor([&] { return again.done(); }));
        QCOMPARE(rig.messages().size(), count + 1);
        // The record already has an ended status, "failed", from the first round, so the wait is
        // for "success" itself.
        QVERIFY(rig.waitFor([&] { return statusOf(rig.messages().at(count)) == "success"; }));
        QCOMPARE(replyOf(rig.messages().at(count)), ChatStreamArea::replyTo(message));
    }

    // The shell's initial message shows without end-of-turn tokens; tokens alone add nothing.
    void initialMessageLosesEndOfTurnTokens_data()
    {
        // The tokens are recognised with or without bars, with or without "_id" and in mixed case,
        // at either end of the text. Blanks left at the ends go too: "<|Eot|>Hi <eot_ID>" becomes
        // "Hi".
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::newRow("eot") << "Let's talk about your day.<eot>"
                             << "Let's talk about your day.";
        QTest::newRow("bars and id") << "Welcome back! <|EOT_id|>"
                                     << "Welcome back!";
        QTest::newRow("mixed case") << "<|Eot|>Hi <eot_ID>"
                                    << "Hi";
        QTest::newRow("only tokens") << "<eot><|eot_id|>"
                                     << "";
    }
    void initialMessageLosesEndOfTurnTokens()
    {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        QCOMPARE(ChatHomeState::stripEndOfTurnTokens(given), shown);
        ChatHomeRig rig({}, given);
        // Emptiness is tested first because first() needs a record. For the row made of tokens
        // only, shown is empty and added has to be false, so a blank record at the top of the list
        // fails the test.
        const bool added = !rig.messages().isEmpty() && replyOf(rig.messages().first()) == shown;
        QCOMPARE(added, !shown.isEmpty());
    }

    // The first message with no session yet, when none can be made: nothing is sent, the text
    // stays in the input, and the user is told why; no answer at all is said to be the network.
    void aFirstSendWithNoSessionSaysWhyAndKeepsTheText_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("notice");
        const QString network = QString::fromLatin1(ChatHomeState::kSessionUnreachable);
        QTest::newRow("connections refused") << "refuse" << network;
        QTest::newRow("no answer in time") << "hang" << network;
        QTest::newRow("the backend refuses the session")
            << "error" << QString::fromLatin1(ChatHomeState::kConnectionError);
    }
    void aFirstSendWithNoSessionSaysWhyAndKeepsTheText()
    {
        QFETCH(QString, fault);
        QFETCH(QString, notice);
        ChatHomeRig rig;
        // The spy is made after the rig, so only notices posted from here on are counted.
        // AppNotices is shared by the whole process.
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);
        // The faults are set to 600'000, twice what the clock may advance below, so the send has
        // to give up by itself and is not rescued by the fault ending. The last case does get an
        // answer, but one with an error and no session id.
        if (fault == "refuse")
            rig.backend.area<FaultArea>().refuse(600'000);
        else if (fault == "hang")
            rig.backend.area<FaultArea>().hang(600'000);
        else
            rig.backend.server().on(
                "POST", "/createDailySession", FakeResponse::json({ { "error", "no sessions today" } }));
        rig.type(QStringLiteral("Hello there"));
        // The task is left running while the clock is moved forward, up to 300'000 ms, until it is
        // done. A request that hangs thus reaches its time limit without the test waiting for it
        // in real time.
        TaskTest::Running<void> sending(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        QVERIFY(rig.f.clock.advanceUntil([&] { return sending.done(); }, 300'000));
        QCOMPARE(rig.state->sessionId(), QString());
        QVERIFY(rig.messages().isEmpty());
        QCOMPARE(rig.state->textController()->text(), QStringLiteral("Hello there"));
        QStringList errors;
        // Argument 0 of the signal is the kind and argument 1 the text. Other kinds are passed
        // over, and the comparison then demands exactly one error, so a failure reported twice is
        // caught too.
        for (const QList<QVariant>& posted : notices) {
            if (posted.value(0).value<AppNotices::Kind>() == AppNotices::Kind::Error)
                errors << posted.value(1).toString();
        }
        QCOMPARE(errors, QStringList { notice });
    }

    // A dictated send arriving while a typed one is creating the session waits for it: it lands
    // after the typed exchange, and neither reply is cut off by the other.
    void aDictationDuringSessionCreationIsSent()
    {
        ChatHomeRig rig;
        // The gap gives each reply some length in time. If the second message were sent while the
        // first reply still streamed, that reply would end as "interrupted" and the status checks
        // would show it.
        rig.backend.area<ChatStreamArea>().setTokenGapMs(5);
        // The session is answered late on purpose: the typed send is held up in its creation while
        // the second message is entered and sent.
        rig.backend.server().on("POST", "/createDailySession", [](const RecordedRequest&) {
            return FakeResponse::json({ { "session_id", "s-slow" } }).after(200);
        });
        const int before = static_cast<int>(rig.messages().size());
        rig.type(QStringLiteral("first"));
        TaskTest::Running<void> typed(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        // The input is shared by both sends, so this replaces its content while the first send is
        // under way. The first record still has to read "first", which shows that the send does
        // not read the input again later.
        rig.type(QStringLiteral("spoken words"));
        TaskTest::waitForTask(rig.state->sendOnTap());
        typed.finish();
        QVERIFY(rig.waitFor(
            [&] { return rig.messages().size() == before + 4 && statusOf(rig.messages().last()) == "success"; }));
        QCOMPARE(rig.state->sessionId(), QStringLiteral("s-slow"));
        QCOMPARE(rig.messages().at(before).messageText, QStringLiteral("first"));
        QCOMPARE(rig.messages().at(before + 2).messageText, QStringLiteral("spoken words"));
        // With an empty list before, the records are first, its reply, spoken words, its reply, so
        // the replies are at 1 and 3.
        for (const int reply : { before + 1, before + 3 })
            QCOMPARE(statusOf(rig.messages().at(reply)), QStringLiteral("success"));
        QCOMPARE(replyOf(rig.messages().at(before + 1)), ChatStreamArea::replyTo(QStringLiteral("first")));
        QCOMPARE(replyOf(rig.messages().at(before + 3)), ChatStreamArea::replyTo(QStringLiteral("spoken words")));
        QCOMPARE(rig.backend.server().requestsTo("/createDailySession").size(), 1);
    }

    // A guest (the development user) chats on the public stream with a session made here: no
    // session is asked of the backend and no token goes out.
    void aGuestChatsOnThePublicStream()
    {
        ChatHomeRig rig;
        // With no developer id configured, the next line would store an empty user id and the test
        // would not be about a guest at all.
        QVERIFY(!EnvConfig::developerUserId().isEmpty());
        UserSession::instance().saveUserId(EnvConfig::developerUserId());
        // The user id is stored before the page is made, so that the new page starts as the guest.
        // The rig's first page was built for another user.
        rig.state.reset(new ChatHomeState(QString(), QString()));
        rig.state->start();
        rig.settle();
        QVERIFY(rig.state->isGuest());
        // Settling first and clearing afterwards keeps start-up traffic out of the checks that no
        // session was asked for and that one stream request was sent.
        rig.backend.server().clearRequests();
        QVERIFY(rig.replyEnded(rig.send(QStringLiteral("Hello from a guest"))));
        QCOMPARE(replyOf(rig.messages().last()), ChatStreamArea::replyTo(QStringLiteral("Hello from a guest")));
        // QUuid::fromString gives a null id for text that is no UUID, so this checks the form of
        // the id the page made for itself.
        QVERIFY(!QUuid::fromString(rig.state->sessionId()).isNull());
        QVERIFY(rig.backend.server().requestsTo("/createDailySession").isEmpty());
        QVERIFY(rig.backend.server().requestsTo("/talkToTalvio/stream/v2").isEmpty());
        const QList<RecordedRequest> sent = rig.backend.server().requestsTo("/talkToTalvioPublic/stream");
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().header("Authorization").isEmpty());
        // The public stream names the field "sessionId", where the stream for signed-in users has
        // "session_id".
        QCOMPARE(WireJson::text(sent.first().json()["sessionId"]), rig.state->sessionId());
    }

    // A guest's reply that cannot reach the stream shows the network snack bar: the no-network
    // icon on the warning colour, for the default 4 s.
    void aGuestsNetworkFailureShowsTheNetworkSnackBar()
    {
        ChatHomeRig rig;
        UserSession::instance().saveUserId(EnvConfig::developerUserId());
        rig.state.reset(new ChatHomeState(QString(), QString()));
        rig.state->start();
        rig.settle();
        QVERIFY(rig.state->isGuest());
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);
        // Connections are refused only once the page has settled, so the failure belongs to the
        // reply and not to start-up.
        rig.backend.area<FaultArea>().refuse(600'000);
        const int reply = rig.send(QStringLiteral("Hello from a guest"));
        QVERIFY(rig.replyEnded(reply));
        QList<QVariant> shown;
        // The notice is looked up by its text, because its kind is Plain and a search for errors
        // would not find it. If no text matches, shown stays empty and the check below fails
        // before at(0) is reached.
        for (const QList<QVariant>& posted : notices) {
            if (posted.at(1).toString()
                == QLatin1String("Network error occurred. Please check your connection and try again."))
                shown = posted;
        }
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.at(0).value<AppNotices::Kind>(), AppNotices::Kind::Plain);
        QCOMPARE(shown.at(2).value<AppNotices::SnackBar>(),
            (AppNotices::SnackBar { .icon = AppNotices::SnackBar::Icon::noNetwork,
                .panel = AppNotices::SnackBar::Panel::warning,
                .durationMs = 4000 }));
    }

    // Opened without a session, the chat page takes today's session from the session service once
    // that is ready, and loads no history for it: the history loads only for a session handed in.
    void todaysSessionIsTakenWithoutItsHistory()
    {
        ChatHomeRig rig;
        // This exchange exists to make the backend hold a session for today. The id is remembered
        // for comparison with what the next page finds.
        QVERIFY(rig.replyEnded(rig.send(QStringLiteral("Good morning"))));
        const QString today = rig.state->sessionId();
        // The old page goes before the preferences are cleared, so it cannot write to them
        // afterwards.
        rig.state.reset();

        // Clearing the preferences makes the page start afresh. The user id and the token are then
        // saved again, so that the new page belongs to the same signed-in user and can be given
        // the same session.
        Preferences::instance().clearAll();
        UserSession::instance().saveUserId(rig.userId);
        TaskTest::waitForTask(UserSession::instance().saveToken(rig.token));
        rig.backend.server().clearRequests();
        rig.state.reset(new ChatHomeState(QString(), QString()));
        rig.state->start();
        QVERIFY(rig.waitFor([&] { return rig.state->sessionId() == today; }));
        // A history request would follow the arrival of the session id. Settling gives it time to
        // appear, without which the checks for its absence would prove little.
        rig.settle();
        QVERIFY(rig.messages().isEmpty());
        QVERIFY(!rig.state->isHistoryReady());
        QVERIFY(rig.backend.server().requestsTo("/getConversationThread").isEmpty());

        // The next send goes on in today's session.
        QVERIFY(rig.replyEnded(rig.send(QStringLiteral("Still tired"))));
        // Together with the id in the stream request, this shows that the session was carried over
        // and not created a second time.
        QVERIFY(rig.backend.server().requestsTo("/createDailySession").isEmpty());
        const QList<RecordedRequest> sent = rig.backend.server().requestsTo("/talkToTalvio/stream/v2");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(WireJson::text(sent.first().json()["session_id"]), today);
    }

    // Choosing a past session builds the new page before the old one goes: the old page's going
    // leaves the new page's dictation callbacks in place, and the last page to go takes them out,
    // so nothing points at a page that is gone.
    void twoPagesShareTheDictationService_data()
    {
        QTest::addColumn<bool>("olderGoesFirst");
        QTest::newRow("the older page goes first") << true;
        QTest::newRow("the newer page goes first") << false;
    }
    void twoPagesShareTheDictationService()
    {
        QFETCH(bool, olderGoesFirst);
        ChatHomeRig rig;
        rig.enableVoice();
        auto newer = std::make_unique<ChatHomeState>(QString(), QString());
        newer->start();
        // Both pages install their callbacks on the one service, so the page initialised last, the
        // newer one, owns them from here on.
        TaskTest::waitForTask(newer->initializeVoiceRecording());
        QVERIFY(newer->isVoiceServiceReady());
        VoiceRecordingService& voice = VoiceRecordingService::instance();

        if (olderGoesFirst) {
            rig.state.reset();
            // The older page may not clear callbacks it no longer owns. Calling the function then
            // shows whose they are: the words land in the newer page's input.
            QVERIFY(voice.onTranscriptionComplete);
            voice.onTranscriptionComplete(QStringLiteral("I feel tired"));
            QCOMPARE(newer->textController()->text(), QStringLiteral("I feel tired"));
            newer.reset();
        } else {
            newer.reset();
            // Checked while the older page still exists: the newer page takes its own callbacks
            // out as it goes, and does not leave them for the other to remove.
            QVERIFY(!voice.onTranscriptionComplete);
            rig.state.reset();
        }
        // In both orders all three callbacks have to be empty at the end. The service outlives
        // every page, so one left behind would call into a destroyed object.
        QVERIFY(!voice.onTranscriptionComplete);
        QVERIFY(!voice.onRecordingStateChanged);
        QVERIFY(!voice.onError);
    }

    // A transcription lands in the input (after what is typed, one blank between) and goes out
    // by itself 300 ms later, unless it brought nothing or the input was emptied meanwhile.
    void aTranscriptionIsSent300msLater_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("emptiedMeanwhile");
        QTest::addColumn<bool>("sent");
        QTest::newRow("into an empty input") << ""
                                             << "I feel tired"
                                             << "I feel tired" << false << true;
        QTest::newRow("after typed text") << "Today"
                                          << "I feel tired"
                                          << "Today I feel tired" << false << true;
        QTest::newRow("nothing heard") << ""
                                       << ""
                                       << "" << false << false;
        QTest::newRow("emptied by the user") << ""
                                             << "I feel tired"
                                             << "I feel tired" << true << false;
    }
    void aTranscriptionIsSent300msLater()
    {
        QFETCH(QString, typed);
        QFETCH(QString, heard);
        QFETCH(QString, input);
        QFETCH(bool, emptiedMeanwhile);
        QFETCH(bool, sent);
        ChatHomeRig rig;
        rig.enableVoice();
        rig.type(typed);
        const qsizetype before = rig.messages().size();
        VoiceRecordingService::instance().onTranscriptionComplete(heard);
        QCOMPARE(rig.state->textController()->text(), input);
        // The clock stops one millisecond short, at 299 of 300, to show that nothing goes out
        // early. The single millisecond added below completes the delay.
        rig.f.clock.advance(ChatHomeState::kAutoSendDelayMs - 1);
        QCOMPARE(rig.messages().size(), before);
        // The field is emptied inside the delay, so the check for something to send has to be made
        // when the timer fires and not when the transcription arrives.
        if (emptiedMeanwhile)
            rig.type(QString());
        rig.f.clock.advance(1);
        if (!sent) {
            // For a send that must not happen, a further 1000 ms rules out one that is merely
            // late.
            rig.f.clock.advance(1000);
            QCOMPARE(rig.messages().size(), before);
            return;
        }
        QVERIFY(rig.waitFor([&] { return rig.messages().size() == before + 2; }));
        QCOMPARE(rig.messages().at(before).messageText, input);
        QCOMPARE(rig.messages().at(before).sessionId, rig.state->sessionId());
        QCOMPARE(rig.state->textController()->text(), QString());
    }

    // The list follows a reply's reveal only while the user reads at the bottom: the sentence
    // reveal of the newest reply unless the user scrolled up, a growing reply unless its end lies
    // more than 160 pixels below.
    void revealScrolling_data()
    {
        // The two kinds of scrolling obey different conditions, so each has its own expected
        // column. "scrolled up" stops the sentence reveal but not the growth, "end far below"
        // stops the growth but not the reveal, and an older reply moves the list in neither case.
        QTest::addColumn<bool>("scrolledUp");
        QTest::addColumn<bool>("lastRecord");
        QTest::addColumn<double>("belowEnd");
        QTest::addColumn<bool>("revealScrolls");
        QTest::addColumn<bool>("growthScrolls");
        QTest::newRow("at the bottom") << false << true << 100.0 << true << true;
        QTest::newRow("scrolled up") << true << true << 100.0 << false << true;
        QTest::newRow("end far below") << false << true << 200.0 << true << false;
        QTest::newRow("an older reply") << false << false << 100.0 << false << false;
    }
    void revealScrolling()
    {
        QFETCH(bool, scrolledUp);
        QFETCH(bool, lastRecord);
        QFETCH(double, belowEnd);
        QFETCH(bool, revealScrolls);
        QFETCH(bool, growthScrolls);
        ChatHomeRig rig;
        // Two exchanges are needed to have an older reply as well as a newest one. With four
        // records, size - 1 picks index 3 and size - 3 picks index 1, both of them replies.
        for (const QString& message : { QStringLiteral("One thing"), QStringLiteral("Another thing") }) {
            QVERIFY(rig.replyEnded(rig.send(message)));
        }
        rig.f.clock.advance(2000);
        ScrollController* scroll = rig.state->scrollController();
        scroll->setMaxScrollExtent(2000);
        // It takes an upward movement to set the flag, so the list is first put at its end and
        // then moved from 2000 to 1000.
        if (scrolledUp) {
            scroll->jumpTo(2000);
            scroll->jumpTo(1000);
        }
        // Moving down never sets the scrolled-up flag, nor clears it.
        scroll->jumpTo(2000 - belowEnd);
        QCOMPARE(rig.state->userScrolledUp(), scrolledUp);
        const int index = static_cast<int>(rig.messages().size()) - (lastRecord ? 1 : 3);
        // Made after the sends and the jumps, so that scrolling they caused is not taken for the
        // reveal's.
        QSignalSpy scrolls(rig.state.get(), &ChatHomeState::scrollRequested);
        // The scroll duration, argument 1 of the signal, tells the two sources apart: 280 for the
        // sentence reveal and 220 for a growing reply. The spy is emptied after each question, so
        // the second one sees only newer requests.
        const auto scrolledWithin = [&](int durationMs) {
            const bool found = std::any_of(scrolls.cbegin(), scrolls.cend(),
                [durationMs](const QList<QVariant>& s) { return s.at(1) == durationMs; });
            scrolls.clear();
            return found;
        };

        rig.state->revealController()->startReveal(index, replyOf(rig.messages().at(index)), false);
        rig.f.clock.advance(50);
        QCOMPARE(scrolledWithin(280), revealScrolls);

        rig.state->renderingService()->updateDisplayOptions(true, false);
        // This starts a growing reply by way of the shared manager, not the page's reveal
        // controller used above. It uses the same record index, so both checks are about the same
        // reply.
        ProgressiveTextRevealManager::instance().initializeSentences(index, { QStringLiteral("A.") });
        rig.f.clock.advance(50);
        QCOMPARE(scrolledWithin(220), growthScrolls);
    }

    // The screen makes its widget renderer and layout manager at start-up and releases them with
    // itself; a premium flag that cannot be read is logged and the screen goes on.
    void theScreensHelpersAndItsLogLines()
    {
        ChatHomeRig rig;
        // The first page goes before the log capture begins. Otherwise its own "disposed" lines
        // would be counted along with those of the page under test.
        rig.state.reset();
        // A string is stored where the page expects a flag, which makes the read fail. The page
        // then has to carry on as not premium.
        Preferences::instance().setString(QStringLiteral("is_premium_user"), QStringLiteral("yes"));
        LogCapture log;
        rig.state.reset(new ChatHomeState(QString(), QString()));
        rig.state->start();
        rig.settle();
        QCOMPARE(log.linesStartingWith(QStringLiteral("ChatHome: Failed to load premium status: ")).size(), 1);
        QVERIFY(!rig.state->isPremium());
        // The two "disposed" lines are written as the page is destroyed, so it has to go before
        // they are counted.
        rig.state.reset();
        QCOMPARE(log.linesStartingWith(QStringLiteral("[ChatWidgetRenderer] disposed")).size(), 1);
        QCOMPARE(log.linesStartingWith(QStringLiteral("[ChatUILayoutManager] disposed")).size(), 1);
        // Preferences lasts as long as the process, so the unreadable value is removed and does
        // not reach pages made by later tests.
        Preferences::instance().remove(QStringLiteral("is_premium_user"));
    }

    // Equal times are ordered by message id; an empty first page shows the greeting, or while a
    // session is being resumed the loading line.
    void firstPages_data()
    {
        // An empty session means a new page, anything else one that resumes a past session. The
        // shown column lists the text of each record in order, and lastStatus belongs to the last
        // of them.
        QTest::addColumn<QString>("session");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("lastStatus");
        QTest::newRow("empty, new") << QString() << QByteArray(R"({"status":"success","messages":[]})")
                                    << QStringList { "Hi, I'm Talvio. How are you feeling today?" } << "";
        QTest::newRow("empty, resumed") << QStringLiteral("s-1") << QByteArray(R"({"status":"success","messages":[]})")
                                        << QStringList { "Loading conversation..." } << "processing";
        // The messages are given out of order on purpose. Three share one time, so m-1, m-2 and
        // m-3 decide the order a, b, reply, with the companion's id taken from a field of its own.
        // The system message has the earliest time and would come first, but it is not shown.
        QTest::newRow("equal times") << QString() << QByteArray(R"({"status":"success","messages":[
            {"message_text":"b","sender":"user","timestamp":1700000000,"message_id":"m-2"},
            {"message_text":"reply","sender":"assistant","timestamp":1700000000,"assistant_message_id":"m-3"},
            {"message_text":"a","sender":"user","timestamp":1700000000,"message_id":"m-1"},
            {"message_text":"x","sender":"system","timestamp":1690000000,"message_id":"m-0"}]})")
                                     << QStringList { "a", "b", "reply" } << "";
    }
    void firstPages()
    {
        QFETCH(QString, session);
        QFETCH(QByteArray, page);
        QFETCH(QStringList, shown);
        QFETCH(QString, lastStatus);
        ChatHomeRig rig;
        // The route is replaced before the new page is started, because a page with a session
        // requests its history straight away.
        rig.backend.server().on("GET", "/getConversationThread", FakeResponse::rawJson(page));
        rig.state.reset(new ChatHomeState(session, QString()));
        rig.state->start();
        rig.settle();
        // A session handed in loads by itself; a new page's history is asked for here.
        if (session.isEmpty())
            TaskTest::waitForTask(rig.state->getChatHistory());
        QVERIFY(rig.waitFor([&] { return rig.state->isHistoryReady() && !rig.state->isResuming(); }));
        QStringList texts;
        for (const ChatDisplayMessagesResponse& record : rig.messages())
            texts << ChatHomeState::messageCopyText(record).value_or(QString());
        QCOMPARE(texts, shown);
        QCOMPARE(statusOf(rig.messages().last()), lastStatus);
        QVERIFY(!rig.state->isResuming());
    }
};

#include "tests/support/test_registration.h"
// The .moc file is included at the end because a class with Q_OBJECT is declared in a .cpp file:
// its meta-object code needs the full class definition above it, and the slots could not be found
// or linked without it.
TALVIO_TEST_MAIN(TestChatHomeState)
#include "tst_chat_home_state.moc"
