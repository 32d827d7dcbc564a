/*
 * Exercises the speech manager and the rendering service of a chat screen together with the
 * app-wide ProgressiveTextRevealManager, under a clock the tests move by hand. Screen plays the
 * page: it supplies messages and flags through callbacks and counts the refreshes and scrolls that
 * come back. A typical test sets display options, builds the reply at index 1, advances the clock
 * and then reads the counters and the shared reveal. The options come first because the rendering
 * starts with progressive reveal off. Since the reveal is one instance for the process, what one
 * screen leaves in it is visible to the next until it is disposed.
 */
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/frame/frame_phase.h"
#include "app/core/frame/frame_update_scheduler.h"
#include "app/features/chat/chat_rendering_integration_service.h"
#include "app/features/chat/chat_text_highlighting_manager.h"
#include "app/features/chat/chat_tts_manager.h"
#include "app/features/chat/progressive_text_reveal_manager.h"
#include "app/features/chat/sentence_reveal_controller.h"
#include "tests/chat/reveal_test_text.h"
#include "tests/support/tracked_events.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

constexpr qint64 kFrame = FrameUpdateScheduler::kFrameIntervalMs;

ChatDisplayMessagesResponse userMessage(const QString& text)
{
    ChatDisplayMessagesResponse message;
    message.messageText = text;
    return message;
}

ChatDisplayMessagesResponse companionReply(const QString& text, std::optional<bool> hasAnimated = true)
{
    ChatDisplayMessagesResponse message;
    message.responseText = text;
    message.hasAnimated = hasAnimated;
    message.status = QStringLiteral("success");
    return message;
}

// These timings only serve to give the speech a first word. The tests look at whether a highlight
// or a refresh follows, so the text need not match the reply on the screen.
QList<CharAlignment> someTimings()
{
    return timingsFor(QStringLiteral("Hello there."), 40);
}

// The chat screen as the managers see it: its messages, flags and callbacks.
struct Screen {
    // Stands before clock because members are initialised in declaration order and the first
    // constructor binds clock to *ownClock. It stays empty on a second screen, which therefore
    // must not outlive the screen that owns the clock.
    std::unique_ptr<VirtualClock> ownClock;
    VirtualClock& clock;
    QList<ChatDisplayMessagesResponse> messages { userMessage("Hi"), companionReply(reply(3)) };
    // The managers read messages and these flags through callbacks, so a change made after
    // construction still counts, as in progressiveSetUp.
    bool speakReplies = true;
    bool mounted = true;
    int ttsRefreshes = 0;
    int renderRefreshes = 0;
    QList<QList<int>> scrolls;
    std::unique_ptr<ChatTTSManager> tts;
    std::unique_ptr<ChatRenderingIntegrationService> rendering;
    SentenceRevealController reveal { [] {} };

    Screen()
        : ownClock(std::make_unique<VirtualClock>())
        , clock(*ownClock)
    {
        // The reveal is shared by the whole process, so a first screen empties it of whatever an
        // earlier test left, before its own managers register listeners. Doing this after setUp
        // would drop those listeners as well.
        ProgressiveTextRevealManager::instance().dispose();
        setUp();
    }
    // A second screen at the same time: on the first one's clock, and keeping what the first one
    // put in the app-wide reveal.
    explicit Screen(VirtualClock& shared)
        : clock(shared)
    {
        setUp();
    }
    void setUp()
    {
        tts = std::make_unique<ChatTTSManager>(
            mixpanelAnalytics(), [this] { return messages; }, [this] { return speakReplies; },
            [this] { return mounted; }, [this] { ++ttsRefreshes; }, nullptr);
        rendering = std::make_unique<ChatRenderingIntegrationService>(
            [this](int i, int n, int o) {
                scrolls.append({ i, n, o });
            },
            [this] { ++renderRefreshes; }, tts.get());
        rendering->initialize();
    }
    ~Screen()
    {
        // Both managers go while messages, counters and reveal still exist, so a callback made
        // during teardown finds live members. Left to the implicit order, reveal would be
        // destroyed before them.
        rendering.reset();
        tts.reset();
    }
    // Building is not a pure read: with progressive reveal on it can store the reply's sentences
    // in the shared reveal and schedule the fallback that uncovers the rest.
    MessageRevealContent build(int index, bool streaming = false)
    {
        return rendering->buildMessageContent(messages.at(index), index, streaming, reveal, true);
    }
};

} // namespace

// Qt Test calls the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, and QFETCH reads a column by its name, so column names and types have to match on
// both sides.
class TestChatRevealManagers : public QObject {
    Q_OBJECT

private slots:
    void chunkBoundaryRefreshesOnlyAMountedScreen_data()
    {
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("mounted") << true << 1;
        QTest::newRow("unmounted") << false << 0;
    }

    void chunkBoundaryRefreshesOnlyAMountedScreen()
    {
        QFETCH(bool, mounted);
        QFETCH(int, refreshes);
        Screen screen;
        screen.mounted = mounted;
        screen.tts->handleChunkBoundary(someTimings(), 0, {}, std::nullopt);
        // The highlight starts on an unmounted screen too; only the refresh callback is held back.
        QVERIFY(screen.tts->highlightingManager().state().isHighlightingActive());
        screen.clock.advance(kFrame);
        QCOMPARE(screen.ttsRefreshes, refreshes);
    }

    // Three causes fall into one frame: storing the sentences, revealing them all and the first
    // highlighted word. They end in one refresh from each manager, and ten further frames add no
    // render refresh, so a refresh does not schedule another.
    void refreshesComeAtMostOncePerFrame()
    {
        Screen screen;
        auto& reveal = ProgressiveTextRevealManager::instance();
        reveal.initializeSentences(1, elevenWordSentences(3));
        reveal.revealAllSentences(1);
        screen.tts->handleChunkBoundary(someTimings(), 0, {}, std::nullopt);
        QCOMPARE(screen.renderRefreshes, 0);
        screen.clock.advance(kFrame);
        QCOMPARE(screen.renderRefreshes, 1);
        QCOMPARE(screen.ttsRefreshes, 1);
        screen.clock.advance(10 * kFrame);
        QCOMPARE(screen.renderRefreshes, 1);
    }

    void aFailingRefreshIsSwallowed()
    {
        // The clock is not passed to the manager; it takes effect by existing, so it is created
        // before the manager and destroyed after it.
        VirtualClock clock;
        ChatTTSManager tts(
            mixpanelAnalytics(), [] { return QList<ChatDisplayMessagesResponse>(); }, [] { return true; },
            [] { return true; }, [] { throw std::runtime_error("gone"); }, nullptr);
        tts.handleChunkBoundary(someTimings(), 0, {}, std::nullopt);
        clock.advance(kFrame);
        QVERIFY(tts.highlightingManager().state().isHighlightingActive());
    }

    // An empty optional means leave the setting as it is. Both settings start on, so giving true
    // refreshes nothing. Switching progressive reveal off also drops the stored sentences, while
    // switching highlighting off keeps them.
    void narrationOptions_data()
    {
        QTest::addColumn<std::optional<bool>>("progressive");
        QTest::addColumn<std::optional<bool>>("highlighting");
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<bool>("revealCleared");

        QTest::newRow("unchanged") << std::optional<bool>(true) << std::optional<bool>(true) << false << false;
        QTest::newRow("none given") << std::optional<bool>() << std::optional<bool>() << false << false;
        QTest::newRow("highlighting off") << std::optional<bool>() << std::optional<bool>(false) << true << false;
        QTest::newRow("progressive reveal off") << std::optional<bool>(false) << std::optional<bool>() << true << true;
    }

    void narrationOptions()
    {
        QFETCH(std::optional<bool>, progressive);
        QFETCH(std::optional<bool>, highlighting);
        QFETCH(bool, refreshed);
        QFETCH(bool, revealCleared);

        Screen screen;
        ProgressiveTextRevealManager::instance().initializeSentences(1, elevenWordSentences(2));
        // Lets refreshes queued by the set-up run out, so the counter restarted at 0 sees only
        // those caused by the options.
        screen.clock.advance(kFrame);
        screen.ttsRefreshes = 0;
        screen.tts->configureNarrationOptions(progressive, highlighting);
        screen.clock.advance(kFrame);
        QCOMPARE(screen.ttsRefreshes > 0, refreshed);
        QCOMPARE(ProgressiveTextRevealManager::instance().getSentences(1) == nullptr, revealCleared);
        QCOMPARE(screen.tts->highlightingManager().isHighlightingEnabled(), highlighting.value_or(true));
        QCOMPARE(screen.tts->highlightingManager().isProgressiveRevealEnabled(), progressive.value_or(true));
    }

    void ttsManagerDisposalIsTracked()
    {
        TrackedEvents events;
        {
            // The inner block destroys the screen before the events are read. One event in total
            // thus means that destroying a manager already disposed reports nothing more.
            Screen screen;
            screen.tts->dispose();
            screen.tts->handleChunkBoundary(someTimings(), 0, {}, std::nullopt);
            screen.clock.advance(kFrame);
            QCOMPARE(screen.ttsRefreshes, 0);
        }
        const auto disposed = events.take(QStringLiteral("voice_tts_disposed"));
        QCOMPARE(disposed.size(), 1);
        QCOMPARE(disposed.constFirst().properties.value("final_queue_size").toInt(), 0);
        QCOMPARE(disposed.constFirst().properties.value("was_processing").toBool(), false);
    }

    void displayOptions_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("highlighting");
        QTest::addColumn<bool>("refreshed");

        // Here false is passed for both options while the speech manager has both on, and it keeps
        // them on: a value equal to the rendering's own setting is not handed over.
        QTest::newRow("unset preferences change nothing") << false << false << false;
        QTest::newRow("progressive reveal on") << true << false << true;
        QTest::newRow("highlighting on") << false << true << true;
    }

    void displayOptions()
    {
        QFETCH(bool, progressive);
        QFETCH(bool, highlighting);
        QFETCH(bool, refreshed);
        Screen screen;
        screen.rendering->updateDisplayOptions(progressive, highlighting);
        screen.clock.advance(kFrame);
        QCOMPARE(screen.renderRefreshes > 0, refreshed);
        // The speech manager starts with both on, so switching them on leaves it as it was.
        QVERIFY(screen.tts->isProgressiveRevealEnabled());
        QVERIFY(screen.tts->isTextHighlightingEnabled());
        QCOMPARE(screen.rendering->isProgressiveRevealEnabled(), progressive);
        QCOMPARE(screen.rendering->isTextHighlightingEnabled(), highlighting);
    }

    // Follows the reveal of a three-sentence reply in time. Building shows sentence one and
    // schedules a fallback. When its delay is over the fallback is gone and the shared reveal's
    // own timer runs, which uncovers sentence two after one interval and sentence three after
    // another.
    void spokenLastReplyRevealsProgressively()
    {
        Screen screen;
        screen.rendering->updateDisplayOptions(true, false);
        const MessageRevealContent content = screen.build(1);
        QVERIFY(content.progressiveRevealEnabled);
        auto& reveal = ProgressiveTextRevealManager::instance();
        QCOMPARE(reveal.getVisibleSentenceCount(1), 1);
        QVERIFY(screen.rendering->hasFallbackAutoReveal(1));

        screen.clock.advance(ChatRenderingIntegrationService::kFallbackAutoRevealDelayMs);
        QVERIFY(!screen.rendering->hasFallbackAutoReveal(1));
        QVERIFY(reveal.isAutoRevealRunning(1));
        screen.clock.advance(ProgressiveTextRevealManager::kAutoRevealIntervalMs);
        QCOMPARE(reveal.getVisibleSentenceCount(1), 2);
        screen.clock.advance(ProgressiveTextRevealManager::kAutoRevealIntervalMs);
        QCOMPARE(reveal.getVisibleSentenceCount(1), 3);
        QCOMPARE(screen.scrolls, (QList<QList<int>> { { 1, 1, 0 }, { 1, 2, 1 }, { 1, 3, 2 } }));
    }

    // For the last reply the rule in the rows is: enabled, and either replies are spoken or
    // hasAnimated is exactly false. Without speech, true and unset both give no set-up; with the
    // option off, even false together with speech gives none.
    void progressiveSetUp_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("speakReplies");
        QTest::addColumn<std::optional<bool>>("hasAnimated");
        QTest::addColumn<bool>("setUp");

        QTest::newRow("option off: never") << false << true << std::optional<bool>(false) << false;
        QTest::newRow("last reply, spoken") << true << true << std::optional<bool>(true) << true;
        QTest::newRow("last reply, silent, animated") << true << false << std::optional<bool>(true) << false;
        QTest::newRow("not animated yet") << true << false << std::optional<bool>(false) << true;
        QTest::newRow("animation unknown") << true << false << std::optional<bool>() << false;
    }

    void progressiveSetUp()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, speakReplies);
        QFETCH(std::optional<bool>, hasAnimated);
        QFETCH(bool, setUp);
        Screen screen;
        screen.speakReplies = speakReplies;
        screen.messages[1].hasAnimated = hasAnimated;
        screen.rendering->updateDisplayOptions(enabled, false);
        screen.build(1);
        QCOMPARE(ProgressiveTextRevealManager::instance().getSentences(1) != nullptr, setUp);
        QCOMPARE(screen.rendering->hasFallbackAutoReveal(1), setUp);
    }

    void setUpDuringABuildWaitsForTheFrame()
    {
        Screen screen;
        screen.rendering->updateDisplayOptions(true, false);
        {
            // While a frame is being built the rendering puts off storing the sentences
            // altogether, so the reveal still has none at this point. Leaving the scope runs the
            // set-up, with no clock advance needed.
            FramePhase::BuildScope frame;
            screen.build(1);
            QVERIFY(ProgressiveTextRevealManager::instance().getSentences(1) == nullptr);
        }
        QCOMPARE(ProgressiveTextRevealManager::instance().getVisibleSentenceCount(1), 1);
    }

    void aGrowingReplyIsSplitAgainAfterTenCharacters_data()
    {
        QTest::addColumn<int>("growth");
        QTest::addColumn<int>("sentences");
        QTest::newRow("9 more characters") << 9 << 1;
        QTest::newRow("10 more characters") << 10 << 2;
    }

    void aGrowingReplyIsSplitAgainAfterTenCharacters()
    {
        QFETCH(int, growth);
        QFETCH(int, sentences);
        Screen screen;
        // Nine words: the second sentence stands apart from the first once its full stop is in.
        const QString grown
            = elevenWordSentences(1).constFirst() + QStringLiteral(" Here are nine more words that end right now.");
        // Cutting 10 characters removes "right now.", cutting 9 leaves "that end r". In both cases
        // the full stop is missing and the first build stores one sentence. The second build then
        // sees 10 more characters and splits again into two, or sees 9 and keeps the old split.
        screen.messages[1] = companionReply(grown.left(grown.size() - growth));
        screen.rendering->updateDisplayOptions(true, false);
        screen.build(1, true);
        QCOMPARE(ProgressiveTextRevealManager::instance().getSentences(1)->size(), 1);

        screen.messages[1] = companionReply(grown);
        screen.build(1, true);
        QCOMPARE(ProgressiveTextRevealManager::instance().getSentences(1)->size(), sentences);
    }

    void contentCarriesTheSentenceRevealAndTheHighlight()
    {
        Screen screen;
        // No display options are set, so progressive reveal stays off and the sentences and count
        // in the content come from the sentence controller, not from the shared reveal. One of the
        // three sentences shows at the start.
        screen.reveal.startReveal(1, reply(3), false);
        screen.tts->handleChunkBoundary(someTimings(), 0, {}, std::nullopt);
        const MessageRevealContent content = screen.build(1, true);
        QCOMPARE(content.sentences, elevenWordSentences(3));
        QCOMPARE(content.visibleCount, 1);
        QVERIFY(content.isRevealActive);
        QVERIFY(content.streamingShown);
        QVERIFY(content.showCursor);
        QCOMPARE(content.highlightingState.currentWordIndex(), 0);
        QVERIFY(!screen.build(0, true).streamingShown);
        screen.reveal.dispose();
    }

    void progressiveRevealOffCancelsFallbacksAndEmptiesTheReveal()
    {
        Screen screen;
        screen.rendering->updateDisplayOptions(true, false);
        screen.build(1);
        QCOMPARE(screen.rendering->fallbackAutoRevealCount(), 1);
        screen.rendering->updateDisplayOptions(false, false);
        QCOMPARE(screen.rendering->fallbackAutoRevealCount(), 0);
        QVERIFY(ProgressiveTextRevealManager::instance().getSentences(1) == nullptr);
        screen.clock.advance(10'000);
        QVERIFY(!ProgressiveTextRevealManager::instance().isAutoRevealRunning(1));
    }

    void disposalLeavesNoTimerOrListener()
    {
        Screen screen;
        screen.rendering->updateDisplayOptions(true, false);
        screen.build(1);
        // Runs the fallback, so that disposal has a running auto-reveal timer to stop and not just
        // a scheduled fallback.
        screen.clock.advance(ChatRenderingIntegrationService::kFallbackAutoRevealDelayMs);
        // In the chat screen's order: the speech manager, then the rendering.
        screen.tts->dispose();
        screen.rendering->dispose();
        auto& reveal = ProgressiveTextRevealManager::instance();
        QCOMPARE(reveal.listenerCount(), 0);
        QCOMPARE(reveal.visibilityListenerCount(), 0);
        QVERIFY(!reveal.isAutoRevealRunning(1));
        screen.tts->handleChunkBoundary(someTimings(), 0, {}, std::nullopt);
        screen.clock.advance(10'000);
        QCOMPARE(screen.renderRefreshes, 1); // the one before disposal
        QCOMPARE(screen.scrolls.size(), 1);
    }

    // The fallback reveal leaves alone the reply being read along (its highlighted word known);
    // any other reply, or one whose speech has no word yet, reveals on.
    void theFallbackLeavesTheReplyReadAlong_data()
    {
        QTest::addColumn<int>("highlightedReply");
        QTest::addColumn<bool>("withWord");
        QTest::addColumn<bool>("autoReveal");
        QTest::newRow("read along") << 1 << true << false;
        QTest::newRow("speech without a word yet") << 1 << false << true;
        QTest::newRow("another reply read along") << 0 << true << true;
    }
    void theFallbackLeavesTheReplyReadAlong()
    {
        QFETCH(int, highlightedReply);
        QFETCH(bool, withWord);
        QFETCH(bool, autoReveal);
        Screen screen;
        screen.rendering->updateDisplayOptions(true, true);
        screen.build(1);
        ChatTextHighlightingManager& highlighting = screen.tts->highlightingManager();
        highlighting.setActiveMessage(highlightedReply);
        if (withWord)
            screen.tts->handleChunkBoundary(someTimings(), 0, {}, std::nullopt);
        QCOMPARE(highlighting.state().currentWordIndex() >= 0, withWord);
        screen.clock.advance(ChatRenderingIntegrationService::kFallbackAutoRevealDelayMs);
        QCOMPARE(ProgressiveTextRevealManager::instance().isAutoRevealRunning(1), autoReveal);
    }

    // Two chat screens live at once while one replaces the other (choosing a past session builds
    // the new page before the old one goes). Whichever goes first takes only its own listeners,
    // replies and timers; the one that stays keeps revealing and refreshing; once both are gone
    // nothing is left.
    void twoScreensGoInEitherOrder_data()
    {
        QTest::addColumn<bool>("olderGoesFirst");
        QTest::newRow("the older page goes first") << true;
        QTest::newRow("the newer page goes first") << false;
    }
    void twoScreensGoInEitherOrder()
    {
        QFETCH(bool, olderGoesFirst);
        Screen older;
        older.rendering->updateDisplayOptions(true, false);
        older.build(1);
        // The newer page's reply at another index, its own fallback under way.
        auto newer = std::make_unique<Screen>(older.clock);
        newer->messages
            = { userMessage("Hi"), companionReply(reply(1)), userMessage("More"), companionReply(reply(3)) };
        newer->rendering->updateDisplayOptions(true, false);
        // Index 3 and not 1: the reveal keeps its sentences by message index, so two pages
        // building the same index would share one entry and could not be told apart below.
        newer->build(3);
        auto& reveal = ProgressiveTextRevealManager::instance();
        older.clock.advance(ChatRenderingIntegrationService::kFallbackAutoRevealDelayMs);
        QVERIFY(reveal.isAutoRevealRunning(1) && reveal.isAutoRevealRunning(3));

        Screen* staying = olderGoesFirst ? newer.get() : &older;
        const int kept = olderGoesFirst ? 3 : 1;
        const int gone = olderGoesFirst ? 1 : 3;
        if (olderGoesFirst) {
            // The older screen is disposed but not destroyed, since its clock still drives the
            // newer one.
            older.tts->dispose();
            older.rendering->dispose();
        } else {
            newer.reset();
        }
        QVERIFY(reveal.getSentences(gone) == nullptr);
        QVERIFY(!reveal.isAutoRevealRunning(gone));
        QVERIFY(reveal.isAutoRevealRunning(kept));
        QCOMPARE(reveal.listenerCount(), 2); // the staying page's rendering and highlighting
        QCOMPARE(reveal.visibilityListenerCount(), 1);
        // Refreshes and scrolls have already been counted by now, so the checks below compare with
        // this number and start from an empty scroll list.
        const int refreshes = staying->renderRefreshes;
        staying->scrolls.clear();
        older.clock.advance(ProgressiveTextRevealManager::kAutoRevealIntervalMs);
        QCOMPARE(reveal.getVisibleSentenceCount(kept), 2);
        // The tick uncovers the sentence at once, while the refresh it causes waits for the next
        // frame.
        older.clock.advance(kFrame);
        QVERIFY(staying->renderRefreshes > refreshes);
        QCOMPARE(staying->scrolls, (QList<QList<int>> { { kept, 2, 1 } }));

        staying->tts->dispose();
        staying->rendering->dispose();
        QCOMPARE(reveal.listenerCount(), 0);
        QCOMPARE(reveal.visibilityListenerCount(), 0);
        QVERIFY(reveal.getSentences(kept) == nullptr);
        QVERIFY(!reveal.isAutoRevealRunning(kept));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestChatRevealManagers)
#include "tst_chat_reveal_managers.moc"
