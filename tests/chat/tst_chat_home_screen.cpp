#include "app/core/design/drawer_scaffold.h"
#include "app/core/design/focus_node.h"
#include "app/core/design/scroll_controller.h"
#include "app/core/notices/app_notices.h"
#include "app/core/random/random_source.h"
#include "app/features/chat/chat_attachment_picker.h"
#include "app/features/chat/chat_bottom_bar.h"
#include "app/features/chat/chat_home_screen.h"
#include "app/features/chat/chat_home_style.h"
#include "app/features/chat/chat_info_sheet.h"
#include "app/features/chat/chat_message_actions_sheet.h"
#include "app/features/chat/chat_message_list_view.h"
#include "app/features/chat/chat_message_renderer_widget.h"
#include "app/features/chat/chat_session_loading_overlay.h"
#include "app/features/chat/progressive_text_reveal_manager.h"
#include "app/features/chat/report_pop_up.h"
#include "app/features/chat/response_pace_settings_screen.h"
#include "app/features/chat/response_pace_settings_state.h"
#include "app/features/navigation/side_navigation_screen.h"
#include "app/services/tts_service.h"
#include "app/services/voice_recording_service.h"
#include "app/utils/preferences.h"
#include "app/widgets/talvio_logo_widget.h"
#include "packages/design_system/foundation/overlay_layer.h"
#include "packages/design_system/molecules/feedback/app_toast.h"
#include "packages/design_system/molecules/feedback/toast_widget.h"
#include "tests/chat/chat_home_rig.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/root_navigator.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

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

// A pull on the drawer's edge strip by dx pixels, in steps stepMs apart, as a pointer goes
// through the window: the strip that took the press must keep the moves.
void pullEdge(QWidget* edge, VirtualClock& clock, double dx, int steps, qint64 stepMs)
{
    const QPoint start(10, edge->height() / 2);
    QTest::mousePress(edge, Qt::LeftButton, {}, start);
    for (int i = 1; i <= steps; ++i) {
        clock.advance(stepMs);
        QTest::mouseMove(edge, start + QPoint(qRound(dx * i / steps), 0));
    }
    // Hidden, the strip would lose the pointer to whatever lies below it.
    QVERIFY(edge->isVisible());
    QTest::mouseRelease(edge, Qt::LeftButton, {}, start + QPoint(qRound(dx), 0));
    // Apart from the next pull, which is no double click.
    clock.advance(1000);
    QTest::qWait(QApplication::doubleClickInterval() + 10);
}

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

    // Sends a message whose reply breaks off half way; the reply's row once it failed, else -1.
    static int sendAReplyThatBreaksOff(ScreenRig& s)
    {
        const int index = s.rig.sendCut(QStringLiteral("I keep replaying a meeting in my head."));
        if (index < 0)
            return -1;
        const bool failed = s.rig.waitFor([&] { return s.rig.messages().at(index).status == QLatin1String("failed"); });
        return failed ? index : -1;
    }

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
        const int index = sendAReplyThatBreaksOff(s);
        QVERIFY(index >= 0);
        const QRectF retry = s.list()->retryRect(index);
        QVERIFY(!retry.isNull());
        QCOMPARE(s.list()->replyView(index), View::plain);
        QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, retry.center().toPoint());
        QVERIFY(s.rig.replyEnded(index));
        QCOMPARE(s.rig.messages().at(index).status, QStringLiteral("success"));
        QCOMPARE(s.rig.messages().size(), index + 1);
        QVERIFY(s.list()->retryRect(index).isNull());
    }

    // The "Retry" control of a failed reply carries the tooltip "Retry"; the rest of the list has
    // none.
    void theRetryControlHasItsTooltip_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("tip");
        QTest::newRow("the Retry control") << "retry"
                                           << "Retry";
        QTest::newRow("the failed reply's words") << "reply" << QString();
        QTest::newRow("the user's bubble") << "user" << QString();
    }
    void theRetryControlHasItsTooltip()
    {
        QFETCH(QString, where);
        QFETCH(QString, tip);
        ScreenRig s;
        const int index = sendAReplyThatBreaksOff(s);
        QVERIFY(index >= 0);
        const QRectF retry = s.list()->retryRect(index);
        QVERIFY(!retry.isNull());
        QPointF at = retry.center();
        if (where == QLatin1String("reply"))
            at = s.list()->bubbleRect(index).topLeft() + QPointF(20, 20);
        else if (where == QLatin1String("user"))
            at = s.list()->bubbleRect(index - 1).center();
        QCOMPARE(s.list()->toolTipAt(at), tip);
        QHelpEvent help(QEvent::ToolTip, at.toPoint(), s.list()->viewport()->mapToGlobal(at.toPoint()));
        QCoreApplication::sendEvent(s.list()->viewport(), &help);
        QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), tip);
        QToolTip::hideText();
    }

    // A bubble takes at most 85 % of the screen's width: a long message (one word, broken where
    // the line ends) fills just that, on a narrow window as on a wide one.
    void bubblesTakeAtMost85PercentOfTheScreen_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::newRow("narrow") << 420;
        QTest::newRow("medium") << 760;
        QTest::newRow("wide") << 1200;
    }
    void bubblesTakeAtMost85PercentOfTheScreen()
    {
        QFETCH(int, screenWidth);
        const QString longMessage = QStringLiteral("i").repeated(1500);
        ScreenRig s({ longMessage });
        s.root.navigator.resize(screenWidth, 760);
        QCoreApplication::processEvents();
        const int index = s.indexOf(longMessage);
        QVERIFY(index >= 0);
        const QRectF bubble = s.list()->bubbleRect(index);
        const double most = screenWidth * 0.85;
        QVERIFY2(bubble.width() <= most + 0.5 && bubble.width() >= most - 6,
            qPrintable(QStringLiteral("%1 of %2").arg(bubble.width()).arg(most)));
        QVERIFY(bubble.right() > screenWidth * 0.9);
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

    // The chat's own notices are toasts of their style over the window: a typed send with
    // nothing in it warns, and a microphone that cannot start says why in words.
    void theChatsNoticesAreToastsOfTheirStyle()
    {
        ScreenRig s;
        const auto toastsOf = [&] {
            QStringList shown;
            for (const ToastWidget* toast : OverlayLayer::of(&s.root.navigator)->entries<ToastWidget>())
                shown << toast->type().name() + QStringLiteral(": ") + toast->message();
            return shown;
        };
        s.rig.type(QString());
        TaskTest::waitForTask(s.rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        QCOMPARE(toastsOf(), QStringList { ToastType::warning.name() + QStringLiteral(": Please enter a message") });
        s.rig.f.clock.advance(AppToast::kDurationMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(toastsOf().isEmpty());

        s.rig.enableVoice();
        PluginRegistry::instance().find<FakeAudioRecorder>()->startError = QStringLiteral("No microphone is available");
        TaskTest::waitForTask(s.rig.state->toggleVoiceMode());
        QVERIFY(!s.rig.state->isVoiceInput());
        // The recording service's report and the page's own say the same.
        const QStringList shown = toastsOf();
        QVERIFY(!shown.isEmpty());
        for (const QString& toast : shown)
            QCOMPARE(toast,
                ToastType::error.name() + QStringLiteral(": Failed to start recording: No microphone is available."));
    }

    // The starter question opens the text bar and leaves voice mode as it is.
    void theStarterQuestionLeavesVoiceModeAlone()
    {
        ScreenRig s;
        s.rig.enableVoice();
        TaskTest::waitForTask(s.rig.state->toggleVoiceMode());
        QVERIFY(s.rig.state->isVoiceInput());
        s.screen->startConversationWithPrompt();
        QVERIFY(s.rig.state->isTextInputMode());
        QVERIFY(s.rig.state->isVoiceInput());
        QVERIFY(VoiceRecordingService::instance().isRecording());
        TaskTest::waitForTask(s.rig.state->toggleVoiceMode());
        QVERIFY(!VoiceRecordingService::instance().isRecording());
    }

    // The page's body is the brand magenta by day and by night.
    void theBodyStaysMagentaAtNight_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::newRow("noon") << QTime(12, 0);
        QTest::newRow("nine in the evening") << QTime(21, 0);
    }
    void theBodyStaysMagentaAtNight()
    {
        QFETCH(QTime, time);
        VirtualClock clock(QDateTime(QDate(2026, 1, 15), time));
        QCOMPARE(ChatHomeStyle::current().body, QColor::fromRgba(0xFFB8205B));
    }

    // The info sheet and the photo sheet are white panels by day and by night, their texts dark
    // on them; the photo sheet's title is the brand magenta.
    void theInfoAndPhotoSheetsStayWhite_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QTime>("time");
        QTest::newRow("info, noon") << "info" << QTime(12, 0);
        QTest::newRow("info, nine in the evening") << "info" << QTime(21, 0);
        QTest::newRow("photo, noon") << "photo" << QTime(12, 0);
        QTest::newRow("photo, nine in the evening") << "photo" << QTime(21, 0);
    }
    void theInfoAndPhotoSheetsStayWhite()
    {
        QFETCH(QString, sheet);
        QFETCH(QTime, time);
        VirtualClock clock(QDateTime(QDate(2026, 1, 15), time));
        std::unique_ptr<ChatSheetFrame> frame;
        if (sheet == "info")
            frame = std::make_unique<ChatInfoSheet>();
        else
            frame = std::make_unique<ChatAttachmentPicker>([] {}, [] {});
        frame->resize(420, frame->sizeHint().height());
        frame->QWidget::show();
        const QImage shot = frame->grab().toImage();
        // Beside the grab handle, and near the bottom corner.
        QCOMPARE(QColor(shot.pixel(60, 12)), QColor(Qt::white));
        QCOMPARE(QColor(shot.pixel(6, shot.height() - 4)), QColor(Qt::white));

        const QList<QLabel*> labels = frame->findChildren<QLabel*>();
        QVERIFY(!labels.isEmpty());
        for (const QLabel* label : labels) {
            // The strongest ink of the label's text.
            const QImage text = shot.copy(label->geometry());
            QColor ink(Qt::white);
            for (int y = 0; y < text.height(); ++y) {
                for (int x = 0; x < text.width(); ++x) {
                    const QColor c = text.pixelColor(x, y);
                    if (c.lightness() < ink.lightness())
                        ink = c;
                }
            }
            QVERIFY2(ink.lightness() < 140, qPrintable(label->text() + " drawn in " + ink.name()));
            if (label->text() == QLatin1String("Add Photo")) {
                bool magenta = false;
                for (int y = 0; y < text.height() && !magenta; ++y) {
                    for (int x = 0; x < text.width() && !magenta; ++x)
                        magenta = text.pixel(x, y) == 0xFFB8205B;
                }
                QVERIFY2(magenta, "the title is not magenta");
            }
        }
    }

    // While the list is empty the side menu pulls out from the right edge: it follows the pointer,
    // opens past half way or with a flick and springs back otherwise; Escape closes it and leaves
    // the page. Once the conversation has a message the edge no longer pulls.
    void theSideMenuPullsOutWhileTheListIsEmpty()
    {
        ChatHomeRig rig(QString(), QString(), ChatHomeRig::With::screen);
        RootNavigator root;
        ChatHomeScreen* screen = rig.screen.release();
        root.navigator.resize(420, 760);
        root.navigator.show();
        root.navigator.push(screen);
        rig.f.clock.advance(1000);
        QVERIFY(rig.messages().isEmpty());
        DrawerScaffold* scaffold = screen->scaffold();
        QVERIFY(scaffold->isDragEnabled());
        QWidget* edge = WidgetTest::find(scaffold, "drawerEdge");
        QVERIFY(edge && edge->isVisible());
        QCOMPARE(edge->geometry().right(), scaffold->width() - 1);

        pullEdge(edge, rig.f.clock, -60, 6, 100);
        QVERIFY(!screen->isEndDrawerOpen());
        QVERIFY(!scaffold->endDrawer());

        pullEdge(edge, rig.f.clock, -250, 5, 40);
        QPointer<QWidget> menu = scaffold->endDrawer();
        QVERIFY(qobject_cast<SideNavigationScreen*>(menu.data()));
        QVERIFY(screen->isEndDrawerOpen());
        QCOMPARE(menu->geometry().right(), scaffold->width() - 1);

        QTest::keyClick(menu, Qt::Key_Escape);
        rig.f.clock.advance(DrawerScaffold::kSlideDurationMs + 50);
        QVERIFY(!screen->isEndDrawerOpen());
        QCOMPARE(root.navigator.currentScreen(), screen);

        rig.type(QStringLiteral("Hello"));
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        QVERIFY(!scaffold->isDragEnabled());
        QVERIFY(edge->isHidden());
    }

    // On this large screen the input keeps the focus: lost to nothing or to the page itself (a
    // click on the list gives it up), it comes back after the frame and the newest message comes
    // into view 450 ms after, also while the user reads further up or the side menu is open;
    // taken by a field elsewhere, it stays there.
    void theInputKeepsItsFocus()
    {
        ScreenRig s;
        QApplication::setActiveWindow(&s.root.navigator);
        s.rig.state->toggleTextInputMode();
        s.rig.f.clock.advance(400);
        auto* field = s.screen->bottomBar()->findChild<QPlainTextEdit*>();
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(s.rig.state->focusNode()->hasFocus());
        s.rig.f.clock.advance(2000);
        QSignalSpy scrolls(s.rig.state.get(), &ChatHomeState::scrollRequested);

        field->clearFocus();
        QVERIFY(!s.rig.state->focusNode()->hasFocus());
        s.rig.f.clock.advance(20);
        QVERIFY(field->hasFocus());
        scrolls.clear();
        s.rig.f.clock.advance(ChatHomeState::kFocusScrollDelayMs - 30);
        QCOMPARE(scrolls.size(), 0);
        s.rig.f.clock.advance(20);
        QCOMPARE(scrolls.size(), 1);

        const QPointF empty(s.list()->viewport()->width() / 2.0, 4);
        QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, empty.toPoint());
        s.rig.f.clock.advance(20);
        QVERIFY(field->hasFocus());

        ScrollController* scroll = s.rig.state->scrollController();
        scroll->setMaxScrollExtent(2000);
        scroll->jumpTo(2000);
        scroll->jumpTo(1000);
        QVERIFY(s.rig.state->userScrolledUp());
        s.screen->scaffold()->openEndDrawer();
        s.rig.f.clock.advance(DrawerScaffold::kSlideDurationMs + 50);
        QVERIFY(s.screen->isEndDrawerOpen());
        field->clearFocus();
        s.rig.f.clock.advance(20);
        QVERIFY(field->hasFocus());
        scrolls.clear();
        s.rig.f.clock.advance(ChatHomeState::kFocusScrollDelayMs - 30);
        const qsizetype beforeDelay = scrolls.size();
        s.rig.f.clock.advance(20);
        QCOMPARE(scrolls.size(), beforeDelay + 1);
        s.screen->closeEndDrawer();
        s.rig.f.clock.advance(DrawerScaffold::kSlideDurationMs + 50);

        auto* elsewhere = new QLineEdit(&s.root.navigator);
        elsewhere->show();
        elsewhere->setFocus();
        QVERIFY(elsewhere->hasFocus());
        s.rig.f.clock.advance(100);
        QVERIFY(elsewhere->hasFocus());
        QVERIFY(!field->hasFocus());
        delete elsewhere;
    }

    // Escape closes the report form like any route on top, without a report: the page is active
    // again and its replies are heard at the usual volume.
    void escapeClosesTheReportForm()
    {
        ScreenRig s;
        const int index = s.indexOf(ChatStreamArea::replyTo(QStringLiteral("I slept badly again.")));
        QVERIFY(index >= 0);
        s.screen->handleMessageLongPress(index);
        auto* sheet = s.top<ChatMessageActionsSheet>();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->entry(QStringLiteral("Report response")), Qt::LeftButton);
        QVERIFY(s.rig.waitFor([&] { return s.top<ReportPopUp>() != nullptr; }));
        QVERIFY(!s.rig.state->isPageActive());
        QCOMPARE(s.rig.state->ttsService()->player().volume(), 0.0);

        QTest::keyClick(s.top<ReportPopUp>(), Qt::Key_Escape);
        QVERIFY(s.rig.waitFor([&] { return s.root.navigator.depth() == 2; }));
        QCOMPARE(s.root.navigator.currentScreen(), s.screen);
        QVERIFY(s.rig.state->isPageActive());
        QVERIFY(!s.rig.state->isReportOpen());
        QCOMPARE(s.rig.state->ttsService()->player().volume(), 1.0);
        QVERIFY(!s.rig.messages().at(index).reported);
    }

    // The report form's barrier blurs the chat behind it under its 20 % grey.
    void theReportFormBlursTheChatBehindIt()
    {
        ScreenRig s;
        const int index = s.indexOf(ChatStreamArea::replyTo(QStringLiteral("I slept badly again.")));
        QVERIFY(index >= 0);
        const QImage before = s.root.navigator.grab().toImage();
        s.screen->handleMessageLongPress(index);
        auto* sheet = s.top<ChatMessageActionsSheet>();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->entry(QStringLiteral("Report response")), Qt::LeftButton);
        QVERIFY(s.rig.waitFor([&] { return s.top<ReportPopUp>() != nullptr; }));
        // The band above the form: how sharply neighbouring pixels differ, before and behind it.
        const int band = s.top<ReportPopUp>()->mapTo(&s.root.navigator, QPoint(0, 0)).y();
        QVERIFY(band > 20);
        const auto sharpness = [band](const QImage& image) {
            return WidgetTest::edgeSharpness(image, QRect(0, 0, image.width(), band));
        };
        const qint64 sharp = sharpness(before);
        QVERIFY(sharp > 0);
        // A dimmed copy keeps 80 % of the edges; a blurred one keeps far fewer.
        QVERIFY(s.rig.waitFor([&] { return sharpness(s.root.navigator.grab().toImage()) * 2 < sharp; }, 3000));
        QTest::keyClick(s.top<ReportPopUp>(), Qt::Key_Escape);
        QVERIFY(s.rig.waitFor([&] { return s.root.navigator.depth() == 2; }));
    }

    // Escape is this desktop's back: it leaves the chat page's route.
    void escapeGoesBack()
    {
        ScreenRig s;
        QCOMPARE(s.root.navigator.currentScreen(), s.screen);
        QTest::keyClick(s.screen, Qt::Key_Escape);
        QTRY_COMPARE(s.root.top(), QStringLiteral("home"));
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

    // The mouse moves the pace slider: a click on the track goes to the nearest stop, a drag
    // follows the pointer stop by stop; the level reached is shown, sent and stored. Points are
    // shares of the track from its first stop (0) to its last (1), the first the press, the last
    // the release.
    void thePaceSliderFollowsTheMouse_data()
    {
        QTest::addColumn<QList<double>>("points");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("name");
        QTest::newRow("click on the first stop") << QList<double> { 0.0 } << 0 << "Very Brief";
        QTest::newRow("click nearer the second stop") << QList<double> { 0.4 } << 1 << "Brief";
        QTest::newRow("click on the last stop") << QList<double> { 1.0 } << 3 << "Detailed";
        QTest::newRow("click past the track's end") << QList<double> { 1.03 } << 3 << "Detailed";
        QTest::newRow("drag the thumb to the start") << QList<double> { 2.0 / 3, 0.5, 0.2, 0.0 } << 0 << "Very Brief";
        QTest::newRow("drag out and back, let go between stops")
            << QList<double> { 2.0 / 3, 1.0, 0.45, 0.3 } << 1 << "Brief";
    }
    void thePaceSliderFollowsTheMouse()
    {
        QFETCH(QList<double>, points);
        QFETCH(int, level);
        QFETCH(QString, name);
        ChatHomeRig rig;
        ResponsePaceSettingsScreen screen;
        screen.resize(420, 760);
        screen.show();
        QVERIFY(rig.waitFor([&] { return !screen.isSavingShown() && screen.levelName() == "Balanced"; }));
        ResponsePaceSlider* slider = screen.slider();
        const QPointF first = slider->stopCentre(0);
        const QPointF last = slider->stopCentre(3);
        const auto at = [&](double share) {
            return QPoint(qRound(first.x() + share * (last.x() - first.x())), qRound(first.y()));
        };
        QTest::mousePress(slider, Qt::LeftButton, {}, at(points.first()));
        for (qsizetype i = 1; i < points.size(); ++i)
            QTest::mouseMove(slider, at(points[i]));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, at(points.last()));
        QCOMPARE(screen.levelName(), name);
        QCOMPARE(slider->value(), level);
        QVERIFY(rig.waitFor([&] { return !screen.state().isSaving(); }));
        const QList<RecordedRequest> saves = rig.backend.server().requestsTo("/user/preferences", "PUT");
        QVERIFY(!saves.isEmpty());
        QCOMPARE(saves.last().json().value("response_pace_level", -1), level);
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("response_pace_level")), std::optional<qint64>(level));
        if (points.size() == 1)
            QCOMPARE(saves.size(), 1);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestChatHomeScreen)
#include "tst_chat_home_screen.moc"
