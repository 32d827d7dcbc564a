#include "tests/gallery/gallery_registry.h"

#include "app/core/design/talvio_theme.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/requeue_notice.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"
#include "tests/support/virtual_clock.h"

#include <QPainter>

namespace {

MatchmakingWaitingScreen* mockSearch()
{
    return new MatchmakingWaitingScreen({ .token = QStringLiteral("gallery"),
        .interests = QStringList { QStringLiteral("faith") },
        .isMockMode = true });
}

// The requeue notice over its barrier, on the theme's page.
class RequeueNoticeBackdrop : public QWidget {
public:
    RequeueNoticeBackdrop()
        : m_notice(new RequeueNotice(this))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), TalvioTheme::scaffoldBg());
        painter.fillRect(rect(), argb(AppColors::barrier));
    }
    void resizeEvent(QResizeEvent*) override
    {
        QRect area(QPoint(0, 0), m_notice->sizeHint());
        area.moveCenter(rect().center());
        m_notice->setGeometry(area);
    }

private:
    RequeueNotice* m_notice;
};

} // namespace

// The waiting screen: searching (the first tip; no service, so it stays there, a second and a
// half into its animations), the plain view of a canned partner's preview, the error and the idle
// check, and the requeue notice.
GALLERY_SCREEN("matchmaking-searching", QSize(420, 860), [] {
    auto* screen = new MatchmakingWaitingScreen(
        { .token = QStringLiteral("gallery"), .interests = QStringList { QStringLiteral("faith") } });
    static_cast<VirtualClock&>(Clock::instance()).advance(1500);
    return screen;
});
GALLERY_SCREEN("matchmaking-preview", QSize(420, 860), [] {
    MatchmakingWaitingScreen* screen = mockSearch();
    screen->controller().start();
    static_cast<VirtualClock&>(Clock::instance()).advance(5000);
    return screen;
});
GALLERY_SCREEN("matchmaking-error", QSize(420, 860), [] {
    MatchmakingWaitingScreen* screen = mockSearch();
    screen->controller().retry(false);
    return screen;
});
GALLERY_SCREEN("matchmaking-idle-check", QSize(420, 860), [] {
    MatchmakingWaitingScreen* screen = mockSearch();
    screen->controller().start();
    auto& clock = static_cast<VirtualClock&>(Clock::instance());
    // A canned partner, then the preview's countdown runs out three times: the idle check.
    clock.advanceUntil([screen] { return screen->controller().showIdlePrompt(); }, 120'000);
    return screen;
});
GALLERY_SCREEN("matchmaking-requeue-notice", QSize(420, 860), [] { return new RequeueNoticeBackdrop; });
