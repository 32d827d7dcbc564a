/*
 * Runs SentenceRevealController on a virtual clock and counts the sentences of a reply that are
 * visible over time. Three sources can reveal a sentence: a cadence timer, the playback position
 * measured against character timings, and a safety timer that shows the rest. Calls go in a fixed
 * order: startReveal splits the text and shows the first sentence, setAlignments turns timings
 * into sentence start times, and updatePlaybackPosition then compares the position with them.
 * State is kept per message index, and an update callback reports changes.
 */
#include "app/features/chat/sentence_reveal_controller.h"
#include "app/services/chat_text_rendering_service.h"
#include "tests/chat/reveal_test_text.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

#include <map>
#include <set>

using namespace std::chrono_literals;

namespace {

using Checkpoints = QList<QPair<int, int>>; // (ms after the start, visible sentences)

// The order of the members matters. The controller is not handed the clock, so the clock is built
// first and destroyed last, and the counter exists before the callback can raise it. The callback
// holds this, so a Fixture must stay where it was built.
struct Fixture {
    VirtualClock clock;
    int updates = 0;
    SentenceRevealController controller { [this] { ++updates; } };
};

} // namespace

class TestSentenceRevealController : public QObject {
    Q_OBJECT

private slots:
    void eachReplyOfTheTableSplitsIntoItsSentences()
    {
        // Other tests take elevenWordSentences as the split of reply. If the parser split it
        // differently, the start positions they calculate would belong to other sentences.
        QCOMPARE(ChatTextRenderingService::instance().parseSentences(reply(4)), elevenWordSentences(4));
    }

    void cadence_data()
    {
        QTest::addColumn<bool>("speakReplies");
        QTest::addColumn<int>("timingsAtMs"); // -1: no timings
        QTest::addColumn<int>("audioUntilMs"); // positions every 100 ms from the timings on; -1: none
        QTest::addColumn<Checkpoints>("checkpoints");

        // Sentences of the 4-sentence reply start 0, ~0.65, ~1.3 and ~1.95 s into its audio.
        QTest::newRow("not spoken: a sentence every 1.2 s")
            << false << -1 << -1
            << Checkpoints { { 0, 1 }, { 1199, 1 }, { 1200, 2 }, { 2400, 3 }, { 3600, 4 }, { 4800, 4 } };
        // Speech gets 3 s to deliver its timings. Then the usual step of 1.2 s applies, so
        // sentence two comes at 3000 + 1200 = 4200 ms.
        QTest::newRow("spoken, no timings: the cadence starts at 3 s")
            << true << -1 << -1
            << Checkpoints { { 0, 1 }, { 2999, 1 }, { 4199, 1 }, { 4200, 2 }, { 5400, 3 }, { 6600, 4 } };
        // Audio starts with the timings, so the position is the time less 1000. At 2000 ms it is
        // 1000, past sentence two at about 650 but short of three at about 1300.
        QTest::newRow("spoken, timings at 1 s: sentences follow the audio")
            << true << 1000 << 4000 << Checkpoints { { 1300, 1 }, { 2000, 2 }, { 2600, 3 }, { 3400, 4 } };
        // The last position is 1000 ms, within sentence two. The cadence would have added a
        // sentence at 4200 ms, but having timings rules it out even when the audio stops.
        QTest::newRow("spoken, timings at 1 s, audio stalls: no cadence, safety at 15 s")
            << true << 1000 << 2000 << Checkpoints { { 2000, 2 }, { 4200, 2 }, { 14999, 2 }, { 15000, 4 } };
        // The cadence shows sentence two at 4200 ms, before the timings come. At 5000 ms the audio
        // is at 0, which alone would mean one sentence, yet the count must not drop. Sentence
        // three, due by cadence at 5400 ms, no longer appears.
        QTest::newRow("spoken, timings at 5 s stop the cadence; the shown stay")
            << true << 5000 << 6000
            << Checkpoints { { 4200, 2 }, { 5400, 2 }, { 6600, 2 }, { 14999, 2 }, { 15000, 4 } };
        QTest::newRow("spoken, timings at 1 s, no audio: the safety reveal")
            << true << 1000 << -1 << Checkpoints { { 14999, 1 }, { 15000, 4 } };
    }

    void cadence()
    {
        QFETCH(bool, speakReplies);
        QFETCH(int, timingsAtMs);
        QFETCH(int, audioUntilMs);
        QFETCH(Checkpoints, checkpoints);

        Fixture f;
        const QString text = reply(4);
        f.controller.startReveal(0, text, speakReplies);
        // Showing the first sentence is itself one update.
        QCOMPARE(f.updates, 1);

        std::map<int, int> expected;
        // The set merges checkpoints and audio positions into one ascending list without repeats,
        // so the clock moves forward only.
        std::set<int> times;
        for (const auto& [at, visible] : checkpoints) {
            expected[at] = visible;
            times.insert(at);
        }
        if (timingsAtMs >= 0) {
            times.insert(timingsAtMs);
            for (int t = timingsAtMs; t <= audioUntilMs; t += 100)
                times.insert(t);
        }
        int now = 0;
        for (const int t : times) {
            // Timers due at exactly this time fire first, then timings and position go in, and the
            // count is read last. That is why 1199 ms expects one sentence and 1200 ms two.
            f.clock.advance(t - now);
            now = t;
            if (t == timingsAtMs)
                f.controller.setAlignments(timingsFor(text, 10), QString());
            // A checkpoint before the timings sends a negative position, such as 4200 - 5000 =
            // -800 ms, which must change nothing.
            if (timingsAtMs >= 0 && t <= audioUntilMs)
                f.controller.updatePlaybackPosition(std::chrono::milliseconds(t - timingsAtMs));
            if (expected.contains(t))
                QVERIFY2(f.controller.getVisibleSentenceCount(0) == expected.at(t),
                    qPrintable(
                        QStringLiteral("at %1 ms: %2 visible").arg(t).arg(f.controller.getVisibleSentenceCount(0))));
        }
    }

    void notSpokenRevealEndsItsTimersAfterTheLastSentence()
    {
        Fixture f;
        f.controller.startReveal(0, reply(4), false);
        // All four sentences are visible now, but the timers still run: it takes one more tick, at
        // 4800 ms, to find nothing left and stop them both. That tick shows nothing new, so it
        // must not call back.
        f.clock.advance(3600);
        QVERIFY(f.controller.isFallbackTimerActive());
        QVERIFY(f.controller.isSafetyTimerActive());
        const int updates = f.updates;
        f.clock.advance(1200);
        QVERIFY(!f.controller.isFallbackTimerActive());
        QVERIFY(!f.controller.isSafetyTimerActive());
        QCOMPARE(f.updates, updates);
        QCOMPARE(f.clock.pendingCount(), 0);
    }

    void oneSentenceShowsAtOnceAndIgnoresTimings()
    {
        Fixture f;
        const QString text = QStringLiteral("Just one short sentence here.");
        f.controller.startReveal(3, text, true);
        QCOMPARE(f.controller.getVisibleSentenceCount(3), 1);
        // The reveal counts as active although there is nothing left to reveal, and it takes no
        // timings for the same reason.
        QVERIFY(f.controller.isRevealActive(3));
        f.controller.setAlignments(timingsFor(text, 10), QString());
        QVERIFY(!f.controller.alignmentsReceived());
        QVERIFY(!f.controller.sentenceStartTimes().has_value());
    }

    void blankOrEmptyTextStartsNothing()
    {
        Fixture f;
        f.controller.startReveal(0, QStringLiteral("  \n "), false);
        QCOMPARE(f.updates, 0);
        QVERIFY(!f.controller.activeMessageIndex().has_value());
        QVERIFY(!f.controller.isRevealActive(0));
        // Nothing may stay scheduled either, or a timer would later fire for a message that was
        // never started.
        QCOMPARE(f.clock.pendingCount(), 0);
    }

    void playbackPosition_data()
    {
        QTest::addColumn<QList<qint64>>("positionsUs");
        QTest::addColumn<int>("expectedVisible");
        QTest::addColumn<int>("expectedUpdates");

        // Sentence two starts at 2500 ms, three and four at 4000 ms.
        QTest::newRow("2,499,999 µs is 2499 ms") << QList<qint64> { 2'499'999 } << 1 << 0;
        QTest::newRow("2,500,000 µs reaches sentence two") << QList<qint64> { 2'500'000 } << 2 << 1;
        // Sentences three and four share one start, so a single call takes the count from 1 to 4
        // with one update.
        QTest::newRow("a later position shows every sentence it passed") << QList<qint64> { 4'000'000 } << 4 << 1;
        // The first position shows everything; 100 ms and 2600 ms afterwards neither hide a
        // sentence nor call back.
        QTest::newRow("going back never hides") << QList<qint64> { 4'000'000, 100'000, 2'600'000 } << 4 << 1;
        QTest::newRow("the same position twice updates once") << QList<qint64> { 2'600'000, 2'600'000 } << 2 << 1;
    }

    void playbackPosition()
    {
        QFETCH(QList<qint64>, positionsUs);
        QFETCH(int, expectedVisible);
        QFETCH(int, expectedUpdates);

        Fixture f;
        const QString text = reply(4);
        f.controller.startReveal(0, text, true);
        // The timings below are set by character index, so the places where sentences begin have
        // to be known first.
        const QList<int> starts = SentenceRevealController::sentenceStartPositions(text, elevenWordSentences(4));
        QList<CharAlignment> timings = timingsFor(text, 0);
        for (int i = 0; i < timings.size(); ++i)
            timings[i].startTimeMs = i < starts.at(1) ? 0 : i < starts.at(2) ? 2500 : 4000;
        f.controller.setAlignments(timings, QString());
        QCOMPARE(*f.controller.sentenceStartTimes(), (QList<qint64> { 0, 2500, 4000, 4000 }));

        // Drops the update made by startReveal, so the count covers the positions alone. The clock
        // stands still here, which keeps the timers out of it.
        f.updates = 0;
        for (const qint64 us : positionsUs)
            f.controller.updatePlaybackPosition(std::chrono::microseconds(us));
        QCOMPARE(f.controller.getVisibleSentenceCount(0), expectedVisible);
        QCOMPARE(f.updates, expectedUpdates);
    }

    void positionWithoutTimingsDoesNothing()
    {
        Fixture f;
        f.controller.startReveal(0, reply(3), true);
        f.updates = 0;
        // Ten seconds would be past every sentence if there were timings to compare with.
        f.controller.updatePlaybackPosition(10s);
        QCOMPARE(f.controller.getVisibleSentenceCount(0), 1);
        QCOMPARE(f.updates, 0);
    }

    void sentenceStartPositions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("sentences");
        QTest::addColumn<QList<int>>("expected");

        QTest::newRow("found sentences, spaces skipped")
            << QStringLiteral("Abc def.  Ghi jkl. Mno.") << QStringList { "Abc def.", "Ghi jkl.", "Mno." }
            << QList<int> { 0, 10, 19 };
        // The curly apostrophe became a straight one, so the second sentence is not found in the
        // text. It keeps the expected place 9, and the next search starts at 9 + 8 + 1 = 18, where
        // "Mno." is.
        QTest::newRow("a sentence changed by normalisation moves on by its length + 1")
            << QStringLiteral("Abc def. Gh\u2019 jkl. Mno.") << QStringList { "Abc def.", "Gh' jkl.", "Mno." }
            << QList<int> { 0, 9, 18 };
        // Neither sentence is found, so the second gets 0 + 8 + 1 = 9, past the end of a text of 3
        // characters. A position must be checked against the length before it is used as an index.
        QTest::newRow("a text shorter than its sentences")
            << QStringLiteral("Abc") << QStringList { "Abc def.", "Ghi." } << QList<int> { 0, 9 };
    }

    void sentenceStartPositions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, sentences);
        QFETCH(QList<int>, expected);
        QCOMPARE(SentenceRevealController::sentenceStartPositions(text, sentences), expected);
    }

    void timingsShorterThanTheTextEndAtTheLastTiming()
    {
        Fixture f;
        const QString text = reply(3);
        f.controller.startReveal(0, text, true);
        // Only the first 20 characters were timed, 10 ms apart, each 10 ms long.
        f.controller.setAlignments(timingsFor(text.left(20), 10), QString());
        // The last timed character starts at 190 ms and ends at 200 ms. Sentences two and three
        // begin after it and both take that end.
        QCOMPARE(*f.controller.sentenceStartTimes(), (QList<qint64> { 0, 200, 200 }));
    }

    void laterChunksTimeTheirOwnSentences()
    {
        Fixture f;
        const QString text = reply(4);
        const QList<int> starts = SentenceRevealController::sentenceStartPositions(text, elevenWordSentences(4));
        f.controller.startReveal(0, text, true);

        // Speech in two chunks: sentences one and two, then three and four, whose timings start
        // again from their own first character.
        const int split = starts.at(2);
        // The last argument is the place in the whole text where the chunk's first character
        // stands.
        f.controller.setAlignments(timingsFor(text.left(split), 10), QString(), 0);
        const qint64 chunkOneEnd = split * 10;
        // Sentences three and four have no timings yet, so for now both take the end of the first
        // chunk.
        QCOMPARE(
            *f.controller.sentenceStartTimes(), (QList<qint64> { 0, starts.at(1) * 10, chunkOneEnd, chunkOneEnd }));

        // The second chunk starts 300 ms after the first ends, a pause that must show up in the
        // start of sentence three.
        f.controller.setAlignments(timingsFor(text.mid(split), 10, chunkOneEnd + 300), QString(), split);
        const qint64 sentenceFour = chunkOneEnd + 300 + (starts.at(3) - split) * 10;
        QCOMPARE(*f.controller.sentenceStartTimes(),
            (QList<qint64> { 0, starts.at(1) * 10, chunkOneEnd + 300, sentenceFour }));

        // One millisecond before sentence three. Had the provisional start been kept, three and
        // four would both be visible by now.
        f.controller.updatePlaybackPosition(std::chrono::milliseconds(chunkOneEnd + 299));
        QCOMPARE(f.controller.getVisibleSentenceCount(0), 2);
        f.controller.updatePlaybackPosition(std::chrono::milliseconds(sentenceFour));
        QCOMPARE(f.controller.getVisibleSentenceCount(0), 4);
    }

    void storedTextWinsOverTheFallbackText()
    {
        Fixture f;
        const QString text = reply(3);
        f.controller.startReveal(0, text, true);
        // The text passed here differs from the one given to startReveal. Matching against it
        // would give other start times, so the expected ones prove that the known text was used.
        f.controller.setAlignments(timingsFor(text, 10), QStringLiteral("Something else entirely."));
        const QList<int> starts = SentenceRevealController::sentenceStartPositions(text, elevenWordSentences(3));
        QCOMPARE(*f.controller.sentenceStartTimes(), (QList<qint64> { 0, starts.at(1) * 10, starts.at(2) * 10 }));
    }

    void aNewReplyLeavesThePreviousAsItWas()
    {
        Fixture f;
        f.controller.startReveal(0, reply(4), false);
        f.clock.advance(1200);
        QCOMPARE(f.controller.getVisibleSentenceCount(0), 2);

        f.controller.startReveal(2, reply(3), false);
        QCOMPARE(*f.controller.activeMessageIndex(), 2);
        // Long enough for the second reply to finish. The first stays at two sentences, since the
        // timers now serve the new reply, but its sentences and count can still be read.
        f.clock.advance(20'000);
        QCOMPARE(f.controller.getVisibleSentenceCount(0), 2);
        QCOMPARE(f.controller.getVisibleSentenceCount(2), 3);
        QVERIFY(f.controller.isRevealActive(0));
        QCOMPARE(f.controller.getSentences(0)->size(), 4);
    }

    void revealAllShowsEverySentenceAndStopsTheTimers()
    {
        Fixture f;
        f.controller.startReveal(1, reply(4), true);
        f.controller.revealAll(1);
        QCOMPARE(f.controller.getVisibleSentenceCount(1), 4);
        QVERIFY(!f.controller.isFallbackTimerActive());
        QVERIFY(!f.controller.isSafetyTimerActive());
        const int updates = f.updates;
        // An unknown index must not call back either.
        f.controller.revealAll(7); // nothing known: nothing happens
        QCOMPARE(f.updates, updates);
    }

    void disposeCancelsBothTimers()
    {
        Fixture f;
        f.controller.startReveal(0, reply(4), true);
        // One is the wait for the cadence and the other the safety timer, both started by a spoken
        // reply.
        QCOMPARE(f.clock.pendingCount(), 2);
        f.controller.dispose();
        QCOMPARE(f.clock.pendingCount(), 0);
        f.clock.advance(20'000);
        // Past both the 3 s wait and the 15 s safety time, nothing more has appeared, and the
        // count can still be read after dispose.
        QCOMPARE(f.controller.getVisibleSentenceCount(0), 1);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestSentenceRevealController)
#include "tst_sentence_reveal_controller.moc"
