#include "app/config/env_config.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/chat/chat_home_state.h"
#include "app/services/session_management_service.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/chat/chat_home_rig.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/chat_stream_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/fault_area.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>

namespace {

using Messages = ChatHomeState::Messages;
using ChatHomeTesting::replyOf;
using ChatHomeTesting::statusOf;

} // namespace

class TestChatHomeState : public QObject {
    Q_OBJECT

private slots:
    // A typed send appends exactly the user's message and a pending reply, which then streams in
    // token by token and completes with the companion's words.
    void aSendAppendsTwoRecordsAndStreamsTheReply()
    {
        ChatHomeRig rig;
        const QString message = QStringLiteral("I had a long day at work and feel drained.");
        const int before = static_cast<int>(rig.messages().size());
        QStringList grown;
        connect(rig.state.get(), &ChatHomeState::replyGrew, rig.state.get(),
            [&](int index) { grown.append(replyOf(rig.messages().at(index))); });
        rig.type(message);
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));

        QCOMPARE(rig.messages().size(), before + 2);
        QCOMPARE(rig.messages().at(before).messageText, message);
        QCOMPARE(statusOf(rig.messages().at(before + 1)), QStringLiteral("processing"));
        QCOMPARE(rig.state->textController()->text(), QString());
        QVERIFY(!rig.state->sessionId().isEmpty());
        const std::optional<QMap<QString, QString>> saved = Preferences::instance().getLastApiRequest();
        QVERIFY(saved);
        QCOMPARE(saved->value("messageIndex"), QString::number(before + 1));

        QVERIFY(rig.replyEnded(before + 1));
        const ChatDisplayMessagesResponse reply = rig.messages().at(before + 1);
        QCOMPARE(statusOf(reply), QStringLiteral("success"));
        QCOMPARE(replyOf(reply), ChatStreamArea::replyTo(message));
        QCOMPARE(reply.thinkingText, ChatStreamArea::thinkingFor(message));
        QVERIFY2(grown.size() > 5, "the reply arrives a token at a time");
        QVERIFY(ChatStreamArea::replyTo(message).startsWith(grown.first()));
        QCOMPARE(rig.state->phasesOf(before + 1).size(), 1);
        QVERIFY(!Preferences::instance().getLastApiRequest());
        QCOMPARE(rig.backend.server().requestsTo("/createDailySession").size(), 1);
    }

    // An image without text goes as "[Image]" with the picture in Base64; the record keeps the path.
    void anImageOnlySend()
    {
        ChatHomeRig rig;
        QTemporaryFile image;
        QVERIFY(image.open());
        image.write("\x89PNG-bytes");
        image.flush();
        rig.state->setPendingImage(image.fileName());
        QVERIFY(rig.state->isTextInputMode());
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));

        const ChatDisplayMessagesResponse user = rig.messages().at(rig.messages().size() - 2);
        QCOMPARE(user.messageText, QStringLiteral("[Image]"));
        QCOMPARE(user.imagePath, image.fileName());
        QVERIFY(!rig.state->pendingImage());
        QVERIFY(rig.waitFor([&] { return !rig.backend.server().requestsTo("/talkToTalvio/stream/v2").isEmpty(); }));
        const Json body = rig.backend.server().requestsTo("/talkToTalvio/stream/v2").last().json();
        QCOMPARE(WireJson::text(body["message"]), QStringLiteral("[Image]"));
        QCOMPARE(WireJson::text(body["image"]), QString::fromLatin1(QByteArray("\x89PNG-bytes").toBase64()));
    }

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
        QVERIFY(!rig.state->handleEditorKey(Qt::Key_Return, Qt::NoModifier, true));
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        QCOMPARE(rig.messages().size(), before);
        rig.type(QStringLiteral("hello"));
        QVERIFY(!rig.state->handleEditorKey(Qt::Key_Return, Qt::ShiftModifier, true));
        QVERIFY(!rig.state->handleEditorKey(Qt::Key_Return, Qt::NoModifier, false));
        QCOMPARE(rig.messages().size(), before);
        QVERIFY(rig.state->handleEditorKey(Qt::Key_Enter, Qt::NoModifier, true));
        QVERIFY(rig.waitFor([&] { return rig.messages().size() == before + 2; }));
    }

    // The first history page of a resumed session comes in time order, and paging on carries the
    // cursor; an empty older page adds no greeting above the conversation.
    void historySortCursorAndPaging()
    {
        ChatHomeRig seed;
        ChatStreamArea& chat = seed.backend.area<ChatStreamArea>();
        for (int i = 0; i < 6; ++i) {
            chat.addExchange(seed.userId, QStringLiteral("s-old"), QStringLiteral("message %1").arg(i));
            seed.f.clock.advance(5000);
        }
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
        rig.backend.area<ChatStreamArea>().cutNextReply();
        rig.type(first);
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        const int cut = static_cast<int>(rig.messages().size()) - 1;
        QVERIFY(rig.replyEnded(cut));
        QCOMPARE(statusOf(rig.messages().at(cut)), QStringLiteral("failed"));
        const QString partial = replyOf(rig.messages().at(cut));
        QVERIFY(!partial.isEmpty());
        QVERIFY(ChatStreamArea::replyTo(first).startsWith(partial));

        rig.type(QStringLiteral("Also, I could not sleep."));
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        const int last = static_cast<int>(rig.messages().size()) - 1;
        QVERIFY(rig.replyEnded(last));

        rig.state->retry(cut);
        QCOMPARE(statusOf(rig.messages().at(cut)), QStringLiteral("processing"));
        QVERIFY(rig.replyEnded(cut));
        QCOMPARE(replyOf(rig.messages().at(cut)), ChatStreamArea::replyTo(first));
        QCOMPARE(replyOf(rig.messages().at(last)), ChatStreamArea::replyTo(QStringLiteral("Also, I could not sleep.")));
        QCOMPARE(rig.messages().size(), last + 1);
    }

    // A newer message closes the reply still streaming: it keeps its partial text as interrupted.
    void anAbandonedReplyIsClosedAsInterrupted()
    {
        ChatHomeRig rig;
        rig.backend.area<ChatStreamArea>().setTokenGapMs(30);
        rig.type(QStringLiteral("First thing on my mind."));
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        const int first = static_cast<int>(rig.messages().size()) - 1;
        QVERIFY(rig.waitFor([&] { return !replyOf(rig.messages().at(first)).isEmpty(); }));
        rig.backend.area<ChatStreamArea>().setTokenGapMs(0);
        rig.type(QStringLiteral("Actually, something else."));
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        QVERIFY(rig.replyEnded(static_cast<int>(rig.messages().size()) - 1));
        QCOMPARE(statusOf(rig.messages().at(first)), QStringLiteral("interrupted"));
        QVERIFY(!replyOf(rig.messages().at(first)).isEmpty());
    }

    // A stream that cannot be opened says so on its record.
    void aStreamThatCannotOpen()
    {
        ChatHomeRig rig;
        rig.backend.server().on("POST", "/talkToTalvio/stream/v2", FakeResponse::json({ { "error", "busy" } }, 503));
        rig.type(QStringLiteral("Are you there?"));
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        const int reply = static_cast<int>(rig.messages().size()) - 1;
        QVERIFY(rig.replyEnded(reply));
        QCOMPARE(statusOf(rig.messages().at(reply)), QStringLiteral("failed"));
        QCOMPARE(replyOf(rig.messages().at(reply)), QString::fromLatin1(ChatHomeState::kConnectionError));
        QVERIFY(Preferences::instance().getLastApiRequest());
    }

    // The saved request is sent again only for this session and only while its record waits.
    void replayRules_data()
    {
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
        rig.type(QStringLiteral("Hello there"));
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        QVERIFY(rig.replyEnded(static_cast<int>(rig.messages().size()) - 1));
        const int count = static_cast<int>(rig.messages().size());
        const QString message = QStringLiteral("Are you still there?");
        Preferences::instance().saveLastApiRequest(session == "current" ? rig.state->sessionId() : QStringLiteral("x"),
            message, QString::number(count - indexFromEnd));
        rig.backend.server().clearRequests();

        TaskTest::Running<void> replay(rig.state->checkForPendingRequests());
        QVERIFY(rig.waitFor([&] { return replay.done(); }));
        if (!replayed) {
            QVERIFY(!Preferences::instance().getLastApiRequest());
            QCOMPARE(rig.messages().size(), count);
            return;
        }
        QCOMPARE(rig.messages().size(), count + 1);
        QVERIFY(rig.replyEnded(count));
        QCOMPARE(replyOf(rig.messages().at(count)), ChatStreamArea::replyTo(message));
        QCOMPARE(rig.backend.server().requestsTo("/talkToTalvio/stream/v2").size(), 1);
    }

    // The shell's initial message shows without end-of-turn tokens; tokens alone add nothing.
    void initialMessageLosesEndOfTurnTokens_data()
    {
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
        const bool added = !rig.messages().isEmpty() && replyOf(rig.messages().first()) == shown;
        QCOMPARE(added, !shown.isEmpty());
    }

    // The first message with no session yet, while the backend is out of reach: no session can
    // be made, so nothing is sent; the user is told, and the text stays in the input.
    void aFirstSendWithNoSessionOfflineSaysSoAndKeepsTheText()
    {
        ChatHomeRig rig;
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);
        rig.backend.area<FaultArea>().refuse(60'000);
        rig.type(QStringLiteral("Hello there"));
        TaskTest::Running<void> sending(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        QVERIFY(rig.f.clock.advanceUntil([&] { return sending.done(); }, 30'000));
        QCOMPARE(rig.state->sessionId(), QString());
        QVERIFY(rig.messages().isEmpty());
        QCOMPARE(rig.state->textController()->text(), QStringLiteral("Hello there"));
        QStringList errors;
        for (const QList<QVariant>& notice : notices) {
            if (notice.value(0).value<AppNotices::Kind>() == AppNotices::Kind::Error)
                errors << notice.value(1).toString();
        }
        QCOMPARE(errors, QStringList { QString::fromLatin1(ChatHomeState::kConnectionError) });
    }

    // A dictated send arriving while the session is being created waits for it.
    void aDictationDuringSessionCreationIsSent()
    {
        ChatHomeRig rig;
        rig.backend.server().on("POST", "/createDailySession", [](const RecordedRequest&) {
            return FakeResponse::json({ { "session_id", "s-slow" } }).after(200);
        });
        rig.type(QStringLiteral("first"));
        TaskTest::Running<void> typed(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        rig.type(QStringLiteral("spoken words"));
        TaskTest::waitForTask(rig.state->sendOnTap());
        typed.finish();
        QVERIFY(rig.waitFor([&] { return rig.messages().size() >= 4; }));
        QCOMPARE(rig.state->sessionId(), QStringLiteral("s-slow"));
        const auto spoken = std::find_if(rig.messages().begin(), rig.messages().end(),
            [](const ChatDisplayMessagesResponse& r) { return r.messageText == QStringLiteral("spoken words"); });
        QVERIFY(spoken != rig.messages().end());
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestChatHomeState)
#include "tst_chat_home_state.moc"
