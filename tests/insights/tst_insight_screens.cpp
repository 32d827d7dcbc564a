/*
 * Drives the session details page and the memories page through their real widgets while a local
 * server answers their requests. Before each test, init builds a signed-in fixture, a messenger
 * for toasts and a navigator inside it. A test then registers its replies, pushes a screen and
 * waits for the text or state that shows the reply has arrived. Delays and fades run on the
 * fixture's virtual clock, so a test moves time forward itself and can check a moment in the
 * middle of an animation. Replies must be registered before the screen is opened, because opening
 * it starts the requests.
 */
#include "app/config/env_config.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/insights/chat_history_tab.h"
#include "app/features/insights/insights_style.h"
#include "app/features/insights/memory_graph_controller.h"
#include "app/features/insights/memory_graph_screen.h"
#include "app/features/insights/mood_chart_engine.h"
#include "app/features/insights/mood_graph_card.h"
#include "app/features/insights/safe_markdown_view.h"
#include "app/features/insights/session_graph_screen.h"
#include "app/features/insights/session_graph_state.h"
#include "app/features/insights/session_overview_views.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/platform/shared_preferences.h"
#include "app/services/api/session_service.h"
#include "app/services/screen_time_tracker.h"
#include "app/utils/app_module.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QGraphicsView>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <memory>
#include <optional>

namespace {

using Json = nlohmann::ordered_json;

// One memory as the server lists it. The key also ends the summary text, so two memories in one
// reply read differently; the entity label is the same for all of them.
Json insightMemory(const std::string& key, const char* section, const char* status)
{
    return { { "canonical_key", key }, { "summary_text", "You mentioned " + key }, { "section", section },
        { "status", status }, { "entity_label", "Work" } };
}

} // namespace

// The session details and memories pages as the user sees them, against the local server.
class TestInsightScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    // Holds the navigator as its child and shows the toasts, so a toast can still appear after the
    // screen that caused it has been popped.
    std::unique_ptr<ScaffoldMessenger> m_messenger;
    std::unique_ptr<RootNavigator> m_root;

    // Shows a new screen on top of the stack and hands the same pointer back. The navigator
    // disposes of the screen once it is popped, so a test that pops must not use the pointer
    // afterwards. The default width of 420 is below the 600 at which the memories go to two
    // columns.
    template <class Screen> Screen* open(Screen* screen, QSize size = { 420, 900 })
    {
        m_messenger->resize(size);
        m_root->navigator.push(screen);
        m_messenger->show();
        return screen;
    }
    // The text of the toast on display, or an empty string when there is none. It is read from the
    // first label found in the bar, so waiting on it compares the message and not the action
    // beside it.
    QString snackBarText() const
    {
        QWidget* bar = m_messenger->currentSnackBar();
        auto* label = bar ? bar->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }
    // Gives the same overview to every read. Tests whose overview changes between reads register a
    // handler of their own that counts them.
    void serveOverview(const Json& overview)
    {
        m_f->server.on("GET", "/getSessionOverview", FakeResponse::json(overview));
    }

private slots:
    // Runs before every test and every data row, so no replies, recorded requests or screens carry
    // over from one row to the next.
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        m_messenger = std::make_unique<ScaffoldMessenger>();
        m_root = std::make_unique<RootNavigator>();
        m_messenger->setChild(&m_root->navigator);
        // Defaults for requests the session screen makes besides the overview: an empty history,
        // and 202 for the two background jobs, which are accepted but produce nothing. A test that
        // needs another reply registers the same path again.
        m_f->server.on("GET", "/getChatHistory", FakeResponse::json({ { "messages", Json::array() } }));
        m_f->server.on(
            "POST", "/background/generate-summary/{id}", FakeResponse::json({ { "status", "queued" } }, 202));
        m_f->server.on(
            "POST", "/background/update-analytics/{id}", FakeResponse::json({ { "status", "queued" } }, 202));
    }
    void cleanup()
    {
        // Takes things down in the opposite order to init: the navigator with its screens, then
        // the messenger, then the fixture, so that a screen being destroyed still has its server
        // and clock.
        m_root.reset();
        m_messenger.reset();
        m_f.reset();
    }

    // ---- session details ----

    // The mood card needs two points; the stat cards and the header follow the overview.
    void overviewTab_data()
    {
        // One score is the last count without a card and two the first with one; ten checks that a
        // longer list still gives it.
        QTest::addColumn<int>("scores");
        QTest::addColumn<bool>("moodCard");
        QTest::newRow("one score") << 1 << false;
        QTest::newRow("two scores") << 2 << true;
        QTest::newRow("ten scores") << 10 << true;
    }
    void overviewTab()
    {
        QFETCH(int, scores);
        Json list = Json::array();
        // Rising scores from 0 in steps of 0.1: ten of them end at 0.9.
        for (int i = 0; i < scores; ++i)
            list.push_back(0.1 * i);
        // 3660 seconds are one hour and one minute, which the page writes as "1 Hour 1 Minutes":
        // the minutes keep their plural even for one. The summary is a list of texts, the
        // takeaways a single text.
        serveOverview({ { "session_duration", 3660 }, { "sentiment_scores", list }, { "total_messages", 12 },
            { "session_summary", { "You talked about **work**." } }, { "takeaways", "Rest matters." },
            { "start_time", "2026-03-22T10:07:00Z" } });
        auto* screen = open(new SessionGraphScreen(QStringLiteral("s-1"), 0, QStringLiteral("Work stress")));
        // The count of 12 can come only from the overview, so once it shows, the checks below need
        // no wait of their own.
        QVERIFY(WidgetTest::waitFor([screen] { return screen->messagesText() == QLatin1String("12"); }));
        QCOMPARE(screen->durationText(), QStringLiteral("1 Hour 1 Minutes"));
        // The day and the hour depend on the machine's time zone, so only the ends are compared.
        // The 22nd stays in March 2026 in every zone, and the time ends in AM or PM.
        QVERIFY(screen->headerDate().endsWith(QLatin1String("March 2026")));
        QVERIFY(screen->headerTime().endsWith(QLatin1String("M")));
        QTEST(screen->hasMoodCard(), "moodCard");
        // The asterisks are gone: the card shows the Markdown rendered, not its source.
        QCOMPARE(screen->summaryCard()->shownText(), QStringLiteral("You talked about work."));
        QVERIFY(!screen->summaryCard()->showsWaiting());
        // Real content schedules no refresh.
        m_f->clock.advance(SessionGraphState::kAutoRefreshDelayMs);
        QCOMPARE(m_f->server.requestsTo(QStringLiteral("/background/generate-summary/{id}")).size(), 0);
    }

    // The demo account's past sessions open whole from the fake backend: their length, their
    // messages, a summary, takeaways and the mood, with nothing left to generate. A session the
    // backend does not know says so, instead of zeros and work that never comes.
    void pastSessionsOpenWhole()
    {
        // A second server beside the fixture's own. The override sends the API calls to it, so
        // this test looks for requests in the backend's record and not in m_f->server.
        FakeBackend backend;
        QVERIFY(backend.listen());
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        CognitoArea& pool = backend.area<CognitoArea>();
        const QString token = pool.signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        const QString userId = pool.validateIdToken(token)->userId;
        // The fixture signed in with a token of its own; here the pool's token takes its place,
        // both in the auth client and in the saved session, so that requests carry the demo user
        // the backend knows.
        m_f->auth->signIn(token);
        TaskTest::waitForTask(UserSession::instance().saveToken(token));
        UserSession::instance().saveUserId(userId);
        const std::optional<SessionsResponse> past
            = TaskTest::waitForTask(SessionService::getPastSessions(userId, token));
        // Checked in this order because each part is needed to read the next; the first session is
        // taken below without a further check.
        QVERIFY(past && past->sessions && past->sessions->size() == 4);
        const QString seeded = past->sessions->first().sessionId.value_or(QString());

        auto* screen = open(new SessionGraphScreen(seeded, 0, past->sessions->first().title));
        QVERIFY(WidgetTest::waitFor([screen] { return screen->messagesText() == QLatin1String("6"); }));
        QCOMPARE(screen->durationText(), QStringLiteral("9 Minutes"));
        QVERIFY(!screen->summaryCard()->showsWaiting());
        QVERIFY(screen->summaryCard()->shownText().startsWith(QLatin1String("You talked about")));
        QVERIFY(!screen->takeawaysCard()->showsWaiting());
        QVERIFY(screen->hasMoodCard());
        QVERIFY(screen->errorShown().isEmpty());
        // Three times the delay, so a refresh that had been scheduled late or more than once would
        // show up as a request too.
        m_f->clock.advance(SessionGraphState::kAutoRefreshDelayMs * 3);
        QVERIFY(backend.server().requestsTo(QStringLiteral("/background/generate-summary/{id}")).isEmpty());

        // Pushed over the first screen, which stays in the stack beneath it. The backend's record
        // therefore has to stay empty for both.
        auto* unknown = open(new SessionGraphScreen(QStringLiteral("no-such-session")));
        QVERIFY(WidgetTest::waitFor([unknown] { return !unknown->errorShown().isEmpty(); }));
        QCOMPARE(unknown->errorShown(), QStringLiteral("Session not found"));
        // With an error the cards are hidden altogether. A card left in its waiting state would
        // promise a summary that nothing is producing.
        QVERIFY(unknown->summaryCard()->isHidden());
        QVERIFY(unknown->takeawaysCard()->isHidden());
        QVERIFY(!unknown->hasMoodCard());
        m_f->clock.advance(SessionGraphState::kAutoRefreshDelayMs * 3);
        QVERIFY(backend.server().requestsTo(QStringLiteral("/background/generate-summary/{id}")).isEmpty());
        QVERIFY(snackBarText().isEmpty());
        EnvConfig::setApiBaseUrlOverride({});
    }

    // A placeholder shows the waiting content; the automatic refresh ends with its toast.
    void waitingContentAndTheAutomaticRefresh()
    {
        // Counts the reads and picks the reply by them. Read 1 is the page opening and read 2 the
        // first reload, both with the placeholder; read 3 brings the real text and ends the
        // refresh.
        int reads = 0;
        m_f->server.on("GET", "/getSessionOverview", [&reads](const RecordedRequest&) {
            ++reads;
            return FakeResponse::json(reads < 3
                    ? Json { { "session_summary",
                        { "Summary generation in progress - please check back in a moment" } } }
                    : Json { { "session_summary", { "You talked about sleep." } }, { "takeaways", "Wind down." } });
        });
        auto* screen = open(new SessionGraphScreen(QStringLiteral("s-2")));
        QVERIFY(WidgetTest::waitFor([&reads] { return reads == 1; }));
        QVERIFY(WidgetTest::waitFor([screen] { return screen->summaryCard()->showsWaiting(); }));
        // The placeholder reply has no takeaways at all, and a missing text makes its card wait
        // just as the placeholder does.
        QVERIFY(screen->takeawaysCard()->showsWaiting());
        // Moves the virtual clock on until the third read, for at most 20 seconds of its time; the
        // delay before the refresh and the gaps between reloads pass without real waiting.
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&reads] { return reads == 3; }, 20'000));
        QVERIFY(WidgetTest::waitFor([this] { return snackBarText() == QLatin1String("Summary refreshed"); }));
        QCOMPARE(screen->summaryCard()->shownText(), QStringLiteral("You talked about sleep."));
        // Three reads but one trigger: the reloads only look for the result and do not ask for the
        // summary to be generated again.
        QCOMPARE(m_f->server.requestsTo(QStringLiteral("/background/generate-summary/{id}")).size(), 1);
    }

    // With no network each request says so in its own toast and gives nothing: both cards wait,
    // the duration is the time spent in the session's chat or none, no messages and no mood; the
    // one automatic refresh cannot be triggered and says so.
    void withoutANetwork_data()
    {
        QTest::addColumn<qint64>("screenTime");
        QTest::addColumn<QString>("duration");
        // The overview's, the refresh's and, for the duration, the history's.
        QTest::addColumn<int>("offlineToasts");
        // Without screen time the duration falls back to the chat history, a third request that
        // fails with its own toast. With 42 seconds recorded that request is not made, which
        // leaves two.
        QTest::newRow("no screen time") << qint64(0) << "0 Seconds" << 3;
        QTest::newRow("screen time") << qint64(42) << "42 Seconds" << 2;
    }
    void withoutANetwork()
    {
        QFETCH(qint64, screenTime);
        // A separate id for each row keeps the stored time of one row out of the other.
        const QString id = QStringLiteral("s-offline-%1").arg(screenTime);
        if (screenTime > 0) {
            // The time is stored first, and the tracker's session is then started and stopped at
            // once, so it adds nothing that would show and the page still reads 42 seconds.
            SharedPreferences::instance().setInt(ScreenTimeTracker::storageKey(id), screenTime);
            ScreenTimeTracker::instance().startSession(id);
            ScreenTimeTracker::instance().stopSession(id);
        }
        m_f->connectivity->setOnline(false);
        // Listens before the screen is opened, since the overview's toast may come as soon as it
        // is. The toasts are counted from here because the messenger gives just the current one.
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);
        auto* screen = open(new SessionGraphScreen(id));
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [this] { return snackBarText() == QLatin1String("Failed to trigger refresh"); }, 30'000));
        // Another 30 seconds after the last toast: a second automatic refresh would raise the
        // count of offline toasts checked below.
        m_f->clock.advance(30'000);
        QVERIFY(screen->errorShown().isEmpty());
        QVERIFY(screen->summaryCard()->isVisible() && screen->summaryCard()->showsWaiting());
        QVERIFY(screen->takeawaysCard()->isVisible() && screen->takeawaysCard()->showsWaiting());
        QTEST(screen->durationText(), "duration");
        QCOMPARE(screen->messagesText(), QStringLiteral("0"));
        QVERIFY(!screen->hasMoodCard());
        QVERIFY(!screen->state().isRefreshingSummary());
        int offline = 0;
        // The notice's second argument is its text; each match adds 1 and any other notice 0.
        for (const QList<QVariant>& notice : std::as_const(notices))
            offline += notice.value(1).toString() == QLatin1String("No Internet Connection");
        QTEST(offline, "offlineToasts");
        // The local server could have answered, as only the connectivity is faked. An empty record
        // shows that the requests were stopped before they were sent.
        QVERIFY(m_f->server.requests().isEmpty());
    }

    // The page closed while its refresh runs: the refresh goes on, reloads the overview on its
    // schedule and still says how it ended.
    void aRefreshOutlivesItsScreen()
    {
        int reads = 0;
        m_f->server.on("GET", "/getSessionOverview", [&reads](const RecordedRequest&) {
            ++reads;
            return FakeResponse::json(
                Json { { "session_summary", { "Summary generation in progress - please check back in a moment" } } });
        });
        // Becomes null when the screen is destroyed, which is how the test can tell that the page
        // has really gone and was not just hidden.
        QPointer<SessionGraphScreen> screen = open(new SessionGraphScreen(QStringLiteral("s-3")));
        QVERIFY(WidgetTest::waitFor([&reads] { return reads == 1; }));
        QVERIFY(ServerTime::runUntil(
            m_f->clock,
            [this] { return !m_f->server.requestsTo(QStringLiteral("/background/generate-summary/{id}")).isEmpty(); },
            5000));
        m_root->navigator.pop();
        QVERIFY(ServerTime::runUntil(
            m_f->clock,
            [&] {
                // A widget given to deleteLater is not deleted by merely processing events outside
                // a running event loop, so its pending deletion is delivered by hand. Without this
                // the pointer could stay set until the wait ran out.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return screen.isNull();
            },
            1000, 50));
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [this] { return snackBarText() == QStringLiteral("Still computing… check again shortly"); },
            30'000));
        // One read by the page as it opened and three by the refresh, which gives up after the
        // third placeholder. The later ones come with the screen already deleted.
        QCOMPARE(reads, 4);
    }

    // Long text folds to its height with "Show more"; short text shows in full.
    void longTextFolds_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("toggle");
        QTest::newRow("short") << "A short summary."
                               << "";
        // Nine one-letter paragraphs: far too few characters to fold by length, so it is the
        // number of lines that folds them.
        QTest::newRow("6 lines") << "a\n\nb\n\nc\n\nd\n\ne\n\nf\n\ng\n\nh\n\ni"
                                 << "Show more";
        // The opposite case: a single line without a break, folded for its length alone.
        QTest::newRow("501 characters") << QString(501, QLatin1Char('w')) << "Show more";
    }
    void longTextFolds()
    {
        QFETCH(QString, summary);
        QFETCH(QString, toggle);
        serveOverview({ { "session_summary", { summary.toStdString() } }, { "takeaways", "Rest." } });
        auto* screen = open(new SessionGraphScreen(QStringLiteral("s-3")));
        QVERIFY(WidgetTest::waitFor([screen] { return !screen->summaryCard()->showsWaiting(); }));
        QCOMPARE(screen->summaryCard()->toggleText(), toggle);
        if (toggle.isEmpty())
            return;
        // Folded, the text may be lower than the limit but not higher. Expanding goes through the
        // state and not through a click, and the button's text has changed by the time the call
        // returns.
        QVERIFY(screen->summaryCard()->textHeight() <= InsightsStyle::standard().summaryCollapsedHeight);
        screen->state().setSummaryExpanded(true);
        QCOMPARE(screen->summaryCard()->toggleText(), QStringLiteral("Show less"));
    }

    // Backend Markdown fetches no picture and keeps no link.
    void markdownLoadsNothing()
    {
        // The picture and the link point at the local server, so a fetch would be found in its
        // record of requests.
        const QString base = m_f->server.baseUrl().toString();
        SafeMarkdownView view(InsightsStyle::standard().body);
        view.resize(300, 200);
        view.setMarkdownText(QStringLiteral("# Title\n\n![p](%1/picture.png) and [a link](%1/go)").arg(base));
        view.show();
        // Painting makes the view lay out its document, the point at which a text browser would
        // ask for its pictures.
        view.grab();
        QVERIFY(ServerTime::settle());
        QCOMPARE(m_f->server.requests().size(), 0);
        QVERIFY(view.document()->toHtml().indexOf(QLatin1String("href")) < 0);
        // Asks for the picture directly as well: an empty variant means that the view hands back
        // no data even when the document wants some.
        QCOMPARE(
            view.loadResource(QTextDocument::ImageResource, QUrl(base + QStringLiteral("/picture.png"))), QVariant());
    }

    // The history: one entry per message worth listing, the greeting for an empty reply.
    void historyConversion()
    {
        GetChatHistoryResponseModel history;
        history.status = QStringLiteral("true");
        // A null text leaves the field unset, while "" sets it to an empty string; the conversion
        // has to cope with both.
        const auto item = [](const char* sender, const char* text, double at) {
            ChatItems i;
            i.sender = QString::fromLatin1(sender);
            if (text)
                i.messageText = QString::fromLatin1(text);
            i.timestamp = at;
            return i;
        };
        // Five items give three entries. "Hi" is listed, the assistant's missing text becomes the
        // greeting, the system message and the user's empty text are dropped, and "Hello" keeps
        // its time of 5.
        history.messages = QList<ChatItems> { item("user", "Hi", 1), item("assistant", nullptr, 2),
            item("system", "x", 3), item("user", "", 4), item("assistant", "Hello", 5) };
        const QList<ChatDisplayMessagesResponse> entries = ChatHistoryTab::convert(history);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].messageText, std::optional<QString>("Hi"));
        QCOMPARE(entries[1].responseText, std::optional<QString>(QString::fromLatin1(ChatHistoryTab::kGreeting)));
        QCOMPARE(entries[2].responseText, std::optional<QString>("Hello"));
        QCOMPARE(entries[2].timestamp, std::optional<double>(5));
        // The status is a text, not a boolean. With "false" nothing is listed, although the
        // messages are still there.
        history.status = QStringLiteral("false");
        QVERIFY(ChatHistoryTab::convert(history).isEmpty());
    }

    // Continuing from the history tab clears the stack and leaves the chat shell alone on it,
    // opened on the same session.
    void continueLeavesTheShellOnTheSession()
    {
        serveOverview({ { "session_summary", { "S." } }, { "takeaways", "T." } });
        m_f->server.on("GET", "/getChatHistory",
            FakeResponse::json({ { "messages", { { { "sender", "user" }, { "message_text", "Hi" } } } } }));
        auto* screen = open(new SessionGraphScreen(QStringLiteral("s-9")));
        screen->tabs()->setCurrentIndex(1);
        ChatHistoryTab* tab = screen->historyTab();
        QVERIFY(tab);
        QVERIFY(WidgetTest::waitFor([tab] { return !tab->isLoadingHistory(); }));
        QCOMPARE(tab->historyMessages().size(), 1);
        WidgetTest::click(tab->findChild<QAbstractButton*>(QStringLiteral("continueButton")));
        QVERIFY(WidgetTest::waitFor([this] { return m_root->navigator.depth() == 1; }));
        auto* shell = dynamic_cast<ChatHomeWrapper*>(m_root->navigator.currentScreen());
        QVERIFY(shell);
        QCOMPARE(shell->sessionId, std::optional<QString>("s-9"));
        // An initial message that is set but empty, which is not the same as none: the comparison
        // would fail on an unset value.
        QCOMPARE(shell->initialMessage, std::optional<QString>(QString()));
    }

    // The left axis signs its labels except 0 and leaves values between its steps blank, as for
    // 0.25. The bottom axis drops the fraction first, so 2.7 is "T2" and 7.9 is 7, the "End"; 8
    // and above, and negative values, have no label.
    void moodLabels()
    {
        QCOMPARE(MoodGraphCard::leftLabel(-1.0), QStringLiteral("-1.0"));
        QCOMPARE(MoodGraphCard::leftLabel(0.5), QStringLiteral("+0.5"));
        QCOMPARE(MoodGraphCard::leftLabel(0.0), QStringLiteral("0"));
        QCOMPARE(MoodGraphCard::leftLabel(0.25), QString());
        QCOMPARE(MoodGraphCard::bottomLabel(0), QStringLiteral("Start"));
        QCOMPARE(MoodGraphCard::bottomLabel(2.7), QStringLiteral("T2"));
        QCOMPARE(MoodGraphCard::bottomLabel(7.9), QStringLiteral("End"));
        QCOMPARE(MoodGraphCard::bottomLabel(8), QString());
        QCOMPARE(MoodGraphCard::bottomLabel(-1), QString());
        // Ten points: labels only below 8, "End" at 7 and not at the last point.
        QCOMPARE(MoodGraphCard::bottomLabelPositions(9), (QList<double> { 0, 1, 2, 3, 4, 5, 6, 7 }));
        // The argument is the last point's position, not the number of points: 1 stands for two
        // points, both labelled.
        QCOMPARE(MoodGraphCard::bottomLabelPositions(1), (QList<double> { 0, 1 }));
    }

    // The chart comes from its module, loaded with the first card; without the module the card
    // says so in the chart's place.
    void moodChartModule_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed") << true;
        QTest::newRow("missing") << false;
    }
    void moodChartModule()
    {
        QFETCH(bool, installed);
        // The module holder is shared by the whole process, so each row puts in a fresh one, with
        // nothing loaded yet, and keeps the old one to give back.
        auto previous = AppModule<MoodChartEngine>::setShared(std::make_unique<AppModule<MoodChartEngine>>(installed
                ? AppModuleLoader::besideApp(MoodChartEngine::kModuleFile)
                : QStringList { QStringLiteral("/nonexistent/talvio-mood-chart.so") }));
        // Also runs when a check fails and returns early. Being declared before the card it is
        // destroyed after it, so the card and its chart are gone before their module's holder is
        // replaced.
        const auto restore = qScopeGuard([&] { AppModule<MoodChartEngine>::setShared(std::move(previous)); });
        MoodGraphCard card({ { 0, -0.5 }, { 1, 0.2 }, { 2, 0.8 } });
        card.resize(360, MoodGraphCard::kHeight);
        QCOMPARE(AppModule<MoodChartEngine>::shared().isLoaded(), installed);
        auto* chart = card.findChild<QGraphicsView*>(QStringLiteral("moodChart"));
        QCOMPARE(chart != nullptr, installed);
        auto* missing = card.findChild<QWidget*>(QStringLiteral("moodChartUnavailable"));
        QCOMPARE(missing != nullptr, !installed);
        if (installed) {
            // Three series (the fill, the line, the dots) over two labelled axes.
            QVERIFY(chart->scene());
            QVERIFY(chart->scene()->items().size() > 3);
        } else {
            QVERIFY(WidgetTest::findByText(&card, "The mood chart cannot be shown: this installation lacks it."));
        }
    }

    // ---- memories ----

    void memoryStates_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("state");
        QTest::newRow("list") << 200 << "list";
        QTest::newRow("error") << 500 << "error";
    }
    void memoryStates()
    {
        QFETCH(int, status);
        m_f->server.on("POST", "/getMemoryGraph", FakeResponse::json({ { "triplets", Json::array() } }));
        // Both rows send the same valid list and differ in the status alone, so the error state
        // must come from the status and not from the body.
        m_f->server.on("POST", "/getCanonicalMemories",
            FakeResponse::json({ { "memories", Json::array({ insightMemory("a", "about_you", "active") }) } }, status));
        auto* screen = open(new MemoryGraphScreen);
        // Read before any event is processed, while the reply cannot have been handled yet.
        QCOMPARE(screen->shownState(), QStringLiteral("loading"));
        QVERIFY(WidgetTest::waitFor([screen] { return screen->shownState() != QLatin1String("loading"); }));
        QTEST(screen->shownState(), "state");
        if (status != 200)
            QVERIFY(WidgetTest::findByText(screen, QStringLiteral("Exception: Failed to get memories: 500")));
    }

    // The possible memories fade in as the section opens and fade out, over 250 ms, as it closes.
    void possibleMemoriesCrossFade_data()
    {
        QTest::addColumn<int>("taps");
        QTest::addColumn<bool>("shownAtEnd");
        QTest::newRow("opened") << 1 << true;
        QTest::newRow("closed again") << 2 << false;
    }
    void possibleMemoriesCrossFade()
    {
        QFETCH(int, taps);
        QFETCH(bool, shownAtEnd);
        m_f->server.on("POST", "/getMemoryGraph", FakeResponse::json({ { "triplets", Json::array() } }));
        // One active memory for the list and one possible, without which there would be no section
        // to open.
        m_f->server.on("POST", "/getCanonicalMemories",
            FakeResponse::json({ { "memories",
                { insightMemory("a", "about_you", "active"), insightMemory("p", "open_loops", "possible") } } }));
        auto* screen = open(new MemoryGraphScreen);
        QVERIFY(WidgetTest::waitFor([screen] { return screen->shownState() == QLatin1String("list"); }));
        // The cards of the section as they are drawn now: none, or their opacity (1 without a fade).
        const auto cards = [screen]() -> std::optional<double> {
            // Sections that were replaced can still be among the children, so hidden ones are
            // passed over and the first visible one counts.
            for (QWidget* shown : screen->findChildren<QWidget*>(QStringLiteral("possibleCards"))) {
                if (!shown->isVisibleTo(screen))
                    continue;
                auto* fade = qobject_cast<QGraphicsOpacityEffect*>(shown->graphicsEffect());
                return fade ? fade->opacity() : 1.0;
            }
            return std::nullopt;
        };
        const int fadeMs = InsightsStyle::standard().possibleFadeMs;
        QCOMPARE(fadeMs, 250);
        QCOMPARE(cards(), std::nullopt);
        for (int tap = 1; tap <= taps; ++tap) {
            // The header as built last: the ones before it are hidden, waiting to be deleted.
            QWidget* header = nullptr;
            QVERIFY(WidgetTest::waitFor([&] {
                for (QWidget* built : screen->findChildren<QWidget*>(QStringLiteral("possibleHeader")))
                    header = built->isVisibleTo(screen) ? built : header;
                return header != nullptr;
            }));
            WidgetTest::click(header);
            // Odd taps open the section, starting from opacity 0; even taps close it, starting
            // from 1. The cards must therefore still be there just after a closing tap and leave
            // only when the fade has ended.
            const double start = tap % 2 == 1 ? 0.0 : 1.0;
            QVERIFY(cards().has_value());
            QCOMPARE(*cards(), start);
            // Half of 250 is 125 ms, where either direction is close to 0.5. The second step
            // covers the other 125 ms and one more frame, 141 ms in all.
            m_f->clock.advance(fadeMs / 2);
            QVERIFY(cards().has_value());
            // Half way, give or take the animation's last frame.
            QVERIFY2(qAbs(*cards() - 0.5) < 0.1, qPrintable(QString::number(*cards())));
            // The rest, and the 16 ms frame that ends it.
            m_f->clock.advance(fadeMs - fadeMs / 2 + 16);
        }
        QCOMPARE(cards().has_value(), shownAtEnd);
        if (shownAtEnd)
            QCOMPARE(*cards(), 1.0);
    }

    // The layout changes at a width of exactly 600: one pixel less still gives a single column.
    void memoryCardsInOneOrTwoColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("599") << 599 << false;
        QTest::newRow("600") << 600 << true;
    }
    void memoryCardsInOneOrTwoColumns()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        m_f->server.on("POST", "/getMemoryGraph", FakeResponse::json({ { "triplets", Json::array() } }));
        m_f->server.on("POST", "/getCanonicalMemories",
            FakeResponse::json({ { "memories",
                { insightMemory("a", "about_you", "active"), insightMemory("b", "about_you", "active") } } }));
        m_f->server.on("POST", "/memoryFeedback", FakeResponse::json({ { "success", true } }));
        auto* screen = open(new MemoryGraphScreen, QSize(width, 900));
        QVERIFY(WidgetTest::waitFor([screen] { return screen->shownState() == QLatin1String("list"); }));
        QVERIFY(WidgetTest::waitFor([screen] { return screen->findChildren<QWidget*>("memoryCard").size() == 2; }));
        QCOMPARE(screen->columns(), sideBySide ? 2 : 1);
        // The cards' positions are compared next, and they mean nothing until the layout has
        // placed them.
        WidgetTest::settleLayouts();
        const QList<QWidget*> cards = screen->findChildren<QWidget*>("memoryCard");
        QCOMPARE(cards[0]->y() == cards[1]->y(), sideBySide);

        // Hiding takes the card away at once and sends one request.
        WidgetTest::click(cards[0]->findChild<QAbstractButton*>(QStringLiteral("hideButton")));
        // Counts visible cards and not existing ones, since a hidden card may remain a child of
        // the screen for a while.
        QVERIFY(WidgetTest::waitFor([screen] {
            const QList<QWidget*> shown = screen->findChildren<QWidget*>("memoryCard");
            return std::count_if(shown.begin(), shown.end(), [screen](QWidget* card) {
                return card->isVisibleTo(screen);
            }) == 1;
        }));
        // The request goes out on its own time, after the card has already disappeared, so it gets
        // a separate wait.
        QVERIFY(WidgetTest::waitFor(
            [this] { return m_f->server.requestsTo(QStringLiteral("/memoryFeedback"), "POST").size() == 1; }));
    }
};

// Supplies the program's entry point. The class has Q_OBJECT and is defined in a source file, so
// moc's output for it has to be included after the class.
TALVIO_TEST_MAIN(TestInsightScreens)
#include "tst_insight_screens.moc"
