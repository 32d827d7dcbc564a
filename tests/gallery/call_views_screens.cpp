#include "tests/gallery/gallery_registry.h"

#include "app/features/call/views/audio_call_overlay.h"
#include "app/features/call/views/call_controls.h"
#include "app/features/call/views/left_side_controls.h"
#include "app/features/call/views/network_warning_banner.h"
#include "app/features/call/views/standalone_reaction_button.h"
#include "app/features/call/views/utility_bar.h"
#include "app/features/call/views/video_call_top_bar.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A stand-in for the call's video under the bars: a dim gradient like a dark room.
class GalleryVideoBackdrop : public QWidget {
public:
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
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, argb(AppColors::wine));
        gradient.setColorAt(1, argb(AppColors::nearBlack));
        painter.fillRect(rect(), gradient);
    }
};

QString galleryClock(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QWidget* galleryTopBars()
{
    auto* page = new GalleryVideoBackdrop;
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    const QList<QVariantMap> pair { { { "name", "Maya" }, { "isMicOn", false }, { "isVideoOn", false } },
        { { "name", "You" } } };
    struct Case {
        qint64 seconds;
        bool open;
        VideoCallTopBar::ConnectionQuality quality;
    };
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
            .formatDuration = galleryClock }));
    }
    layout->addWidget(new VideoCallTopBar({ .callDurationMs = 110'000,
        .participants = { { { "name", "Maya" } }, { { "name", "You" } }, { { "name", "Ari" } } },
        .formatDuration = galleryClock }));
    layout->addWidget(new NetworkWarningBanner(false));
    layout->addWidget(new NetworkWarningBanner(true));
    layout->addStretch(1);
    return page;
}

QWidget* galleryControls(bool expanded)
{
    auto* page = new GalleryVideoBackdrop;
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->setContentsMargins(16, 16, 16, 24);
    layout->addWidget(new StandaloneReactionButton({ .wasExtended = expanded }), 0, Qt::AlignRight);
    layout->addWidget(new LeftSideControls({ .isMicEnabled = true, .isVideoEnabled = false }), 1, Qt::AlignLeft);
    layout->addWidget(new CallControls({ .isMicEnabled = !expanded, .isVideoEnabled = true, .isExpanded = expanded }),
        0, Qt::AlignRight);
    layout->addWidget(new UtilityBar({ .showMessages = expanded, .unreadCount = expanded ? 3 : 120 }));
    return page;
}

} // namespace

// The call's shared bars and controls over a stand-in for the video: the top bar in each state
// of its timer pill and in a group, the connection banners, the control clusters opened and folded
// with the utility row and its badges and the heart and end column (heart filled once extended), and the audio-only
// view of a call between friends.
GALLERY_SCREEN("call-views-top-bars", QSize(420, 700), [] { return galleryTopBars(); });
GALLERY_SCREEN("call-views-controls-expanded", QSize(420, 760), [] { return galleryControls(true); });
GALLERY_SCREEN("call-views-controls-collapsed", QSize(420, 760), [] { return galleryControls(false); });
GALLERY_SCREEN("call-views-audio-only", QSize(420, 860), [] {
    return new AudioCallOverlay({ .partnerName = QStringLiteral("Maya Lindqvist"),
        .isMicEnabled = false,
        .isSpeakerOn = true,
        .elapsedMs = 3'725'000 });
});
