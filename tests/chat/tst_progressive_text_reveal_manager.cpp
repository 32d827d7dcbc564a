/*
 * Tests the app-wide store of reply sentences that uncovers a message step by step, by a timer or
 * all at once. Two kinds of listeners are told: change listeners when the stored sentences or the
 * count change, and visibility listeners, with index, new and old count, when more of a message
 * shows. Recorder notes both, and is created after the set-up where only later calls should count.
 * A VirtualClock steps the timer. The manager is one instance for the process, so it is disposed
 * before each test and after the last.
 */
#include "app/core/frame/frame_phase.h"
#include "app/features/chat/progressive_text_reveal_manager.h"
#include "tests/chat/reveal_test_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

#include <stdexcept>

namespace {

struct Visibility {
    int index, newCount, oldCount;
    bool operator==(const Visibility&) const = default;
};

// Records what the manager tells its listeners.
struct Recorder {
    ProgressiveTextRevealManager& manager = ProgressiveTextRevealManager::instance();
    int changes = 0;
    QList<Visibility> visibility;

    // The listeners capture this and are not removed when the recorder goes, so they last until
    // the manager is disposed, at the latest in init before the next test.
    Recorder()
    {
        manager.addListener([this] { ++changes; });
        manager.addVisibilityListener([this](int i, int n, int o) { visibility.append({ i, n, o }); });
    }
};

} // namespace

class TestProgressiveTextRevealManager : public QObject {
    Q_OBJECT

private slots:
    void init() { ProgressiveTextRevealManager::instance().dispose(); }
    void cleanupTestCase() { ProgressiveTextRevealManager::instance().dispose(); }

    void initializeSentences_data()
    {
        QTest::addColumn<int>("shownBefore"); // -1: never initialised
        QTest::addColumn<int>("sentenceCount");
        QTest::addColumn<int>("expectedVisible");
        QTest::addColumn<bool>("visibilityNotified");

        QTest::newRow("new message shows its first sentence") << -1 << 3 << 1 << true;
        QTest::newRow("an empty list shows nothing and tells no one") << -1 << 0 << 0 << false;
        // Falling from three to one hides text, and visibility listeners are told of more
        // sentences, not of fewer, so this row expects no call to them.
        QTest::newRow("a message that showed three goes back to one, quietly") << 3 << 3 << 1 << false;
    }

    void initializeSentences()
    {
        QFETCH(int, shownBefore);
        QFETCH(int, sentenceCount);
        QFETCH(int, expectedVisible);
        QFETCH(bool, visibilityNotified);

        auto& manager = ProgressiveTextRevealManager::instance();
        if (shownBefore >= 0) {
            manager.initializeSentences(4, elevenWordSentences(3));
            manager.revealAllSentences(4);
            QCOMPARE(manager.getVisibleSentenceCount(4), shownBefore);
        }
        Recorder recorder;
        manager.initializeSentences(4, elevenWordSentences(sentenceCount));
        QCOMPARE(manager.getVisibleSentenceCount(4), expectedVisible);
        QVERIFY(manager.hasUsedProgressiveReveal(4));
        QCOMPARE(manager.getSentences(4)->size(), sentenceCount);
        // Change listeners are called once in every row, the empty list included; the row name
        // that says no one is told refers to the visibility listeners.
        QCOMPARE(recorder.changes, 1);
        QCOMPARE(recorder.visibility.isEmpty(), !visibilityNotified);
        if (visibilityNotified)
            QCOMPARE(recorder.visibility.constFirst(), (Visibility { 4, 1, 0 }));
    }

    void revealAllSentences_data()
    {
        QTest::addColumn<QStringList>("sentences");
        QTest::addColumn<int>("shownBefore");
        QTest::addColumn<int>("expectedVisible");
        QTest::addColumn<bool>("notified");

        const QStringList cutOff = elevenWordSentences(2) << QStringLiteral("and then we walked along the river until");
        QTest::newRow("a finished reply shows whole") << elevenWordSentences(3) << 1 << 3 << true;
        QTest::newRow("a cut-off last sentence stays hidden") << cutOff << 1 << 2 << true;
        // Leaving out the unfinished sentence would give 0, but what is already shown is not taken
        // back, so the count stays 1.
        QTest::newRow("a single cut-off sentence stays shown")
            << QStringList { QStringLiteral("and then we walked along the river until") } << 1 << 1 << false;
        QTest::newRow("nothing above what is shown: no change, no one told") << cutOff << 2 << 2 << false;
    }

    void revealAllSentences()
    {
        QFETCH(QStringList, sentences);
        QFETCH(int, shownBefore);
        QFETCH(int, expectedVisible);
        QFETCH(bool, notified);

        VirtualClock clock;
        auto& manager = ProgressiveTextRevealManager::instance();
        manager.initializeSentences(0, sentences);
        manager.startAutoRevealTimer(0);
        // Lets the timer bring the count to shownBefore: one sentence shows from the start, so 1
        // needs no time and 2 needs one interval.
        clock.advance(ProgressiveTextRevealManager::kAutoRevealIntervalMs * (shownBefore - 1));
        QCOMPARE(manager.getVisibleSentenceCount(0), shownBefore);

        Recorder recorder;
        manager.revealAllSentences(0);
        QCOMPARE(manager.getVisibleSentenceCount(0), expectedVisible);
        QCOMPARE(recorder.changes, notified ? 1 : 0);
        QCOMPARE(recorder.visibility.size(), notified ? 1 : 0);
        // Ends a timer that may still be running while the clock it was started on exists.
        manager.clearAll();
    }

    void revealAllWithoutSentencesOnlyLogs()
    {
        LogCapture log;
        Recorder recorder;
        ProgressiveTextRevealManager::instance().revealAllSentences(9);
        QCOMPARE(recorder.changes, 0);
        QCOMPARE(
            log.linesStartingWith(QStringLiteral("⚠️ REVEAL ALL: msg=9 has no sentences to reveal")).size(), 1);
    }

    void autoRevealUncoversOneSentenceEvery1500ms()
    {
        VirtualClock clock;
        auto& manager = ProgressiveTextRevealManager::instance();
        manager.initializeSentences(2, elevenWordSentences(3));
        Recorder recorder;
        manager.startAutoRevealTimer(2);
        // One millisecond short of the interval nothing has moved; the next one uncovers sentence
        // two, so the ticks fall at 1500 and 3000.
        clock.advance(1499);
        QCOMPARE(manager.getVisibleSentenceCount(2), 1);
        clock.advance(1);
        QCOMPARE(manager.getVisibleSentenceCount(2), 2);
        clock.advance(1500);
        QCOMPARE(manager.getVisibleSentenceCount(2), 3);
        QCOMPARE(recorder.visibility, (QList<Visibility> { { 2, 2, 1 }, { 2, 3, 2 } }));
        QCOMPARE(recorder.changes, 2);
        // The timer does not stop on showing the last sentence. Its next tick, at 4500 ms, finds
        // nothing left to uncover and ends it, which leaves the clock without pending work.
        QVERIFY(manager.isAutoRevealRunning(2));
        clock.advance(1500);
        QVERIFY(!manager.isAutoRevealRunning(2));
        QCOMPARE(clock.pendingCount(), 0);
    }

    void updateSentencesIfExpanded()
    {
        auto& manager = ProgressiveTextRevealManager::instance();
        Recorder recorder;
        manager.updateSentencesIfExpanded(1, elevenWordSentences(2)); // nothing stored: initialises
        QCOMPARE(manager.getVisibleSentenceCount(1), 1);
        QCOMPARE(recorder.changes, 1);

        manager.updateSentencesIfExpanded(1, elevenWordSentences(2)); // not longer: nothing
        QCOMPARE(recorder.changes, 1);

        manager.updateSentencesIfExpanded(1, elevenWordSentences(4)); // longer: kept, count stays
        QCOMPARE(manager.getSentences(1)->size(), 4);
        QCOMPARE(manager.getVisibleSentenceCount(1), 1);
        QCOMPARE(recorder.changes, 2);
        // The one call is from the first initialisation. Growing from two stored sentences to four
        // leaves the count at 1, so visibility listeners hear nothing.
        QCOMPARE(recorder.visibility.size(), 1);

        manager.initializeSentences(5, {}); // an empty list grows from 0 to 1 when sentences come
        recorder.visibility.clear();
        manager.updateSentencesIfExpanded(5, elevenWordSentences(1));
        QCOMPARE(recorder.visibility, (QList<Visibility> { { 5, 1, 0 } }));
    }

    // Whatever a listener throws, a std::exception or any other value, the listeners after it run.
    void aThrowingListenerDoesNotStopTheOthers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("logged");
        QTest::newRow("std::exception") << 0 << "⚠️ VISIBILITY LISTENER error for msg=6: boom";
        QTest::newRow("int") << 1 << "⚠️ VISIBILITY LISTENER error for msg=6: unknown error";
        // An int and a class without std::exception as its base carry no message to print, so both
        // are logged as unknown error.
        QTest::newRow("other class") << 2 << "⚠️ VISIBILITY LISTENER error for msg=6: unknown error";
    }
    void aThrowingListenerDoesNotStopTheOthers()
    {
        QFETCH(int, kind);
        QFETCH(QString, logged);
        struct NotAnException { };
        const auto raise = [kind] {
            if (kind == 0)
                throw std::runtime_error("boom");
            if (kind == 1)
                throw 42;
            throw NotAnException {};
        };
        LogCapture log;
        auto& manager = ProgressiveTextRevealManager::instance();
        // The throwing listeners are added before the recorder's, so the recorder's counts of 1
        // show that the notification went on past them.
        manager.addVisibilityListener([raise](int, int, int) { raise(); });
        manager.addListener(raise);
        Recorder recorder;
        manager.initializeSentences(6, elevenWordSentences(2));
        QCOMPARE(recorder.visibility.size(), 1);
        QCOMPARE(recorder.changes, 1);
        QCOMPARE(log.linesStartingWith(logged).size(), 1);
    }

    void aListenerMayRemoveItselfOrAnother()
    {
        auto& manager = ProgressiveTextRevealManager::instance();
        int first = 0, second = 0, third = 0;
        ProgressiveTextRevealManager::ListenerId firstId = 0, thirdId = 0;
        // firstId is captured by reference because addListener returns the id only after the
        // listener has been handed over.
        firstId = manager.addListener([&] {
            ++first;
            manager.removeListener(firstId);
        });
        // Removes the third listener in the first round, before its turn. That one must not be
        // called even in this round, so a round has to check that a listener is still registered
        // before calling it.
        manager.addListener([&] {
            ++second;
            manager.removeListener(thirdId);
        });
        thirdId = manager.addListener([&] { ++third; });
        ProgressiveTextRevealManager::ListenerId visibilityId = 0;
        int visibilityCalls = 0;
        visibilityId = manager.addVisibilityListener([&](int, int, int) {
            ++visibilityCalls;
            manager.removeVisibilityListener(visibilityId);
        });

        manager.initializeSentences(0, elevenWordSentences(2));
        // Second of three rounds. It also empties message 0, so the initialisation after it goes
        // from 0 to 1 again and would call the visibility listener, had that not removed itself.
        manager.clearAll();
        manager.initializeSentences(0, elevenWordSentences(2));
        QCOMPARE(first, 1);
        QCOMPARE(second, 3);
        QCOMPARE(third, 0);
        QCOMPARE(visibilityCalls, 1);
        QCOMPARE(manager.listenerCount(), 1);
    }

    void listenersWaitForTheFrameBeingBuilt()
    {
        auto& manager = ProgressiveTextRevealManager::instance();
        Recorder recorder;
        {
            FramePhase::BuildScope frame;
            manager.initializeSentences(0, elevenWordSentences(2));
            QCOMPARE(recorder.changes, 0);
            // Visibility listeners are called at once, inside the frame; only the change listeners
            // wait, and they run as the scope ends.
            QCOMPARE(recorder.visibility.size(), 1);
        }
        QCOMPARE(recorder.changes, 1);
    }

    void clearAllAndDispose()
    {
        VirtualClock clock;
        auto& manager = ProgressiveTextRevealManager::instance();
        manager.initializeSentences(0, elevenWordSentences(3));
        manager.startAutoRevealTimer(0);
        Recorder recorder;
        // clearAll drops sentences and timers but keeps the listeners and tells them once;
        // dispose, further down, drops the listeners too.
        manager.clearAll();
        QCOMPARE(recorder.changes, 1);
        QVERIFY(manager.getSentences(0) == nullptr);
        QVERIFY(!manager.hasUsedProgressiveReveal(0));
        QCOMPARE(clock.pendingCount(), 0);

        manager.initializeSentences(0, elevenWordSentences(3));
        manager.startAutoRevealTimer(0);
        manager.dispose();
        QCOMPARE(manager.listenerCount(), 0);
        QCOMPARE(manager.visibilityListenerCount(), 0);
        QCOMPARE(clock.pendingCount(), 0);
        QCOMPARE(manager.getVisibleSentenceCount(0), 0);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestProgressiveTextRevealManager)
#include "tst_progressive_text_reveal_manager.moc"
