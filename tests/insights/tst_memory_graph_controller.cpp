/*
 * Runs a MemoryGraphController against a fake backend and checks what it shows, sends and tracks.
 * init() gives every test a new fixture with a signed-in user and default answers for feedback and
 * extraction; the test then registers its memories and graph answers, which has to happen before
 * loadData() asks for them. Most results are read through grouping(), which flattens the
 * controller's sections and possible memories into one line of text. Requests the controller does
 * not wait for are checked by waiting on the server first and counting afterwards.
 */
#include "app/features/insights/memory_graph_controller.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"

#include <QTest>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;

Json memory(const char* key, const char* section, const char* status)
{
    return { { "canonical_key", key }, { "summary_text", std::string("Memory ") + key }, { "section", section },
        { "status", status } };
}

// The screen's grouping as text: "section:key,key | possible:key".
QString grouping(const MemoryGraphController& c)
{
    QStringList parts;
    const MemoryGraphController::Insights insights = c.insights();
    // Sections and the possible list hold positions in the memories response, not memories, so the
    // keys are looked up here. The response is read unchecked: a load must have succeeded before
    // grouping() is called.
    const QList<MemoryItem>& items = c.memoriesResponse()->memories;
    for (const MemoryGraphController::Section& section : insights.sections) {
        QStringList keys;
        for (const int i : section.memories)
            keys << items.at(i).canonicalKey;
        parts << section.key + QLatin1Char(':') + keys.join(QLatin1Char(','));
    }
    QStringList possible;
    for (const int i : insights.possible)
        possible << items.at(i).canonicalKey;
    // The possible part is left out when empty, so a screen with nothing on it gives an empty
    // string.
    if (!possible.isEmpty())
        parts << QStringLiteral("possible:") + possible.join(QLatin1Char(','));
    return parts.join(QStringLiteral(" | "));
}

} // namespace

// The memories screen's logic against the backend: grouping, verdicts, extraction, failures and
// overlapping loads.
class TestMemoryGraphController : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;

    void serve(const Json& memories, const Json& triplets = Json::array())
    {
        m_f->server.on("POST", "/getCanonicalMemories", FakeResponse::json({ { "memories", memories } }));
        m_f->server.on("POST", "/getMemoryGraph", FakeResponse::json({ { "triplets", triplets } }));
    }
    // Counts what has arrived so far; for requests nobody awaits, wait before relying on the
    // number.
    int sent(const char* path) const { return m_f->server.requestsTo(QString::fromLatin1(path), "POST").size(); }

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and each data row, so the request counts
        // below start from a new server each time.
        m_f = std::make_unique<ApiTestFixture>();
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        m_f->server.on("POST", "/memoryFeedback", FakeResponse::json({ { "success", true } }));
        m_f->server.on("POST", "/extractMemories", FakeResponse::json({ { "status", "completed" } }));
    }
    // The controllers are locals of the test functions, so they are gone before the fixture is
    // dropped here.
    void cleanup() { m_f.reset(); }

    void groupsBySectionAndStatus()
    {
        // The order is mixed on purpose. g1 comes first but about_you leads the result, so
        // sections follow their own order, while a1 and a2 keep the backend's order within theirs.
        // The active x1 has an unknown section and is dropped; p2 has the same section but is
        // possible, and for those the section does not matter.
        serve({ memory("g1", "current_goals", "active"), memory("a1", "about_you", "active"),
            memory("x1", "elsewhere", "active"), memory("p1", "open_loops", "possible"),
            memory("p2", "elsewhere", "possible"), memory("a2", "about_you", "active"),
            memory("w1", "people_places", "active") });
        MemoryGraphController c;
        TaskTest::waitForTask(c.loadData());
        QVERIFY(!c.isLoading());
        QCOMPARE(grouping(c), QStringLiteral("about_you:a1,a2 | current_goals:g1 | people_places:w1 | possible:p1,p2"));
        QCOMPARE(c.insights().sections.constFirst().header, QStringLiteral("🪞  About You"));
        QCOMPARE(MemoryGraphController::sectionHeader(QStringLiteral("people_places")),
            QStringLiteral("👥  People & Places"));
    }

    // A verdict shows at once and goes out once; rejecting or hiding takes the card away.
    void feedbackActsAtOnce_data()
    {
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<QString>("after");
        QTest::newRow("keep") << "keep"
                              << "about_you:a1,a2 | possible:p1";
        QTest::newRow("reject") << "reject"
                                << "about_you:a2 | possible:p1";
        QTest::newRow("hide") << "hide"
                              << "about_you:a2 | possible:p1";
    }
    void feedbackActsAtOnce()
    {
        QFETCH(QString, feedback);
        serve({ memory("a1", "about_you", "active"), memory("a2", "about_you", "active"),
            memory("p1", "open_loops", "possible") });
        MemoryGraphController c;
        TaskTest::waitForTask(c.loadData());
        c.giveFeedback(0, feedback);
        // Read straight after the call, with no wait in between, so the change cannot depend on
        // the backend's answer.
        QTEST(grouping(c), "after");
        QCOMPARE(c.localFeedback(0), feedback);
        // Three requests: memories and graph from the load, then the verdict. As there are
        // memories, no extraction adds to them.
        QVERIFY(m_f->server.waitForRequests(3));
        const QList<RecordedRequest> sent = m_f->server.requestsTo(QStringLiteral("/memoryFeedback"), "POST");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.constFirst().json().value("canonical_key", ""), "a1");
        QCOMPARE(QString::fromStdString(sent.constFirst().json().value("feedback", "")), feedback);
    }

    // The numbers given to giveFeedback() are positions in the loaded response and do not shift
    // when cards go: after g1 (1) and p1 (2) are taken away, p2 is still 3.
    void rejectingTheLastOfASectionRemovesIt()
    {
        serve({ memory("a1", "about_you", "active"), memory("g1", "current_goals", "active"),
            memory("p1", "open_loops", "possible"), memory("p2", "open_loops", "possible") });
        MemoryGraphController c;
        TaskTest::waitForTask(c.loadData());
        c.giveFeedback(1, QStringLiteral("reject"));
        c.giveFeedback(2, QStringLiteral("hide"));
        QCOMPARE(grouping(c), QStringLiteral("about_you:a1 | possible:p2"));
        c.giveFeedback(0, QStringLiteral("hide"));
        c.giveFeedback(3, QStringLiteral("reject"));
        // An empty list, not the empty state; a reload brings back what the backend still has.
        QCOMPARE(grouping(c), QString());
        QVERIFY(!c.isEmpty());
        TaskTest::waitForTask(c.loadData());
        QCOMPARE(grouping(c), QStringLiteral("about_you:a1 | current_goals:g1 | possible:p1,p2"));
    }

    // No memories: an extraction only when there is a graph, once per load.
    void extraction_data()
    {
        QTest::addColumn<int>("triplets");
        QTest::addColumn<bool>("graphFails");
        QTest::addColumn<int>("extractions");
        // The test loads twice, so one extraction per load makes 2.
        QTest::newRow("graph, no memories") << 2 << false << 2;
        QTest::newRow("no graph") << 0 << false << 0;
        QTest::newRow("graph fails") << 2 << true << 0;
    }
    void extraction()
    {
        QFETCH(int, triplets);
        QFETCH(bool, graphFails);
        QFETCH(int, extractions);
        Json graph = Json::array();
        for (int i = 0; i < triplets; ++i)
            graph.push_back({ { "subject", "You" }, { "object", i } });
        serve(Json::array(), graph);
        // Registered after serve() for the same path, so that this failure takes the place of the
        // graph answer.
        if (graphFails)
            m_f->server.on("POST", "/getMemoryGraph", FakeResponse::json({ { "e", 1 } }, 503));
        MemoryGraphController c;
        TaskTest::waitForTask(c.loadData());
        QVERIFY(c.isEmpty());
        // A failing graph is not a load error: the screen is empty, and the triplet count stays 0.
        QVERIFY(!c.loadError());
        TaskTest::waitForTask(c.loadData());
        // The extraction is not awaited: give it its time, then make sure no more follow.
        if (extractions > 0)
            QVERIFY(QTest::qWaitFor([this, extractions] { return sent("/extractMemories") >= extractions; }, 3000));
        // Gives surplus requests time to arrive. Without it the exact count below could pass too
        // early, above all in the rows that expect none.
        QVERIFY(ServerTime::settle());
        QCOMPARE(sent("/extractMemories"), extractions);
        QCOMPARE(c.tripletCount(), graphFails ? 0 : triplets);
    }

    void aFailingGraphStillShowsTheMemories()
    {
        // The array is spelled out because braces around a single Json may be taken as a copy of
        // it, which would serve an object instead of a list.
        serve(Json::array({ memory("a1", "about_you", "active") }));
        m_f->server.on("POST", "/getMemoryGraph", FakeResponse::json({ { "e", 1 } }, 500));
        MemoryGraphController c;
        TaskTest::waitForTask(c.loadData());
        QVERIFY2(!c.loadError(), qPrintable(c.loadError().value_or(QString())));
        QCOMPARE(grouping(c), QStringLiteral("about_you:a1"));
    }

    void aFailedLoadSaysWhy()
    {
        m_f->server.on("POST", "/getCanonicalMemories", FakeResponse::json({ { "e", 1 } }, 500));
        m_f->server.on("POST", "/getMemoryGraph", FakeResponse::json({ { "triplets", Json::array() } }));
        MemoryGraphController c;
        TaskTest::waitForTask(c.loadData());
        QVERIFY(!c.isLoading());
        QCOMPARE(c.loadError().value_or(QString()), QStringLiteral("Exception: Failed to get memories: 500"));
        // The tracked event has to carry the same text as the screen, including the status of the
        // memories request.
        const QList<TrackedEvents::Event> failed
            = TrackedEvents::named(m_f->events.take(), QStringLiteral("memory_graph_load_failed"));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.constFirst().properties.value("error").toString(), *c.loadError());
    }

    // Of two loads that overlap, the one started last wins, whatever order the answers come in.
    void theLaterLoadWins()
    {
        int served = 0;
        m_f->server.on("POST", "/getMemoryGraph", FakeResponse::json({ { "triplets", Json::array() } }));
        m_f->server.on("POST", "/getCanonicalMemories", [&served](const RecordedRequest&) {
            // The first load's answer comes late.
            const bool first = ++served == 1;
            FakeResponse answer = FakeResponse::json(
                { { "memories", Json::array({ memory(first ? "old" : "new", "about_you", "active") }) } });
            answer.delayMs = first ? 300 : 0;
            return answer;
        });
        MemoryGraphController c;
        // Both loads are started before either is waited for, so the second begins while the first
        // answer is held back for 300 ms.
        auto first = TaskTest::start(c.loadData());
        auto second = TaskTest::start(c.loadData());
        second.finish();
        // The first load is waited for too, so its late "old" answer has come in before the check;
        // stopping after the second would prove nothing about it.
        first.finish();
        QCOMPARE(grouping(c), QStringLiteral("about_you:new"));
    }

    void possibleSectionTracksOpeningOnly()
    {
        serve({ memory("p1", "open_loops", "possible"), memory("p2", "about_you", "possible") });
        MemoryGraphController c;
        TaskTest::waitForTask(c.loadData());
        // Drops the events of the load, so that only those of the actions below are compared.
        m_f->events.take();
        c.giveFeedback(0, QStringLiteral("reject"));
        c.togglePossible();
        c.togglePossible();
        QVERIFY(!c.possibleExpanded());
        const QList<TrackedEvents::Event> events = m_f->events.take();
        QCOMPARE(TrackedEvents::names(events), (QStringList { "memory_rejected", "memories_possible_expanded" }));
        // Two toggles open and close the section, and only the opening is tracked. Its count is
        // what is left at that moment: two possible memories less the rejected p1 make 1.
        QCOMPARE(events.constLast().properties.value("count").toInt(), 1);
    }
};

TALVIO_TEST_MAIN(TestMemoryGraphController)
#include "tst_memory_graph_controller.moc"
