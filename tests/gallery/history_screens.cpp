/*
 * Registers gallery screens for the match history list, a session's detail page and the clips tab
 * in each of its states. Fixed rooms dated back from the clock are the common source: the list
 * screen's controller takes them all, while the detail page takes the first item they collapse to.
 * The clips screens build on that same detail page and push a state with matching clips into its
 * tab. The user id "me" runs through rooms, clips and present() calls, so it has to stay the same
 * everywhere.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/features/history/clips_tab.h"
#include "app/features/history/match_history_controller.h"
#include "app/features/history/match_history_screen.h"
#include "app/features/history/session_detail_screen.h"
#include "app/features/results/conversation_tab.h"
#include "app/features/results/transcript_watch.h"
#include "app/models/video_transcript_data.h"
#include "packages/core/clock/clock.h"

namespace {

// Counts back from Clock's time in microseconds, 60'000'000 to the minute. 42 minutes are already
// 2'520'000'000, more than a 32-bit int holds, so the sum stays in qint64.
IsoDateTime historyGalleryAgo(qint64 minutes)
{
    return IsoDateTime::fromMicrosecondsSinceEpoch(
        IsoDateTime::fromDateTime(Clock::instance().now()).microsecondsSinceEpoch() - minutes * 60'000'000LL);
}

// The room starts when it is created and ends the given seconds later. With 42 minutes ago and 760
// s, it ended 1'760 s ago, or 29 min 20 s. Nothing stops the end from lying in the future if
// seconds exceeds the age.
VideoRoom historyGalleryRoom(
    const QString& id, qint64 minutesAgo, qint64 seconds, const QString& partnerId, const QString& name)
{
    VideoRoom room;
    room.roomId = id;
    room.roomType = QStringLiteral("ONE_ON_ONE");
    room.createdAt = historyGalleryAgo(minutesAgo);
    room.startedAt = room.createdAt;
    room.endedAt
        = IsoDateTime::fromMicrosecondsSinceEpoch(room.createdAt.microsecondsSinceEpoch() + seconds * 1'000'000);
    VideoParticipant me;
    me.userId = QStringLiteral("me");
    me.joinedAt = room.createdAt;
    VideoParticipant partner;
    partner.userId = partnerId;
    partner.username = name;
    partner.joinedAt = room.createdAt;
    room.participants = QList<VideoParticipant> { me, partner };
    return room;
}

// Newest first, from 42 minutes to 12 days old. Priya has two rooms, r-1 and r-3, so there is a
// repeated partner to collapse. The ids of Jonah, Sam and Rex are repeated in "history-list" and
// must be changed there too.
QList<VideoRoom> historyGalleryRooms()
{
    return { historyGalleryRoom("r-1", 42, 760, "p-priya", "Priya"),
        historyGalleryRoom("r-2", 60 * 26, 245, "p-jonah", "Jonah"),
        historyGalleryRoom("r-3", 60 * 30, 380, "p-priya", "Priya"),
        historyGalleryRoom("r-4", 60 * 50, 45, "p-sam", "Sam Okafor"),
        historyGalleryRoom("r-5", 60 * 24 * 9, 900, "p-lena", "Lena"),
        historyGalleryRoom("r-6", 60 * 24 * 12, 130, "p-blocked", "Rex") };
}

SessionDetailScreen* historyGalleryDetail()
{
    const QList<VideoRoom> rooms = historyGalleryRooms();
    // first() needs a non-empty list, which the fixed rooms ensure.
    const MatchHistoryItem item = MatchHistoryItem::collapse(rooms, QStringLiteral("me")).first();
    return new SessionDetailScreen(item, item.latestRoom.roomId, false, false, {}, {});
}

// Only the fields that differ between clips are parameters. The video's file name comes from the
// id, so "c-1" ends in c-1.mp4, and ids should stay distinct.
ClipItem historyGalleryClip(
    const QString& id, const QString& render, const QString& consent, const QString& partner, const QString& caption)
{
    ClipItem clip;
    clip.clipId = id;
    clip.renderStatus = render;
    clip.consentStatus = consent;
    clip.partnerUserId = partner;
    clip.captionText = caption;
    clip.category = QStringLiteral("connection");
    clip.durationS = 14.6;
    clip.videoUrl = QStringLiteral("https://cdn.talvio.app/clips/") + id + QStringLiteral(".mp4");
    return clip;
}

// Only ready and rendering carry clips; loading, generating, none and error are presented with an
// empty list.
QWidget* historyGalleryClips(ClipsTabController::State state)
{
    SessionDetailScreen* screen = historyGalleryDetail();
    screen->selectTab(1);
    QList<ClipItem> clips;
    if (state == ClipsTabController::State::ready || state == ClipsTabController::State::rendering) {
        clips << historyGalleryClip("c-1", "completed", "consent_pending", "me",
            "The moment you both realised you grew up on the same street in Leeds")
              << historyGalleryClip(
                     "c-2", "completed", "approved", "p-priya", "Laughing about the dog joining the call");
        // The third clip is what sets the two states apart: failed under ready, still rendering
        // under rendering. The first two are completed in both.
        clips << (state == ClipsTabController::State::ready
                ? historyGalleryClip("c-3", "failed", "approved", "p-priya", "A quiet moment about family")
                : historyGalleryClip(
                    "c-3", "rendering", "consent_pending", "p-priya", "Talking about favourite books"));
    }
    screen->clipsTab()->controller()->present(state, clips, QStringLiteral("me"));
    return screen;
}

} // namespace

GALLERY_SCREEN("history-list", QSize(420, 860), [] {
    auto* screen = new MatchHistoryScreen;
    // Each of the three lists holds one partner id from historyGalleryRooms(), so a different row
    // is affected by each. An id without a room would leave nothing to see.
    screen->controller()->present(historyGalleryRooms(), QStringLiteral("me"), { QStringLiteral("p-blocked") },
        { QStringLiteral("p-jonah") }, { QStringLiteral("p-sam") });
    return screen;
});
GALLERY_SCREEN("history-empty", QSize(420, 860), [] {
    auto* screen = new MatchHistoryScreen;
    screen->controller()->present({}, QStringLiteral("me"), {}, {}, {});
    return screen;
});
GALLERY_SCREEN("history-detail-conversation", QSize(420, 1300), [] {
    SessionDetailScreen* screen = historyGalleryDetail();
    // If the tab is some other widget the cast gives null, and the page is returned without a
    // transcript.
    if (auto* tab = qobject_cast<ConversationTab*>(screen->conversationTab())) {
        tab->transcriptWatch()->settle(VideoTranscriptData::fromJson(Json::parse(
            R"({"status":"completed","transcript":{"summary":"You and Priya talked about hiking the Dales and what keeps you going.","key_topics":["hiking","family","books"]}})")));
    }
    return screen;
});
GALLERY_SCREEN(
    "history-clips-loading", QSize(420, 1100), [] { return historyGalleryClips(ClipsTabController::State::loading); });
GALLERY_SCREEN("history-clips-generating", QSize(420, 1100),
    [] { return historyGalleryClips(ClipsTabController::State::generating); });
// The two states with clips get 1500 of height, the others 1100.
GALLERY_SCREEN("history-clips-rendering", QSize(420, 1500),
    [] { return historyGalleryClips(ClipsTabController::State::rendering); });
GALLERY_SCREEN(
    "history-clips-ready", QSize(420, 1500), [] { return historyGalleryClips(ClipsTabController::State::ready); });
GALLERY_SCREEN(
    "history-clips-none", QSize(420, 1100), [] { return historyGalleryClips(ClipsTabController::State::none); });
GALLERY_SCREEN(
    "history-clips-error", QSize(420, 1100), [] { return historyGalleryClips(ClipsTabController::State::error); });
