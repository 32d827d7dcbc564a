/*
 * Registers gallery screens for the session overview and memory pages, which load their data over
 * HTTP as they do in the app. Each builder first sets its answers on one shared local server, then
 * has withInsightsServer() point the app at it, sign in a fake user, show the page and run the
 * event loop until the page reports its data. Only then are the address and the sign-in taken back
 * and the page returned. The answers must therefore be in place before the page is built.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/config/env_config.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/insights/memory_graph_controller.h"
#include "app/features/insights/memory_graph_screen.h"
#include "app/features/insights/session_graph_screen.h"
#include "app/features/insights/session_graph_state.h"
#include "app/features/insights/session_overview_views.h"
#include "app/platform/plugin_registry.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/task_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

using Json = nlohmann::ordered_json;

// A local server answering the insight pages' requests with fixed data. The pages load from it
// while they are built; the app's address goes back to what it was afterwards.
FakeHttpServer& insightsGalleryServer()
{
    // Runs once, on the first call: the server starts listening and a fake connectivity plugin is
    // registered. The server is never deleted, so its address holds for every later screen.
    static FakeHttpServer* server = [] {
        auto* s = new FakeHttpServer;
        s->listen();
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeConnectivity>());
        return s;
    }();
    return *server;
}

// Builds the page, shows it in a Navigator and waits until loaded() returns true. loaded()
// receives exactly the widget that build() returned, so it may cast it back to that type. It is
// called again on each pass and must bear repetition.
template <class Build> QWidget* withInsightsServer(Build build, const std::function<bool(QWidget*)>& loaded)
{
    const QString previous = EnvConfig::apiBaseUrl();
    EnvConfig::setApiBaseUrlOverride(insightsGalleryServer().baseUrl().toString());
    // Valid for a year, 31'536'000 s, so the token cannot run out while a page loads.
    const QString token = FakeAuthClient::idTokenExpiringIn(365 * 24 * 3600);
    UserSession::instance().saveUserId(QStringLiteral("gallery-user"));
    // Saving is asynchronous; waiting here makes sure the token is stored before the page sends
    // its first request.
    TaskTest::waitForTask(UserSession::instance().saveToken(token));
    // The memory requests speak for the signed-in session, held only while the page loads.
    auto auth = std::make_unique<FakeAuthClient>();
    // Has to come before the registration, since the move leaves auth null.
    auth->signIn(token);
    PluginRegistry::instance().registerPlugin(std::move(auth));
    auto* navigator = new Navigator;
    QWidget* screen = build();
    navigator->push(screen);
    navigator->resize(420, 900);
    navigator->show();
    QElapsedTimer elapsed;
    elapsed.start();
    // Replies arrive through the event loop, so it is run in slices of at most 10 ms. After 3 s
    // the wait ends regardless, and the page is returned in whatever state it has reached.
    while (!loaded(screen) && elapsed.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EnvConfig::setApiBaseUrlOverride(previous);
    // From here on the registry no longer offers the fake sign-in to screens built later.
    PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(AuthClientPlugin::kChannel));
    return navigator;
}

// Both variants share the numbers, such as the duration of 754 s, or 12 min 34 s; only the summary
// and takeaways differ. The inner braces make the summary a list of one text, while takeaways is a
// plain string.
Json galleryOverview(bool ready, bool longSummary)
{
    // Eight values from -0.2 to 0.8, so the curve has a point below zero as well.
    Json scores = { -0.2, 0.1, 0.35, 0.2, 0.6, 0.75, 0.5, 0.8 };
    if (!ready)
        return { { "session_duration", 754.0 }, { "sentiment_scores", scores }, { "total_messages", 14 },
            { "session_summary", { "Summary generation in progress - please check back in a moment" } },
            { "takeaways", "Generating insights - please check back in a moment" },
            { "start_time", "2026-01-12T19:42:00Z" } };
    std::string summary = "You opened up about a **demanding week at work** and how little sleep you have had.\n\n"
                          "- You noticed that evenings feel *rushed*\n- You want a calmer start to the day";
    // Adds a heading and two more paragraphs to the Markdown, to show how the page copes with
    // longer text.
    if (longSummary) {
        summary += "\n\n## What stood out\n\nYou kept coming back to the feeling of never quite catching up. "
                   "Naming it helped: by the end you had two small steps you could try this week.\n\n"
                   "You also talked about your sister's visit and how much you look forward to it.";
    }
    return { { "session_duration", 754.0 }, { "sentiment_scores", scores }, { "total_messages", 14 },
        { "session_summary", { summary } },
        { "takeaways", "**Rest is productive.** A short wind-down routine may help you sleep sooner." },
        { "start_time", "2026-01-12T19:42:00Z" } };
}

QWidget* sessionDetails(bool ready, bool longSummary, int tab = 0)
{
    FakeHttpServer& server = insightsGalleryServer();
    server.on("GET", "/getSessionOverview", FakeResponse::json(galleryOverview(ready, longSummary)));
    server.on("GET", "/getChatHistory",
        FakeResponse::json({ { "messages",
            { { { "sender", "user" }, { "message_text", "Work has been a lot this week." }, { "timestamp", 1 } },
                { { "sender", "assistant" },
                    { "message_text", "That sounds draining. What part of it weighs on you most?" },
                    { "timestamp", 2 } },
                { { "sender", "user" }, { "message_text", "Probably the evenings. I never switch off." },
                    { "timestamp", 3 } } } } }));
    // Both background jobs are merely accepted with 202. The overview route keeps its fixed
    // answer, so the waiting screen never turns into a finished one.
    server.on("POST", "/background/generate-summary/{id}", FakeResponse::json({ { "status", "queued" } }, 202));
    server.on("POST", "/background/update-analytics/{id}", FakeResponse::json({ { "status", "queued" } }, 202));
    // The page counts as loaded once its overview has a value; the chat history is not waited for.
    return withInsightsServer(
        [tab] {
            auto* screen = new SessionGraphScreen(QStringLiteral("gallery-session"), 0, QStringLiteral("Work stress"));
            // Any tab value other than 1 leaves the page on the tab it opens with.
            if (tab == 1)
                screen->tabs()->setCurrentIndex(1);
            return screen;
        },
        [](QWidget* w) { return static_cast<SessionGraphScreen*>(w)->state().overview().has_value(); });
}

// The list, the HTTP status and the delay together choose between filled, empty, failed and
// loading pages. The other routes answer the same way each time, with an empty graph and plain
// successes.
QWidget* memories(const Json& list, int status = 200, bool expand = false, bool answered = true)
{
    FakeHttpServer& server = insightsGalleryServer();
    server.on("POST", "/getMemoryGraph", FakeResponse::json({ { "triplets", Json::array() } }));
    FakeResponse answer = FakeResponse::json({ { "memories", list } }, status);
    // Unanswered while the gallery draws: the page stays in its loading state.
    answer.delayMs = answered ? 0 : 60'000;
    server.on("POST", "/getCanonicalMemories", answer);
    server.on("POST", "/extractMemories", FakeResponse::json({ { "status", "completed" } }));
    server.on("POST", "/memoryFeedback", FakeResponse::json({ { "success", true } }));
    return withInsightsServer([] { return new MemoryGraphScreen; },
        [expand, answered](QWidget* w) {
            auto* screen = static_cast<MemoryGraphScreen*>(w);
            // The answer is 60 s away, so waiting for it would only use up the full 3 s. Returning
            // true at once hands the page over while it is still loading.
            if (!answered)
                return true;
            // Asks about loading rather than about data, so that an empty list or a failed request
            // can end the wait too.
            if (screen->controller().isLoading())
                return false;
            // togglePossible() flips the section, and this function may run more than once;
            // without the check a second pass would close it again.
            if (expand && !screen->controller().possibleExpanded())
                screen->controller().togglePossible();
            return true;
        });
}

Json galleryMemory(const char* key, const char* summary, const char* section, const char* status, const char* entity)
{
    return { { "canonical_key", key }, { "summary_text", summary }, { "section", section }, { "status", status },
        { "entity_label", entity }, { "last_seen_at", "2026-01-12T19:42:00Z" } };
}

// Five active memories and two possible ones, m6 and m7, spread over four sections. Some have no
// entity label. As each element is an object, the braces give a JSON array.
Json galleryMemories()
{
    return { galleryMemory(
                 "m1", "You are a nurse working night shifts at the city hospital.", "about_you", "active", "Work"),
        galleryMemory("m2", "You enjoy long walks by the river on your days off.", "about_you", "active", ""),
        galleryMemory("m3", "You want to sleep before midnight on work nights.", "current_goals", "active", "Sleep"),
        galleryMemory(
            "m4", "You have not yet told your manager about the schedule change.", "open_loops", "active", "Work"),
        galleryMemory("m5", "Your sister Ana is visiting in March.", "people_places", "active", "Ana"),
        galleryMemory("m6", "You might be thinking about a new job.", "current_goals", "possible", ""),
        galleryMemory("m7", "You may prefer mornings for hard talks.", "about_you", "possible", "") };
}

} // namespace

GALLERY_SCREEN("session-details", QSize(420, 1400), [] { return sessionDetails(true, false); });
GALLERY_SCREEN("session-details-long", QSize(420, 1400), [] { return sessionDetails(true, true); });
GALLERY_SCREEN("session-details-waiting", QSize(420, 1200), [] { return sessionDetails(false, false); });
GALLERY_SCREEN("session-details-messages", QSize(420, 900), [] { return sessionDetails(true, false, 1); });
GALLERY_SCREEN("memories", QSize(420, 1400), [] { return memories(galleryMemories()); });
// expand follows status in the parameter list, so the default 200 has to be written out here.
GALLERY_SCREEN("memories-wide", QSize(760, 1100), [] { return memories(galleryMemories(), 200, true); });
GALLERY_SCREEN("memories-empty", QSize(420, 700), [] { return memories(Json::array()); });
GALLERY_SCREEN("memories-loading", QSize(420, 700), [] { return memories(Json::array(), 200, false, false); });
GALLERY_SCREEN("memories-error", QSize(420, 700), [] { return memories(Json::array(), 500); });
