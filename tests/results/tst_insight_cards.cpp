/*
 * Checks how conversation insights become cards and how the conversation tab waits for them. The
 * card tests parse JSON with insightsOf, hand the result to buildEnhancedInsightsCards and read
 * titles, badges and texts back from the widgets. The tab tests build a room with roomOf, whose
 * length decides whether the transcript is requested, and compare the requests, the tracked event
 * and the cards with the row. Server, clock and recorded events come from ResultsFixture, which is
 * therefore set up before the tab.
 */
#include "app/core/design/styled_text.h"
#include "app/features/results/call_results_text.h"
#include "app/features/results/conversation_tab.h"
#include "app/features/results/insight_card.h"
#include "app/features/results/transcript_watch.h"
#include "app/models/enhanced_conversation_insights.h"
#include "tests/results/results_fixture.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QLayout>
#include <QTest>

namespace {

EnhancedConversationInsights insightsOf(const QByteArray& json)
{
    return EnhancedConversationInsights::fromJson(Json::parse(json.toStdString()));
}

// Builds a call that crosses midnight: created at 23:50 and started at 00:04 the next day. Without
// seconds the room has no end, and with started false it has no start, so the tests can reach both
// gaps.
VideoRoom roomOf(std::optional<qint64> seconds, bool started = true, const char* status = "ENDED")
{
    VideoRoom room;
    room.roomId = QStringLiteral("room-1");
    room.status = QString::fromLatin1(status);
    room.createdAt = *IsoDateTime::parse(QStringLiteral("2026-01-15T23:50:00Z"));
    if (started)
        room.startedAt = *IsoDateTime::parse(QStringLiteral("2026-01-16T00:04:00Z"));
    // The end is counted from the start, or from the creation when there is no start. 905 seconds
    // without a start thus end at 00:05:05, and the length is still 15m 5s.
    const IsoDateTime start = room.startedAt.value_or(room.createdAt);
    if (seconds)
        room.endedAt = IsoDateTime::fromMicrosecondsSinceEpoch(start.microsecondsSinceEpoch() + *seconds * 1'000'000);
    return room;
}

QStringList textsOf(const QWidget* card)
{
    QStringList texts;
    // findChildren goes through all descendants, so texts in nested rows are found too. The tests
    // ask with contains, which matches a whole entry and does not depend on the order.
    for (const StyledText* text : card->findChildren<StyledText*>())
        texts << text->text();
    return texts;
}

} // namespace

class TestInsightCards : public QObject {
    Q_OBJECT

private slots:
    // Four cards always, the fifth with a suggestion, the sixth with something to talk about next.
    void cardsInFixedOrder_data()
    {
        QTest::addColumn<QByteArray>("insights");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("badge");
        const QStringList four { "Who You Met", "How It Went", "What You Did Well", "Something You Might Not Realize" };
        QTest::newRow("six") << kInsightsJson << four + QStringList { "One Thing to Try", "If You Connect Again" }
                             << "Deep Connection";
        QTest::newRow("five, no suggestion")
            << QByteArray(R"({"how_it_went":{"connection_level":"moderate"},)"
                          R"("if_you_connect_again":{"questions_to_ask":["Where next?"]}})")
            << four + QStringList { "If You Connect Again" } << "Good Connection";
        QTest::newRow("four") << QByteArray(R"({"how_it_went":{"connection_level":"surface"}})") << four
                              << "Light Connection";
        // The key being there decides, not what it holds: an empty object still brings the card,
        // while the row above has no such key and gets none. The unfamiliar level "electric" falls
        // back to the same badge as "surface".
        QTest::newRow("empty suggestion still shows")
            << QByteArray(R"({"one_thing_to_try":{},"how_it_went":{"connection_level":"electric"}})")
            << four + QStringList { "One Thing to Try" } << "Light Connection";
        // Even an empty object gives the four fixed cards, and a missing connection level reads as
        // "Light Connection".
        QTest::newRow("nothing at all") << QByteArray("{}") << four << "Light Connection";
    }
    void cardsInFixedOrder()
    {
        QFETCH(QByteArray, insights);
        QFETCH(QStringList, titles);
        const QList<InsightCard*> cards = buildEnhancedInsightsCards(insightsOf(insights));
        QStringList shown;
        for (const InsightCard* card : cards)
            shown << card->title();
        QCOMPARE(shown, titles);
        // A missing badge becomes an empty string here, which no row expects, so it fails the
        // comparison instead of reading an empty optional.
        QTEST(cards.at(1)->badgeText().value_or(QString()), "badge");
        // The badge belongs to the second card, "How It Went"; one on another card fails here.
        for (int i = 0; i < cards.size(); ++i)
            QCOMPARE(cards[i]->badgeText().has_value(), i == 1);
        // The cards are built without a parent, so the test has to delete them itself.
        qDeleteAll(cards);
    }

    // What the cards hold: chips per entry, the example in quotes, the list leads.
    void cardBodies()
    {
        const QList<InsightCard*> cards = buildEnhancedInsightsCards(insightsOf(kInsightsJson));
        QCOMPARE(cards[0]->emoji(), QStringLiteral("🧑"));
        QVERIFY(textsOf(cards[0]).contains("What matters to them:"));
        QVERIFY(textsOf(cards[0]).contains("family") && textsOf(cards[0]).contains("music"));
        QVERIFY(textsOf(cards[1]).contains("Warm and easy"));
        QVERIFY(textsOf(cards[2]).contains("\"Tell me more\""));
        QVERIFY(textsOf(cards[3]).contains("Topics that lit you up:"));
        QVERIFY(textsOf(cards[4]).contains("It shows interest"));
        const QStringList again = textsOf(cards[5]);
        // The bullet and the topic are separate texts, so "• " with its space and "books" are
        // looked up as two entries. The same holds for the question mark and its question.
        QVERIFY(again.contains("Topics to explore:") && again.contains("• ") && again.contains("books"));
        QVERIFY(again.contains("Questions to ask:") && again.contains("❓ ") && again.contains("How was the trip?"));
        qDeleteAll(cards);

        // Insights with one question and nothing else: labels whose lists are empty must be left
        // out, and a missing example must not leave a bare pair of quotes. The last card is "If
        // You Connect Again", because its key is present.
        const QList<InsightCard*> bare
            = buildEnhancedInsightsCards(insightsOf(R"({"if_you_connect_again":{"questions_to_ask":["Q?"]}})"));
        QVERIFY(!textsOf(bare[0]).contains("What matters to them:"));
        QVERIFY(!textsOf(bare[2]).contains("\"\""));
        QVERIFY(!textsOf(bare.last()).contains("Topics to explore:"));
        QVERIFY(textsOf(bare.last()).contains("Questions to ask:"));
        qDeleteAll(bare);
    }

    // "Questions to ask:" stands 12 points below what is above it, whether the topics come first
    // or not.
    void questionsFollowAGap_data()
    {
        QTest::addColumn<QByteArray>("insights");
        QTest::newRow("after the topics")
            << QByteArray(R"({"if_you_connect_again":{"unexplored_topics":["books"],"questions_to_ask":["Q?"]}})");
        QTest::newRow("alone") << QByteArray(R"({"if_you_connect_again":{"questions_to_ask":["Q?"]}})");
    }
    void questionsFollowAGap()
    {
        QFETCH(QByteArray, insights);
        const QList<InsightCard*> cards = buildEnhancedInsightsCards(insightsOf(insights));
        InsightCard* again = cards.last();
        // Positions mean something only once the card has been laid out, so it is rendered at a
        // fixed size before geometry is read.
        WidgetTest::render(again, QSize(360, 800));
        StyledText* label = nullptr;
        for (StyledText* text : again->findChildren<StyledText*>()) {
            if (text->text() == QLatin1String("Questions to ask:"))
                label = text;
        }
        QVERIFY(label);
        // The bottom of the last widget above it in its column, or the column's top.
        QLayout* column = label->parentWidget()->layout();
        int above = 0;
        // Walks back from the label to the nearest widget. Layout items that hold no widget, such
        // as spacers, give null and are passed over, so their height counts as part of the gap.
        for (int i = column->indexOf(label) - 1; i >= 0; --i) {
            if (QWidget* widget = column->itemAt(i)->widget()) {
                // QRect::bottom() is the last row inside the widget, hence the + 1. A widget at y
                // 40 with height 20 has its bottom at 59, so above is 60 and the label must stand
                // at 72.
                above = widget->geometry().bottom() + 1;
                break;
            }
        }
        QCOMPARE(label->y() - above, 12);
        qDeleteAll(cards);
    }

    // The tab polls only for calls of a minute or more, and reports how the wait ended.
    void conversationTabWaitsForLongCalls_data()
    {
        QTest::addColumn<qint64>("seconds"); // -1: no end
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("polls");
        QTest::addColumn<QString>("length");
        // 59 and 60 seconds stand on either side of the limit. The row "from creation" has no
        // start, so its length shows that the creation time takes its place.
        QTest::newRow("59 s") << 59LL << true << false << "59s";
        QTest::newRow("60 s") << 60LL << true << true << "1m 0s";
        QTest::newRow("from creation") << 905LL << false << true << "15m 5s";
        QTest::newRow("no end") << -1LL << true << false << "0s";
    }
    void conversationTabWaitsForLongCalls()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, started);
        QFETCH(bool, polls);
        ResultsFixture r;
        r.f.server.on("GET", "/video/transcript/{roomId}",
            FakeResponse::rawJson(R"({"status":"completed","insights":)" + kInsightsJson + "}"));
        // -1 turns into an absent end. Such a room counts as 0 seconds long, so it is too short to
        // poll for.
        const VideoRoom room = roomOf(seconds < 0 ? std::nullopt : std::optional(seconds), started);
        QTEST(ConversationTab::lengthText(ConversationTab::wholeSeconds(room)), "length");
        ConversationTab tab(room);
        QCOMPARE(tab.transcript().isTooShort(), !polls);
        // Short calls have no load to wait for, so they go straight to settle(), which gives a
        // request sent by mistake the time to reach the server before the count.
        if (polls)
            QVERIFY(ServerTime::runUntil(
                r.f.clock, [&] { return !tab.transcript().isLoading(); }, 10'000));
        QVERIFY(ServerTime::settle());
        // The server answers "completed" at once, so one request is enough to end the polling.
        QCOMPARE(r.f.server.requestsTo("/video/transcript/room-1").size(), polls ? 1 : 0);
        const auto loaded = r.f.events.take(QStringLiteral("session_detail_insights_loaded"));
        QCOMPARE(loaded.size(), polls ? 1 : 0);
        if (polls) {
            QCOMPARE(loaded.first().properties,
                (QVariantMap { { "room_id", "room-1" }, { "has_enhanced", true }, { "status", "completed" } }));
            // The server sends the same kInsightsJson that gives six cards in the row "six".
            QCOMPARE(tab.findChildren<InsightCard*>().size(), 6);
        }
    }

    void conversationTabFacts()
    {
        // "ENDED" is shown as "Completed", while "ACTIVE" passes through unchanged.
        QCOMPARE(ConversationTab::statusText(roomOf(100)), QStringLiteral("Completed"));
        QCOMPARE(ConversationTab::statusText(roomOf(100, true, "ACTIVE")), QStringLiteral("ACTIVE"));
        // The end time as the record gives it: 00:05 in its own zone.
        QCOMPARE(CallResultsText::formatTime(roomOf(60).endedAt->toDateTime().time()), QStringLiteral("12:05 AM"));
    }
};

TALVIO_TEST_MAIN(TestInsightCards)
#include "tst_insight_cards.moc"
