/*
 * Shows what a user sees after a video call: the results page, the reflection card, the
 * conversation tab of a past call and the clip player. The builders make a call or room of a
 * chosen length and then settle or fail the transcript watch directly, so the state shown comes
 * from literals rather than from polling. Where no answer is given, the widget is left waiting.
 * Parts that are not whole screens are placed on a page painted in the theme's background.
 */
#include "tests/gallery/gallery_registry.h"

#include "tests/gallery/gallery_helpers.h"

#include "app/core/design/talvio_theme.h"
#include "app/features/results/clip_player_screen.h"
#include "app/features/results/conversation_reflection_card.h"
#include "app/features/results/conversation_reflection_controller.h"
#include "app/features/results/conversation_tab.h"
#include "app/features/results/transcript_watch.h"
#include "app/features/results/video_call_results_controller.h"
#include "app/features/results/video_call_results_screen.h"
#include "app/models/video_transcript_data.h"
#include "app/platform/plugin_registry.h"
#include "packages/core/clock/clock.h"
#include "tests/support/fake_network_video_player.h"
#include "tests/support/virtual_clock.h"

#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace {

// One answer with each insight section filled, used by the results page and the conversation tab
// alike, so changing a text here changes several pictures. It is parsed afresh at each use.
const char* const kGalleryInsights = R"({"status":"completed","insights":{
 "who_you_met":{"description":"Priya is a nurse from Leeds who spends her weekends hiking the Dales.",
  "what_matters_to_them":["family","long walks","honesty"]},
 "how_it_went":{"story":"You found common ground in travel within minutes and kept each other laughing.",
  "connection_level":"deep","honest_assessment":"Easy and warm; you let her lead the harder topics."},
 "what_you_did_well":{"description":"You asked follow-up questions instead of waiting for your turn.",
  "specific_example":"What made you pick nursing?"},
 "self_discovery":{"insight":"You light up when talking about places you have never been.",
  "topics_that_lit_you_up":["travel","mountains"]},
 "one_thing_to_try":{"suggestion":"Share one story of your own when the talk turns personal.",
  "why_this_might_help":"It makes the exchange feel mutual."},
 "if_you_connect_again":{"unexplored_topics":["books","her hiking plans"],
  "questions_to_ask":["How did the Pennine Way go?"]}}})";

// The end time is fixed rather than read from the clock, so the date in a picture does not move
// from one run to the next. The room and session share one id.
VideoSessionResult galleryCall(qint64 ms, SessionEndReason reason = SessionEndReason::completed)
{
    VideoSessionResult result;
    result.sessionId = QStringLiteral("room-gallery");
    result.roomId = QStringLiteral("room-gallery");
    result.durationMs = ms;
    result.reason = reason;
    result.partnerId = QStringLiteral("partner-priya");
    result.partnerName = QStringLiteral("Priya");
    result.endTime = QDateTime(QDate(2026, 1, 15), QTime(21, 5));
    return result;
}

VideoTranscriptData galleryTranscript(const char* json)
{
    return VideoTranscriptData::fromJson(Json::parse(json));
}

QWidget* results(
    qint64 ms, std::optional<const char*> transcript, SessionEndReason reason = SessionEndReason::completed)
{
    auto* screen = new VideoCallResultsScreen(galleryCall(ms, reason));
    // This asks whether a transcript was given, not whether the pointer is null. To leave the page
    // waiting pass std::nullopt: a nullptr would count as a value and go on to the parser.
    if (transcript)
        screen->controller()->transcriptWatch()->settle(galleryTranscript(*transcript));
    return screen;
}

// A page in the theme's background colour, for a part that is drawn over the screen holding it.
std::pair<QWidget*, QVBoxLayout*> resultsGalleryPage(const QMargins& margins)
{
    auto* page = new QWidget;
    // A plain QWidget that is a child of another does not paint its palette's background by
    // itself; without this the colour set below could be missing once the page sits inside a
    // parent.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, TalvioTheme::scaffoldBg());
    page->setPalette(palette);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(margins);
    return { page, column };
}

// A reflection card in one of its phases, on the page's background.
QWidget* reflection(bool pastPause, const std::function<void(ConversationReflectionController&)>& steps)
{
    auto [page, column] = resultsGalleryPage(QMargins(20, 24, 20, 24));
    // Declared outside the block because the card outlives the virtual clock, which ends with the
    // block.
    ConversationReflectionCard* card = nullptr;
    {
        // The thank-you pause passes on a clock of the gallery's own, at the page's time of day
        // (which picks the theme).
        VirtualClock clock(Clock::instance().now());
        // Created while the virtual clock exists, so that the pause the card begins can be passed
        // by advance() without real waiting.
        card = new ConversationReflectionCard(QStringLiteral("room-gallery"), QStringLiteral("partner-priya"));
        if (pastPause)
            clock.advance(ConversationReflectionController::kPrePauseMs);
        // The steps come after the pause, since the answers they give belong to the question that
        // follows it. With pastPause false the clock has not moved and the card is still in its
        // pause.
        steps(*card->controller());
    }
    column->addWidget(card);
    // The stretch takes the spare height, which keeps the card at the top in its own size instead
    // of being pulled over the page.
    column->addStretch(1);
    return page;
}

VideoRoom galleryRoom(qint64 seconds)
{
    VideoRoom room;
    room.roomId = QStringLiteral("room-gallery");
    room.createdAt = *IsoDateTime::parse(QStringLiteral("2026-01-15T20:55:00Z"));
    // Start and creation coincide, so the call's length is the whole span to endedAt. The seconds
    // are scaled to microseconds: 425 becomes 425,000,000, which puts the end at 21:02:05 for a
    // room created at 20:55:00.
    room.startedAt = room.createdAt;
    room.endedAt
        = IsoDateTime::fromMicrosecondsSinceEpoch(room.createdAt.microsecondsSinceEpoch() + seconds * 1'000'000);
    return room;
}

// The conversation tab on the page's background, as the session detail shows it; finish sets its
// transcript (or its error).
QWidget* tab(qint64 seconds, const std::function<void(TranscriptWatch&)>& finish = {})
{
    auto [page, column] = resultsGalleryPage(QMargins());
    auto* view = new ConversationTab(galleryRoom(seconds));
    // A default-made std::function is false, so a caller that gives no finish gets a tab whose
    // watch is still waiting.
    if (finish)
        finish(*view->transcriptWatch());
    column->addWidget(view);
    return page;
}

// A string literal picks this overload and a lambda the one above. The captured pointer is used
// before tab() returns, so it need not live longer than the call.
QWidget* tab(qint64 seconds, const char* transcript)
{
    return tab(seconds, [transcript](TranscriptWatch& watch) { watch.settle(galleryTranscript(transcript)); });
}

ClipItem galleryClip()
{
    // The video address is left unset here, because it is what separates the two clip player
    // screens below.
    ClipItem clip;
    clip.clipId = QStringLiteral("clip-gallery");
    clip.captionText = QStringLiteral("When we both realised we had hiked the same trail");
    clip.category = QStringLiteral("funny");
    clip.durationS = 14.2;
    return clip;
}

} // namespace

// The page after a call: too short for insights, waiting for them, with all six cards, with a
// summary only, and after a lost connection.
GALLERY_SCREEN("results-too-short", QSize(420, 1100), [] { return results(29'000, std::nullopt); });
// Like the too-short page, this one gets no transcript. Only the length differs, 185 seconds
// against 29, and that alone decides between waiting and too short.
GALLERY_SCREEN("results-loading", QSize(420, 1300), [] { return results(185'000, std::nullopt); });
GALLERY_SCREEN("results-insights", QSize(420, 2600), [] { return results(725'000, kGalleryInsights); });
GALLERY_SCREEN("results-summary", QSize(420, 1300), [] {
    return results(
        125'000, R"({"status":"completed","transcript":{"summary":"You talked about hiking and favourite trails."}})");
});
// Two things differ from a normal call here: the session ended by disconnection, and the
// transcript came back with a failed status.
GALLERY_SCREEN("results-lost-connection", QSize(420, 1300),
    [] { return results(95'000, R"({"status":"failed"})", SessionEndReason::disconnected); });

// At the window's size: the insights arrive after the page opened, and the page is read to its end.
GALLERY_SCREEN("results-insights-end", kGalleryWindow, [] {
    auto* screen = new VideoCallResultsScreen(galleryCall(725'000));
    // results() would settle the transcript before returning, so the page is built by hand here
    // and the answer put off. The timer is started before the scrolling begins, so that the
    // insights can arrive while the page is already open.
    ClockTimer::singleShot(800, screen,
        [screen] { screen->controller()->transcriptWatch()->settle(galleryTranscript(kGalleryInsights)); });
    galleryScrollToEnd(screen, 1500);
    return screen;
});

// The reflection card's phases.
GALLERY_SCREEN("reflection-pause", QSize(420, 260), [] { return reflection(false, [](auto&) {}); });
GALLERY_SCREEN(
    "reflection-question", QSize(420, 260), [] { return reflection(true, [](ConversationReflectionController&) {}); });
GALLERY_SCREEN("reflection-chips", QSize(420, 300), [] {
    return reflection(true,
        [](ConversationReflectionController& c) { c.onAnswer(ConversationReflectionController::ConnectAgain::no); });
});
// The order follows the card: answering no brings up the chips, the felt_unsafe chip leads to the
// list of concerns, and two of those are then switched on.
GALLERY_SCREEN("reflection-safety", QSize(420, 460), [] {
    return reflection(true, [](ConversationReflectionController& c) {
        c.onAnswer(ConversationReflectionController::ConnectAgain::no);
        c.onChipTap(QStringLiteral("felt_unsafe"));
        c.toggleConcern(QStringLiteral("age_misrepresentation"));
        c.toggleConcern(QStringLiteral("spam"));
    });
});

// The conversation tab of a past call.
GALLERY_SCREEN("conversation-tab-too-short", QSize(420, 700), [] { return tab(45); });
GALLERY_SCREEN("conversation-tab-loading", QSize(420, 700), [] { return tab(300); });
GALLERY_SCREEN("conversation-tab-insights", QSize(420, 2200), [] { return tab(425, kGalleryInsights); });
// The two raw strings are joined by the compiler into one JSON text. Unlike the results summary
// above, this one also carries key topics.
GALLERY_SCREEN("conversation-tab-summary", QSize(420, 700), [] {
    return tab(425,
        R"({"status":"completed","transcript":{"summary":"You compared notes on the Dales.",)"
        R"("key_topics":["hiking","nursing","Leeds"]}})");
});
// Here the watch settles normally with an answer that says failed. The next screen takes the other
// path, where the watch itself fails with a message and no transcript is delivered.
GALLERY_SCREEN("conversation-tab-nothing", QSize(420, 700), [] { return tab(425, R"({"status":"failed"})"); });
GALLERY_SCREEN("conversation-tab-error", QSize(420, 700),
    [] { return tab(425, [](TranscriptWatch& watch) { watch.fail(QStringLiteral("The poll broke")); }); });

// The clip player while the clip loads (no video is decoded in the gallery) and when it fails.
GALLERY_SCREEN("clip-player-playing", QSize(420, 860), [] {
    // The plugin has to be in the registry before the screen is constructed, so that the screen
    // finds it when it asks for a player.
    PluginRegistry::instance().registerPlugin(std::make_unique<FakeNetworkVideoPlayerPlugin>());
    ClipItem clip = galleryClip();
    clip.videoUrl = QStringLiteral("https://cdn.talvio.app/clips/clip-gallery.mp4");
    return new ClipPlayerScreen(clip);
});
GALLERY_SCREEN("clip-player-error", QSize(420, 860), [] {
    ClipItem clip = galleryClip();
    // galleryClip() sets no address either; the reset spells out that a clip without one is what
    // brings up the error.
    clip.videoUrl.reset();
    return new ClipPlayerScreen(clip);
});
