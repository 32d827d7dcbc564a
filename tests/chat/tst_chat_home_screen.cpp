#include "app/core/notices/app_notices.h"
#include "app/core/random/random_source.h"
#include "app/features/chat/chat_bottom_bar.h"
#include "app/features/chat/chat_home_screen.h"
#include "app/features/chat/chat_message_actions_sheet.h"
#include "app/features/chat/chat_message_list_view.h"
#include "app/features/chat/chat_message_renderer_widget.h"
#include "app/features/chat/chat_session_loading_overlay.h"
#include "app/features/chat/progressive_text_reveal_manager.h"
#include "app/features/chat/response_pace_settings_screen.h"
#include "app/features/chat/response_pace_settings_state.h"
#include "app/widgets/talvio_logo_widget.h"
#include "tests/chat/chat_home_rig.h"
#include "tests/support/root_navigator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(ChatMessageRendererWidget::View)
Q_DECLARE_METATYPE(ChatDisplayMessagesResponse)
Q_DECLARE_METATYPE(MessageRevealContent)

namespace {

using View = ChatMessageRendererWidget::View;

// A chat screen on the app's navigator, its conversation two stored exchanges of one session.
struct ScreenRig {
    ChatHomeRig rig;
    RootNavigator root;
    ChatHomeScreen* screen;

    explicit ScreenRig(const QStringList& exchanges
        = { QStringLiteral("I slept badly again."), QStringLiteral("Work was calmer today.") })
        : rig(QString(), QString(), ChatHomeRig::With::screen)
        , screen(rig.screen.release())
    {
        for (const QString& message : exchanges)
            rig.backend.area<ChatStreamArea>().addExchange(rig.userId, QStringLiteral("s-screen"), message);
        TaskTest::waitForTask(rig.state->getChatHistory());
        root.navigator.resize(420, 760);
        root.navigator.show();
        root.navigator.push(screen);
        rig.f.clock.advance(1000);
    }

    ChatMessageListView* list() const { return screen->list(); }

    int indexOf(const QString& text) const
    {
        for (int i = 0; i < rig.messages().size(); ++i) {
            if (ChatHomeState::messageCopyText(rig.messages().at(i)) == text)
                return i;
        }
        return -1;
    }

    template <typename T> T* top() const { return root.navigator.findChild<T*>(); }
};

ChatDisplayMessagesResponse companionRecord(const QString& text, const QString& status = QStringLiteral("success"))
{
    ChatDisplayMessagesResponse message;
    message.messageText = QString();
    message.responseText = text;
    message.status = status;
    return message;
}

} // namespace

class TestChatHomeScreen : public QObject {
    Q_OBJECT

private slots:
    void theRendererPicksItsState_data()
    {
        QTest::addColumn<ChatDisplayMessagesResponse>("message");
        QTest::addColumn<MessageRevealContent>("reveal");
        QTest::addColumn<View>("view");
        QTest::addColumn<QStringList>("blocks");
        ChatDisplayMessagesResponse user;
        user.messageText = QStringLiteral("Hi there");
        const MessageRevealContent none;
        MessageRevealContent revealing;
        revealing.isRevealActive = true;
        revealing.sentences = { "One.", "Two.", "Three." };
        revealing.visibleCount = 2;
        MessageRevealContent streaming;
        streaming.streamingShown = true;
        streaming.showCursor = true;
        QTest::newRow("user text") << user << none << View::userText << QStringList({ "Hi there" });
        QTest::newRow("no reply") << companionRecord(QString()) << none << View::nothing << QStringList();
        QTest::newRow("only thinking") << companionRecord("<thinking>Mull it over.</thinking>") << none << View::nothing
                                       << QStringList();
        QTest::newRow("thinking is never shown") << companionRecord("<thinking>Mull it over.</thinking>Here you go.")
                                                 << none << View::plain << QStringList({ "Here you go." });
        QTest::newRow("working") << companionRecord("Searching", "processing") << none << View::working
                                 << QStringList({ "Searching" });
        QTest::newRow("revealed sentences") << companionRecord("One. Two. Three.") << revealing
                                            << View::revealedSentences << QStringList({ "One.", "Two." });
        QTest::newRow("streaming with its cursor") << companionRecord("Half a rep") << streaming
                                                   << View::streamingCursor << QStringList({ "Half a rep\u258B" });
        QTest::newRow("a failed reply keeps its words")
            << companionRecord("Cut off mid", "failed") << none << View::plain << QStringList({ "Cut off mid" });
    }

    void theRendererPicksItsState()
    {
        QFETCH(ChatDisplayMessagesResponse, message);
        QFETCH(MessageRevealContent, reveal);
        QFETCH(View, view);
        QFETCH(QStringList, blocks);
        ProgressiveTextRevealManager::instance().dispose();
        const ChatMessageRendererWidget::Content content = ChatMessageRendererWidget::contentFor(message, 0, reveal);
        QCOMPARE(content.view, view);
        QCOMPARE(content.blocks, blocks);
    }

    void runningPhasesShowOnlyWhileStreaming()
    {
        const auto phase = [](const char* status) {
            return Json { { "type", "agent_phase" }, { "phase", "thinking" }, { "status", status },
                { "title", "Thinking" }, { "description", "" } };
        };
        const QList<Json> running = { phase("running") };
        const QList<Json> done = { phase("completed") };
        QVERIFY(AgentPhasesWidget::isShown(running, true));
        QVERIFY(!AgentPhasesWidget::isShown(running, false));
        QVERIFY(!AgentPhasesWidget::isShown(done, true));
        QVERIFY(!AgentPhasesWidget::isShown({}, true));
    }

    void timeLabels_data()
    {
        QTest::addColumn<double>("timestamp");
        QTest::newRow("seconds, as stored") << 1768510800.0;
        QTest::newRow("milliseconds, as sent here") << 1768510800000.0;
    }

    // Both kinds of time stamp read as the same local time of day, lower case.
    void timeLabels()
    {
        QFETCH(double, timestamp);
        const QDateTime local = QDateTime::fromSecsSinceEpoch(1768510800).toLocalTime();
        const QString expected = QLocale::c().toString(local.time(), QStringLiteral("hh:mm AP")).toLower();
        QCOMPARE(ChatMessageListView::timeLabelFor(timestamp), expected);
        QVERIFY(expected.endsWith(QLatin1String("am")) || expected.endsWith(QLatin1String("pm")));
    }

    // Each run of companion messages has one header; the speaker sits on the latest one; every
    // user message of a list longer than one shows its time.
    void headersAndTimeLabels()
    {
        ScreenRig s;
        const ChatHomeState::Messages& messages = s.rig.messages();
        QCOMPARE(messages.size(), 4);
        QCOMPARE(s.list()->rowCount(), 4);
        int latest = -1;
        for (int i = 0; i < messages.size(); ++i) {
            const bool user = ChatMessageListView::isUser(messages.at(i));
            const bool startsRun = !user && (i == 0 || ChatMessageListView::isUser(messages.at(i - 1)));
            QVERIFY2(s.list()->hasHeader(i) == startsRun, qPrintable(QString::number(i)));
            QCOMPARE(s.list()->timeLabel(i).isEmpty(), !user);
            if (!user)
                latest = i;
        }
        for (int i = 0; i < messages.size(); ++i)
            QCOMPARE(s.list()->isLatestCompanion(i), i == latest);
        // Only the latest header's logo is the animated one, over its header, and it follows a scroll.
        TalvioLogoWidget* logo = s.list()->liveLogo();
        QVERIFY(logo->isVisible());
        QVERIFY(logo->animate());
        const auto overHeader = [&] {
            return (QRectF(logo->geometry()).center() - s.list()->logoRect(latest).center()).manhattanLength() <= 1.0;
        };
        QVERIFY(overHeader());
        s.list()->verticalScrollBar()->setValue(0);
        QVERIFY(overHeader());
        // User bubbles on the right, companion bubbles on the left, at most 85 % of the width.
        for (int i = 0; i < messages.size(); ++i) {
            const QRectF bubble = s.list()->bubbleRect(i);
            if (ChatMessageListView::isUser(messages.at(i)))
                QVERIFY(bubble.right() > s.list()->width() * 0.9);
            else
                QVERIFY(bubble.left() < s.list()->width() * 0.1);
            QVERIFY(bubble.width() <= s.list()->viewport()->width() * 0.85);
        }
    }

    // The speaker control on the latest reply's header turns the spoken replies off.
    // A sentence that progressive reveal uncovers fades in while its height opens from zero over
    // 400 ms: the bubble grows smoothly instead of jumping, and ends at its full size.
    void aProgressiveSentenceOpensItsHeight()
    {
        ScreenRig s;
        const int reply = static_cast<int>(s.rig.messages().size()) - 1;
        QVERIFY(!ChatMessageListView::isUser(s.rig.messages().at(reply)));
        ProgressiveTextRevealManager& manager = ProgressiveTextRevealManager::instance();
        s.rig.state->renderingService()->updateDisplayOptions(true, false);
        manager.initializeSentences(reply, { QStringLiteral("First.") });
        const auto step = [&s](qint64 ms) {
            s.rig.f.clock.advance(ms);
            QCoreApplication::processEvents();
        };
        step(1000);
        QCOMPARE(s.list()->replyView(reply), View::progressive);
        const double one = s.list()->shownHeight(reply);

        manager.revealAllSentences(reply);
        step(16);
        QVERIFY(s.list()->shownBlocks(reply).size() > 1);
        const double start = s.list()->shownHeight(reply);
        step(150);
        const double middle = s.list()->shownHeight(reply);
        step(300);
        const double end = s.list()->shownHeight(reply);
        step(300);
        QCOMPARE(s.list()->shownHeight(reply), end);
        QVERIFY2(end > one + 30, qPrintable(QStringLiteral("%1 -> %2").arg(one).arg(end)));
        QVERIFY(start < one + 0.2 * (end - one));
        QVERIFY(middle > start && middle < end);
    }

    // A window made taller pulls the list's offset back to the top of a shorter range: that is not
    // the user scrolling up, so the list still follows a reply that grows afterwards.
    void aTallerWindowIsNoScrollingUp()
    {
        ScreenRig s;
        s.root.navigator.resize(420, 320);
        s.rig.f.clock.advance(100);
        QCoreApplication::processEvents();
        QVERIFY(s.list()->verticalScrollBar()->maximum() > 0);
        QVERIFY(s.list()->isAtBottom());
        s.root.navigator.resize(420, 2000);
        s.rig.f.clock.advance(100);
        QCoreApplication::processEvents();
        QCOMPARE(s.list()->verticalScrollBar()->maximum(), 0);
        QVERIFY(!s.rig.state->userScrolledUp());
    }

    void theSpeakerControl()
    {
        ScreenRig s({ QStringLiteral("I slept badly again.") });
        QCOMPARE(s.rig.messages().size(), 2);
        QVERIFY(s.list()->isLatestCompanion(1));
        QVERIFY(!s.list()->speakerRect().isNull());
        QVERIFY(s.rig.state->speakReplies());
        QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, s.list()->speakerRect().center().toPoint());
        QVERIFY(!s.rig.state->speakReplies());
    }

    // While a reply streams only its row moves (the processing spinner): a frame paints that row
    // again, not the whole list.
    void aStreamingReplyRepaintsOnlyItsRow()
    {
        ScreenRig s;
        s.rig.backend.area<ChatStreamArea>().setTokenGapMs(200);
        s.rig.type(QStringLiteral("Tell me something slow."));
        TaskTest::waitForTask(s.rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        const int index = static_cast<int>(s.rig.messages().size()) - 1;
        QVERIFY(s.rig.waitFor([&] {
            const ChatDisplayMessagesResponse& reply = s.rig.messages().at(index);
            return reply.status == QLatin1String("processing") && !reply.responseText.value_or(QString()).isEmpty();
        }));
        s.rig.f.clock.advance(ChatMessageListView::kPopInMs);
        s.list()->viewport()->repaint();
        const QRect moving = s.list()->animatedRegion().boundingRect();
        QVERIFY(moving.contains(s.list()->bubbleRect(index).toRect()));
        QVERIFY2(moving.height() < s.list()->viewport()->height() / 3, qPrintable(QString::number(moving.height())));
    }

    // A reply that broke off shows its words and "Retry", which streams it again into the same row.
    void aFailedReplyOffersRetry()
    {
        ScreenRig s;
        s.rig.backend.area<ChatStreamArea>().cutNextReply();
        s.rig.type(QStringLiteral("I keep replaying a meeting in my head."));
        TaskTest::waitForTask(s.rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        const int index = static_cast<int>(s.rig.messages().size()) - 1;
        QVERIFY(s.rig.waitFor([&] { return s.rig.messages().at(index).status == QLatin1String("failed"); }));
        const QRectF retry = s.list()->retryRect(index);
        QVERIFY(!retry.isNull());
        QCOMPARE(s.list()->replyView(index), View::plain);
        QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, retry.center().toPoint());
        QVERIFY(s.rig.replyEnded(index));
        QCOMPARE(s.rig.messages().at(index).status, QStringLiteral("success"));
        QCOMPARE(s.rig.messages().size(), index + 1);
        QVERIFY(s.list()->retryRect(index).isNull());
    }

    void theSheetOffersTheMessagesActions_data()
    {
        QTest::addColumn<bool>("companion");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("a stored reply") << true
                                        << QStringList(
                                               { "Copy text", "Report response", "Delete message", "Save message" });
        QTest::newRow("the user's message") << false << QStringList({ "Copy text", "Delete message", "Save message" });
    }

    // A long press opens the sheet; Escape closes it and nothing happens.
    void theSheetOffersTheMessagesActions()
    {
        QFETCH(bool, companion);
        QFETCH(QStringList, titles);
        ScreenRig s;
        const int index = s.indexOf(companion ? ChatStreamArea::replyTo(QStringLiteral("I slept badly again."))
                                              : QStringLiteral("I slept badly again."));
        QVERIFY(index >= 0);
        bool done = false;
        [](ChatHomeScreen* screen, int i, bool& flag) -> QCoro::Task<> {
            co_await screen->handleMessageLongPress(i);
            flag = true;
        }(s.screen, index, done);
        auto* sheet = s.top<ChatMessageActionsSheet>();
        QVERIFY(sheet);
        QStringList shown;
        for (ChatMessageActionEntry* entry : sheet->entries())
            shown << entry->text();
        QCOMPARE(shown, titles);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(s.rig.waitFor([&] { return done; }));
        QVERIFY(!s.top<ChatMessageActionsSheet>());
        QCOMPARE(s.rig.messages().size(), 4);
        QVERIFY(s.rig.backend.server().requestsTo("/deleteMessage").isEmpty());
    }

    // Choosing "Copy text" copies the message as stored and says so.
    void copyFromTheSheet()
    {
        ScreenRig s;
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);
        const QString text = ChatStreamArea::replyTo(QStringLiteral("Work was calmer today."));
        s.screen->handleMessageLongPress(s.indexOf(text));
        auto* sheet = s.top<ChatMessageActionsSheet>();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->entry(QStringLiteral("Copy text")), Qt::LeftButton);
        QVERIFY(s.rig.waitFor([&] { return !notices.isEmpty(); }));
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(notices.last().at(1).toString(), QStringLiteral("Message copied to clipboard"));
    }

    // A saved message's sheet offers "Remove bookmark"; a reported reply's entry is disabled.
    void theSheetFollowsTheFlags()
    {
        ChatDisplayMessagesResponse message = companionRecord(QStringLiteral("Take it slowly."));
        message.saved = true;
        message.reported = true;
        ChatMessageActionsSheet saved(message);
        QVERIFY(saved.entry(QStringLiteral("Remove bookmark")));
        ChatMessageActionEntry* reported = saved.entry(QStringLiteral("Response reported"));
        QVERIFY(reported && !reported->isEnabled());
        QCOMPARE(reported->subtitle(), QStringLiteral("Thanks for the feedback"));
        message.saving = true;
        QVERIFY(!ChatMessageActionsSheet(message).entry(QStringLiteral("Remove bookmark")));
        ChatDisplayMessagesResponse blank = companionRecord(QStringLiteral("  "));
        blank.fullText = QStringLiteral("\n");
        QVERIFY(!ChatMessageActionsSheet(blank).entry(QStringLiteral("Copy text")));
    }

    // The large logo puts a starter question into the field and opens the text bar, sending
    // nothing; a second tap may replace it with another.
    void theLogoOffersAStarterQuestion()
    {
        ScreenRig s;
        s.screen->setRandomSource(RandomSource::seeded(7));
        const qsizetype before = s.rig.messages().size();
        s.screen->startConversationWithPrompt();
        const QString first = s.rig.state->textController()->text();
        QVERIFY(ChatHomeScreen::randomQuestions().contains(first));
        QVERIFY(s.rig.state->isTextInputMode());
        QStringList asked { first };
        for (int i = 0; i < 5; ++i) {
            s.screen->startConversationWithPrompt();
            asked << s.rig.state->textController()->text();
        }
        QVERIFY(asked.removeDuplicates() < 5);
        QVERIFY(s.rig.state->isTextInputMode());
        s.rig.f.clock.advance(1000);
        QCOMPARE(s.rig.messages().size(), before);
        QCOMPARE(ChatHomeScreen::randomQuestions().size(), 30);
    }

    // "Please wait" carries one dot, then one, two and three, every 500 ms.
    void theOverlaysDotsCycle()
    {
        QStringList lines;
        for (int tick = 0; tick < 6; ++tick)
            lines << ChatSessionLoadingOverlay::waitTextFor(tick);
        QCOMPARE(lines,
            QStringList(
                { "Please wait.", "Please wait.", "Please wait..", "Please wait...", "Please wait.", "Please wait." }));
    }

    // The pace screen shows the stored level and saves each move of the slider.
    void thePaceSliderSavesTheLevel()
    {
        ChatHomeRig rig;
        ResponsePaceSettingsScreen screen;
        screen.show();
        QVERIFY(rig.waitFor([&] { return !screen.isSavingShown() && screen.levelName() == "Balanced"; }));
        screen.slider()->setValue(0);
        QCOMPARE(screen.levelName(), QStringLiteral("Very Brief"));
        QCOMPARE(screen.levelDescription(),
            QStringLiteral("1\u20132 sentences. Crisp check\u2011ins and light acknowledgments."));
        QVERIFY(rig.waitFor([&] { return !screen.state().isSaving(); }));
        const QList<RecordedRequest> saves = rig.backend.server().requestsTo("/user/preferences", "PUT");
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.last().json().value("response_pace_level", -1), 0);
        QTest::keyClick(screen.slider(), Qt::Key_End);
        QCOMPARE(screen.levelName(), QStringLiteral("Detailed"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestChatHomeScreen)
#include "tst_chat_home_screen.moc"
