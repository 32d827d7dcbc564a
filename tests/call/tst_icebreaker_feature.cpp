/*
 * Drives an IcebreakerFeature against a hand-moved clock and a messenger that only writes down
 * deck states, so a test can compare what was sent with the calls it made. Partner messages go in
 * as JSON through handleMessage, and local actions through calls such as toggleCards,
 * onPageChanged and shuffle; results are read back from the feature and from the messenger's list.
 * Each test makes its VirtualClock before its DeckRoom, because the room reads the call's start
 * time from the clock while it is being built.
 */
#include "app/features/call/in_call/icebreaker_feature.h"
#include "app/services/api/icebreaker/icebreaker_service.h"
#include "app/services/call/in_call_messenger.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

#include <memory>

namespace {

// Writes down the deck states a room's messenger would send.
class DeckRecordingMessenger final : public InCallMessenger {
public:
    // One entry per call, in call order; repeated states are kept apart, which the shuffle test
    // relies on.
    QStringList sent;

    // Only deck states are recorded. The other sends succeed silently, so an empty list says
    // nothing about chat, typing or photos.
    QCoro::Task<bool> sendChatMessage(QString) override { co_return true; }
    QCoro::Task<bool> sendTypingIndicator(bool) override { co_return true; }
    QCoro::Task<bool> sendIcebreakerState(bool isVisible, int questionIndex) override
    {
        // A QCoro task runs at once up to its first suspension, and this body has none, so the
        // entry is there as soon as the call returns and no test has to spin an event loop.
        sent << QStringLiteral("%1 %2").arg(isVisible ? "shown" : "hidden").arg(questionIndex);
        co_return true;
    }
    QCoro::Task<bool> sendPhotoRequest() override { co_return true; }
    QCoro::Task<bool> sendPhotoResponse(bool) override { co_return true; }
    QCoro::Task<bool> sendPhotoCountdown() override { co_return true; }
};

// Zero gives an empty list, which stands for a deck without questions.
QList<IcebreakerQuestion> deckOf(int count)
{
    QList<IcebreakerQuestion> questions;
    for (int i = 0; i < count; ++i)
        questions << IcebreakerQuestion { QString::number(i), "Fun", QStringLiteral("Question %1").arg(i) };
    return questions;
}

// The hooks made here capture this room by address, so it must stay in place and outlive its
// features. Tests declare the room before the deck, so the deck is destroyed first.
struct DeckRoom {
    std::shared_ptr<DeckRecordingMessenger> messenger = std::make_shared<DeckRecordingMessenger>();
    // Read once, so the milliseconds a test then advances are the age of the call.
    QDateTime callStart = Clock::instance().now();
    int changes = 0;
    IcebreakerService service;

    std::unique_ptr<IcebreakerFeature> make(int questions)
    {
        IcebreakerFeature::Hooks hooks;
        hooks.getMessenger = [this] { return std::shared_ptr<InCallMessenger>(messenger); };
        hooks.getCallStartTime = [this] { return callStart; };
        hooks.onChanged = [this] { ++changes; };
        auto feature = std::make_unique<IcebreakerFeature>(std::move(hooks), service);
        feature->setQuestions(deckOf(questions));
        return feature;
    }
};

} // namespace

// The shared deck: what each side sends, and how a partner's position is applied.
class TestIcebreakerFeature : public QObject {
    Q_OBJECT

private slots:
    // An open message in the first 5 whole seconds of the call is stale; a close never is.
    void partnerMessages_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<QString>("data");
        // An empty optional is compared as -1, which no row uses as a real index: even -3 comes
        // back as 0.
        QTest::addColumn<int>("returned"); // -1: none
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("index");
        // 4900 ms holds only 4 whole seconds, so the message is dropped and the index stays 0;
        // 5000 ms holds 5 and is applied.
        QTest::newRow("open at 4.9 s ignored") << 4900 << R"({"isVisible":true,"questionIndex":7})" << -1 << false << 0;
        QTest::newRow("open at 5.0 s applied") << 5000 << R"({"isVisible":true,"questionIndex":7})" << 7 << true << 7;
        // A close stores the partner's index 3 but returns none, so the room gets no page to jump
        // to.
        QTest::newRow("close at 1 s applied") << 1000 << R"({"isVisible":false,"questionIndex":3})" << -1 << false << 3;
        QTest::newRow("index past the end") << 9000 << R"({"isVisible":true,"questionIndex":150})" << 99 << true << 99;
        QTest::newRow("negative index") << 9000 << R"({"isVisible":true,"questionIndex":-3})" << 0 << true << 0;
        // This is 2^64 - 1, too big for a signed 64-bit integer. It has to end at the last card,
        // 99; wrapped round to -1 it would end at 0.
        QTest::newRow("huge index") << 9000 << R"({"isVisible":true,"questionIndex":18446744073709551615})" << 99
                                    << true << 99;
        // A missing or null field makes the message a quiet no-op, unlike a field of the wrong
        // kind, which throws.
        QTest::newRow("no index") << 9000 << R"({"isVisible":true})" << -1 << false << 0;
        QTest::newRow("null visibility") << 9000 << R"({"isVisible":null,"questionIndex":2})" << -1 << false << 0;
    }
    void partnerMessages()
    {
        QFETCH(int, afterMs);
        QFETCH(QString, data);
        TestEnvironment environment;
        VirtualClock clock;
        DeckRoom room;
        auto deck = room.make(100);
        clock.advance(afterMs);
        const std::optional<int> returned = deck->handleMessage(WireJson::parse(data));
        QTEST(returned.value_or(-1), "returned");
        QTEST(deck->isVisible(), "visible");
        QTEST(deck->currentIndex(), "index");
        // Applying a partner's state must not send it back, or the two sides could keep answering
        // each other.
        QVERIFY(room.messenger->sent.isEmpty());
    }

    void wrongKindsFail_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("fractional index") << R"({"isVisible":true,"questionIndex":2.5})";
        QTest::newRow("index as text") << R"({"isVisible":true,"questionIndex":"2"})";
        QTest::newRow("visibility as text") << R"({"isVisible":"true","questionIndex":2})";
    }
    void wrongKindsFail()
    {
        QFETCH(QString, data);
        TestEnvironment environment;
        VirtualClock clock;
        DeckRoom room;
        auto deck = room.make(10);
        // Well past the 5 seconds, so the age of the message cannot be what keeps the deck closed.
        clock.advance(9000);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, deck->handleMessage(WireJson::parse(data)));
        QVERIFY(!deck->isVisible());
        // A throw must leave no sync flag behind, since a set flag holds back the user's own page
        // changes.
        QVERIFY(!deck->isSyncing());
    }

    // While the partner's position is applied the pager's page changes are not sent back; from
    // 100 ms after the room's jump they are again.
    void syncFlag()
    {
        TestEnvironment environment;
        VirtualClock clock;
        DeckRoom room;
        auto deck = room.make(10);
        clock.advance(6000);
        QCOMPARE(deck->handleMessage(WireJson::parse(QStringLiteral(R"({"isVisible":true,"questionIndex":4})")))
                     .value_or(-1),
            4);
        deck->onPageChanged(4);
        // This starts the 100 ms countdown instead of clearing the flag at once: at 99 ms a page
        // change is still held back, at 100 ms the next one goes out.
        deck->resetSyncFlag();
        clock.advance(99);
        deck->onPageChanged(4);
        QVERIFY(room.messenger->sent.isEmpty());
        clock.advance(1);
        deck->onPageChanged(5);
        QCOMPARE(room.messenger->sent, QStringList { "shown 5" });
        // A close settles on its own.
        deck->handleMessage(WireJson::parse(QStringLiteral(R"({"isVisible":false,"questionIndex":5})")));
        // No resetSyncFlag call follows a close, so the feature has to start the countdown itself.
        QVERIFY(deck->isSyncing());
        clock.advance(100);
        QVERIFY(!deck->isSyncing());
    }

    // Opening starts at 0 and says so; × brings the deck home, the bar's button keeps its place.
    void toggleCloseAndDrag()
    {
        TestEnvironment environment;
        VirtualClock clock;
        DeckRoom room;
        // Shares the messenger with the deck below, so the final list also proves that an empty
        // deck sends nothing.
        auto empty = room.make(0);
        QVERIFY(!empty->toggleCards());
        QVERIFY(!empty->shuffle());
        auto deck = room.make(10);
        QVERIFY(deck->toggleCards());
        deck->onPageChanged(3);
        deck->onDragUpdate({ 150, -50 });
        // Each step is clamped, not just the sum: x goes 150 to 100, then 80, where clamping only
        // the total of 130 would give 100. y goes -50, then -100, held at -80.
        deck->onDragUpdate({ -20, -50 });
        QCOMPARE(deck->dragOffset(), QPointF(80, -80));
        // The other limits: 80 - 400 is held at -100, and -80 + 900 at 300.
        deck->onDragUpdate({ -400, 900 });
        QCOMPARE(deck->dragOffset(), QPointF(-100, 300));
        QVERIFY(deck->toggleCards());
        QCOMPARE(deck->dragOffset(), QPointF(-100, 300));
        QVERIFY(deck->toggleCards());
        deck->close();
        QCOMPARE(deck->dragOffset(), QPointF());
        // Reopening after "hidden 3" sends "shown 0": the drag offset outlives a toggle, the card
        // index does not.
        QCOMPARE(room.messenger->sent, (QStringList { "shown 0", "shown 3", "hidden 3", "shown 0", "hidden 0" }));
    }

    // The shuffle takes the current millisecond modulo the deck size, and sends even an unchanged
    // index.
    void shuffle()
    {
        TestEnvironment environment;
        VirtualClock clock(QDateTime::fromMSecsSinceEpoch(1'700'000'000'013));
        DeckRoom room;
        auto deck = room.make(7);
        // The start time divides evenly by 7, so the index is 0, already the current one, and 7 ms
        // later it is 0 again.
        const int expected = int(1'700'000'000'013 % 7);
        QCOMPARE(deck->shuffle().value_or(-1), expected);
        clock.advance(7);
        QCOMPARE(deck->shuffle().value_or(-1), expected);
        QVERIFY(!deck->isVisible());
        const QString sent = QStringLiteral("shown %1").arg(expected);
        QCOMPARE(room.messenger->sent, (QStringList { sent, sent }));
    }

    // At most five dots, centred on the current one and pushed back inside the deck: for 7 cards,
    // index 4 gives 2 to 6, index 1 would start at -1 and moves to 0, and index 6 would start at 4
    // and moves to 2.
    void dots_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("dots");
        QTest::newRow("seven at the fifth") << 7 << 4 << QList<int> { 2, 3, 4, 5, 6 };
        QTest::newRow("seven at the second") << 7 << 1 << QList<int> { 0, 1, 2, 3, 4 };
        QTest::newRow("seven at the last") << 7 << 6 << QList<int> { 2, 3, 4, 5, 6 };
        QTest::newRow("seven in the middle") << 7 << 3 << QList<int> { 1, 2, 3, 4, 5 };
        QTest::newRow("three") << 3 << 2 << QList<int> { 0, 1, 2 };
        QTest::newRow("five at the end") << 5 << 4 << QList<int> { 0, 1, 2, 3, 4 };
        QTest::newRow("none") << 0 << 0 << QList<int> {};
    }
    void dots()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QTEST(IcebreakerFeature::dotWindow(count, current), "dots");
    }
};

// The class with Q_OBJECT lives in this .cpp, so the moc output has to be included after it.
TALVIO_TEST_MAIN(TestIcebreakerFeature)
#include "tst_icebreaker_feature.moc"
