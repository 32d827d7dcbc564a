/*
 * Checks how the highlighting manager turns the character timings of speech chunks into a
 * highlighted word and publishes its state through the stateChanged signal, which QSignalSpy
 * records. The first chunk boundary publishes a state; a second one only moves the word base and
 * the character offset. Once initialised, the manager also listens to the app-wide text reveal and
 * publishes its state again when that changes, until it is disposed.
 */
#include "app/features/chat/chat_text_highlighting_manager.h"
#include "app/features/chat/progressive_text_reveal_manager.h"
#include "tests/chat/reveal_test_text.h"

#include <QSignalSpy>
#include <QTest>

// QSignalSpy keeps signal arguments as QVariants, so the state type has to be known to the
// meta-type system before stateOf can read it back.
Q_DECLARE_METATYPE(TextHighlightingState)

namespace {

// Lays the characters end to end from 0: with 50 ms each, the character at index 5 starts at 250.
QList<CharAlignment> timings(const QStringList& characters, qint64 msEach = 50)
{
    QList<CharAlignment> list;
    for (int i = 0; i < characters.size(); ++i)
        list.append(CharAlignment { characters.at(i), i * msEach, msEach });
    return list;
}

TextHighlightingState stateOf(const QSignalSpy& spy, int at)
{
    return spy.at(at).at(0).value<TextHighlightingState>();
}

} // namespace

class TestChatTextHighlightingManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<TextHighlightingState>(); }
    // The reveal outlives each test, and listeners left in it may refer to a finished test's local
    // variables, so it is emptied before the next one starts.
    void init() { ProgressiveTextRevealManager::instance().dispose(); }

    void chunkBoundaries_data()
    {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("published");
        QTest::addColumn<int>("expectedBase");
        QTest::addColumn<int>("expectedOffset");

        QTest::newRow("the first boundary highlights the first word") << QList<int> { 0 } << 1 << 0 << 0;
        // The base goes to 1 although the first chunk held two words, "Hi" and "you", so it is not
        // a sum of the words received.
        QTest::newRow("a second boundary publishes nothing and moves the base") << QList<int> { 0, 40 } << 1 << 1 << 40;
        QTest::newRow("a negative offset is stored as 0") << QList<int> { -5 } << 1 << 0 << 0;
    }

    void chunkBoundaries()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(int, published);
        QFETCH(int, expectedBase);
        QFETCH(int, expectedOffset);

        ChatTextHighlightingManager manager;
        manager.initialize();
        QSignalSpy spy(&manager, &ChatTextHighlightingManager::stateChanged);
        for (const int offset : offsets)
            manager.handleChunkBoundary(
                timings({ "H", "i", " ", "y", "o", "u" }), offset, { 0, 1, 2, 3, 4, 5 }, std::nullopt);

        QCOMPARE(spy.size(), published);
        const TextHighlightingState first = stateOf(spy, 0);
        QCOMPARE(first.currentWordIndex(), 0);
        QCOMPARE(first.currentCharIndex(), 0);
        QVERIFY(first.isHighlightingActive());
        QCOMPARE(first.activeMessageIndex(), -1);
        QCOMPARE(manager.wordIndexBase(), expectedBase);
        QCOMPARE(manager.characterOffset(), expectedOffset);
        // The last character before the chunk: offset 40 gives 39, offset 0 gives -1.
        QCOMPARE(manager.lastAbsoluteOrigChar(), std::max(-1, expectedOffset - 1));
        // The count stays 2 after two boundaries, as each chunk replaces the words of the one
        // before.
        QCOMPARE(manager.wordAlignmentCount(), 2);
    }

    void speechOnset_data()
    {
        QTest::addColumn<QStringList>("characters");
        QTest::addColumn<qint64>("expectedOnset");

        QTest::newRow("a letter first") << QStringList { "S", "o" } << qint64(0);
        QTest::newRow("spaces, commas and dashes skipped")
            << QStringList { " ", ",", "-", "—", " ", "W", "e" } << qint64(250);
        // No onset is reported as 0, the same value as speech that starts at once.
        QTest::newRow("only punctuation: no onset") << QStringList { ".", ",", ";" } << qint64(0);
        // The quote at index 1 is not skipped, so the onset is 1 * 50 = 50 ms and not the letter's
        // 100.
        QTest::newRow("a quote counts as speech") << QStringList { " ", "\"", "O" } << qint64(50);
    }

    void speechOnset()
    {
        QFETCH(QStringList, characters);
        QFETCH(qint64, expectedOnset);
        ChatTextHighlightingManager manager;
        manager.handleChunkBoundary(timings(characters), 0, {}, std::nullopt);
        QCOMPARE(manager.speechOnsetMs(), expectedOnset);
    }

    void givenWordAlignmentsAreKept()
    {
        ChatTextHighlightingManager manager;
        // The list given has five entries while "a b" would yield two, so a count of 5 shows that
        // it is not rebuilt from the characters.
        manager.handleChunkBoundary(timings({ "a", " ", "b" }), 0, {}, QList<WordAlignment>(5));
        QCOMPARE(manager.wordAlignmentCount(), 5);
        manager.handleChunkBoundary({}, 0, {}, std::nullopt);
        QCOMPARE(manager.wordAlignmentCount(), 0);
        QCOMPARE(
            ChatTextHighlightingManager::buildWordAlignmentsFromChars(timings({ "i", "t", "'", "s", " ", "o", "k" }))
                .size(),
            2);
    }

    void switchingHighlightingOffPublishesOnce()
    {
        ChatTextHighlightingManager manager;
        manager.handleChunkBoundary(timings({ "H", "i" }), 0, {}, std::nullopt);
        // Created after the chunk boundary, so the state published there is not counted.
        QSignalSpy spy(&manager, &ChatTextHighlightingManager::stateChanged);
        manager.setHighlightingEnabled(true); // unchanged
        manager.setHighlightingEnabled(false);
        manager.setHighlightingEnabled(false);
        QCOMPARE(spy.size(), 1);
        const TextHighlightingState off = stateOf(spy, 0);
        QCOMPARE(off.currentWordIndex(), -1);
        QCOMPARE(off.currentCharIndex(), -1);
        QVERIFY(!off.isHighlightingActive());
    }

    void switchingProgressiveRevealOffClearsTheRevealAndRefreshes()
    {
        auto& reveal = ProgressiveTextRevealManager::instance();
        reveal.initializeSentences(0, elevenWordSentences(3));
        int refreshes = 0;
        reveal.addListener([&] { ++refreshes; });

        ChatTextHighlightingManager manager;
        manager.initialize();
        QSignalSpy spy(&manager, &ChatTextHighlightingManager::stateChanged);
        manager.setProgressiveRevealEnabled(false);
        QVERIFY(reveal.getSentences(0) == nullptr);
        QCOMPARE(refreshes, 1);
        // The reveal's change is published again, then the new state.
        QCOMPARE(spy.size(), 2);
        QVERIFY(!stateOf(spy, 1).isProgressiveRevealActive());
        manager.setProgressiveRevealEnabled(false);
        QCOMPARE(spy.size(), 2);
    }

    void revealChangesArePublishedAgainUntilDisposed()
    {
        ChatTextHighlightingManager manager;
        manager.initialize();
        QSignalSpy spy(&manager, &ChatTextHighlightingManager::stateChanged);
        auto& reveal = ProgressiveTextRevealManager::instance();
        reveal.initializeSentences(1, elevenWordSentences(2));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(stateOf(spy, 0), TextHighlightingState());

        manager.dispose();
        QCOMPARE(reveal.listenerCount(), 0);
        // With the listener gone, neither a reveal change nor a chunk boundary publishes anything
        // more.
        reveal.initializeSentences(1, elevenWordSentences(2));
        manager.handleChunkBoundary(timings({ "H", "i" }), 0, {}, std::nullopt);
        QCOMPARE(spy.size(), 1);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestChatTextHighlightingManager)
#include "tst_chat_text_highlighting_manager.moc"
