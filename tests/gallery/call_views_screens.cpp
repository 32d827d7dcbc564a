/*
 * Builds the call pages from made-up participants, with no real call behind them. The layout pages
 * share galleryVideoConfig, which cuts one fixed list of people to the wanted size and draws a
 * gradient in place of the camera. The bar, control and tile pages stack their widgets in the
 * column of a GalleryVideoBackdrop. A few flags are derived from the participant count or from the
 * expanded flag, so one helper yields two contrasting pages.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/features/call/views/audio_call_overlay.h"
#include "app/features/call/views/call_controls.h"
#include "app/features/call/views/draggable_pip_controller.h"
#include "app/features/call/views/grid_layout.h"
#include "app/features/call/views/hybrid_video_tile_view.h"
#include "app/features/call/views/left_side_controls.h"
#include "app/features/call/views/network_warning_banner.h"
#include "app/features/call/views/pinned_layout.h"
#include "app/features/call/views/pip_layout.h"
#include "app/features/call/views/real_mode_video_tile.h"
#include "app/features/call/views/split_view_layout.h"
#include "app/features/call/views/standalone_reaction_button.h"
#include "app/features/call/views/utility_bar.h"
#include "app/features/call/views/video_call_top_bar.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A stand-in for the call's video under the bars: a dim gradient like a dark room.
class GalleryVideoBackdrop : public QWidget {
public:
    // The layout must stay a QVBoxLayout, because the page helpers fetch it with layout() and
    // static_cast it to that type without a check.
    GalleryVideoBackdrop()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 16, 0, 16);
        layout->setSpacing(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The gradient runs from corner to corner and is built from the current size on each
        // paint, so it follows a resize.
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, argb(AppColors::wine));
        gradient.setColorAt(1, argb(AppColors::nearBlack));
        painter.fillRect(rect(), gradient);
    }
};

// Turns milliseconds into minutes and two-digit seconds, dropping any part of a second: 95,000 ms
// gives 95 s and so "1:35", and 18,000 ms gives "0:18". There is no hour field, so an hour or more
// would show as minutes, for example "62:05" for 3,725,000 ms.
QString callDurationText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QWidget* galleryTopBars()
{
    auto* page = new GalleryVideoBackdrop;
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    // Only the first person has mic and camera flags. The second map holds just a name, so the bar
    // has to supply its own defaults for the absent keys.
    const QList<QVariantMap> pair { { { "name", "Maya" }, { "isMicOn", false }, { "isVideoOn", false } },
        { { "name", "You" } } };
    struct Case {
        qint64 seconds;
        bool open;
        VideoCallTopBar::ConnectionQuality quality;
    };
    // Six bars in a column, with times in seconds that are multiplied by 1000 below. The last two
    // both have zero elapsed time and differ in the open flag and the connection quality.
    for (const Case& c : { Case { 95, false, VideoCallTopBar::ConnectionQuality::excellent },
             Case { 75, false, VideoCallTopBar::ConnectionQuality::poor },
             Case { 52, false, VideoCallTopBar::ConnectionQuality::good },
             Case { 18, false, VideoCallTopBar::ConnectionQuality::good },
             Case { 0, false, VideoCallTopBar::ConnectionQuality::disconnected },
             Case { 0, true, VideoCallTopBar::ConnectionQuality::good } }) {
        layout->addWidget(new VideoCallTopBar({ .partnerName = QStringLiteral("Maya Lindqvist"),
            .isDMCall = c.open,
            .callDurationMs = c.seconds * 1000,
            .connectionQuality = c.quality,
            .participants = pair,
            .formatDuration = callDurationText }));
    }
    // The group bar: three people and no partner name, with the remaining settings left at their
    // defaults. Its 110,000 ms are formatted as "1:50".
    layout->addWidget(new VideoCallTopBar({ .callDurationMs = 110'000,
        .participants = { { { "name", "Maya" } }, { { "name", "You" } }, { { "name", "Ari" } } },
        .formatDuration = callDurationText }));
    layout->addWidget(new NetworkWarningBanner(false));
    layout->addWidget(new NetworkWarningBanner(true));
    layout->addStretch(1);
    return page;
}

// Builds both control pages from one flag. Expanded also means the mic is off in the call
// controls, the reaction button was extended and the messages entry is on with 3 unread. Collapsed
// turns these round and passes 120 unread, a three-digit count.
QWidget* galleryControls(bool expanded)
{
    auto* page = new GalleryVideoBackdrop;
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->setContentsMargins(16, 16, 16, 24);
    layout->addWidget(new StandaloneReactionButton({ .wasExtended = expanded }), 0, Qt::AlignRight);
    // The only row with a stretch factor: it takes the spare height and so pushes the call
    // controls and the utility bar to the bottom.
    layout->addWidget(new LeftSideControls({ .isMicEnabled = true, .isVideoEnabled = false }), 1, Qt::AlignLeft);
    layout->addWidget(new CallControls({ .isMicEnabled = !expanded, .isVideoEnabled = true, .isExpanded = expanded }),
        0, Qt::AlignRight);
    layout->addWidget(new UtilityBar({ .showMessages = expanded, .unreadCount = expanded ? 3 : 120 }));
    return page;
}

// The room's people: the partner, the local user's persona, then the group; one without a
// camera, one muted.
VideoTileConfig galleryVideoConfig(int count)
{
    const QList<QVariantMap> people {
        { { "name", "Maya Lindqvist" } },
        { { "name", "Jordan Vale" } },
        { { "name", "Sam Ortiz" }, { "isMicOn", false } },
        { { "name", "Rae Kim" }, { "isVideoOn", false } },
    };
    // mid() copies the first count entries and simply stops at the end of the list if count is
    // larger. The persona name repeats the second entry, so the two must change together, and a
    // count below 2 would leave that person out.
    return VideoTileConfig { .participants = people.mid(0, count),
        .cameraPreviewBuilder = [] { return new GalleryVideoBackdrop; },
        .localPersonaName = QStringLiteral("Jordan Vale") };
}

QWidget* galleryPiPLayout(int count)
{
    // The room would hold the controller; the gallery keeps one for its pages.
    static DraggablePiPController controller;
    // The layout receives the controller's address, so the controller has to outlive the page;
    // being static, it does, and both picture-in-picture pages share its state. More than two
    // people also switches the page to the swapped and minimized form, so the 2 and 4 pages show
    // both variants.
    return new PiPLayout({ .config = galleryVideoConfig(count),
        .isViewSwapped = count > 2,
        .pipCorner = PiPCorner::topRight,
        .isPiPMinimized = count > 2,
        .pipController = &controller,
        .highlightedCorner = PiPCorner::topLeft });
}

// The four panels of a live tile without video, and a live tile with a frame.
QWidget* galleryTilePanels()
{
    auto* page = new GalleryVideoBackdrop;
    auto* grid = new QGridLayout;
    // Adding the grid to the page's column first means tiles put into it later become children of
    // the page.
    static_cast<QVBoxLayout*>(page->layout())->addLayout(grid, 1);
    grid->setContentsMargins(8, 0, 8, 0);
    grid->setSpacing(8);
    const auto attendee = [](bool videoOn, std::optional<int> tile) {
        MeetingAttendee partner;
        partner.attendeeId = QStringLiteral("maya");
        partner.isVideoOn = videoOn;
        partner.videoTileId = tile;
        return partner;
    };
    // Each case pairs the tile's first constructor flag with the attendees it is shown. The
    // attendee steps go from nobody, to camera off, to camera on without a tile id, to camera on
    // with one.
    const QList<std::pair<bool, MeetingAttendeeMap>> cases {
        { true, {} },
        { false, {} },
        { false, { attendee(false, std::nullopt) } },
        { false, { attendee(true, std::nullopt) } },
        { false, { attendee(true, 7) } },
    };
    for (int i = 0; i < cases.size(); ++i) {
        auto* tile = new RealModeVideoTile(cases[i].first, false);
        tile->showAttendees(cases[i].second);
        // Asked for after showAttendees, since the attendees decide what the tile displays. A tile
        // without a video view returns null and gets no frame.
        if (HybridVideoTileView* video = tile->videoView()) {
            // A new QImage has undefined pixels, so the gradient fills the whole frame. The
            // painter is ended before the image is handed over, so nothing is still drawing on it.
            QImage frame(1280, 720, QImage::Format_RGB32);
            QPainter painter(&frame);
            QLinearGradient gradient(0, 0, 1280, 720);
            gradient.setColorAt(0, argb(AppColors::wine));
            gradient.setColorAt(1, argb(AppColors::cerulean));
            painter.fillRect(frame.rect(), gradient);
            painter.end();
            video->showFrame(frame);
        }
        // Fills two columns row by row: i = 3 lands in row 1, column 1, and i = 4 starts row 2 on
        // its own.
        grid->addWidget(tile, i / 2, i % 2);
    }
    return page;
}

} // namespace

GALLERY_SCREEN("call-views-layout-pip-2", QSize(420, 860), [] { return galleryPiPLayout(2); });
GALLERY_SCREEN("call-views-layout-pip-4", QSize(420, 860), [] { return galleryPiPLayout(4); });
GALLERY_SCREEN("call-views-layout-split-2", QSize(420, 860),
    [] { return new SplitViewLayout({ .config = galleryVideoConfig(2) }); });
GALLERY_SCREEN("call-views-layout-split-4", QSize(900, 560),
    [] { return new SplitViewLayout({ .config = galleryVideoConfig(4), .isViewSwapped = true }); });
GALLERY_SCREEN("call-views-layout-pinned-2", QSize(420, 860),
    [] { return new PinnedLayout({ .config = galleryVideoConfig(2) }); });
// Counted from zero, entry 2 of the list is the muted participant.
GALLERY_SCREEN("call-views-layout-pinned-4", QSize(420, 860), [] {
    return new PinnedLayout({ .config = galleryVideoConfig(4), .focusedParticipantIndex = 2, .isGroupRoom = true });
});
GALLERY_SCREEN(
    "call-views-layout-grid-2", QSize(420, 860), [] { return new GridLayout({ .config = galleryVideoConfig(2) }); });
GALLERY_SCREEN("call-views-layout-grid-4", QSize(900, 560),
    [] { return new GridLayout({ .config = galleryVideoConfig(4), .isGroupRoom = true }); });
GALLERY_SCREEN("call-views-tile-panels", QSize(420, 860), [] { return galleryTilePanels(); });

// The call's shared bars and controls over a stand-in for the video: the top bar in each state
// of its timer pill and in a group, the connection banners, the control clusters opened and folded
// with the utility row and its badges and the heart and end column (heart filled once extended), and the audio-only
// view of a call between friends.
GALLERY_SCREEN("call-views-top-bars", QSize(420, 700), [] { return galleryTopBars(); });
GALLERY_SCREEN("call-views-controls-expanded", QSize(420, 760), [] { return galleryControls(true); });
GALLERY_SCREEN("call-views-controls-collapsed", QSize(420, 760), [] { return galleryControls(false); });
// 3,725,000 ms is 1 hour, 2 minutes and 5 seconds, so this page shows how the overlay writes a
// time past the hour.
GALLERY_SCREEN("call-views-audio-only", QSize(420, 860), [] {
    return new AudioCallOverlay({ .partnerName = QStringLiteral("Maya Lindqvist"),
        .isMicEnabled = false,
        .isSpeakerOn = true,
        .elapsedMs = 3'725'000 });
});
