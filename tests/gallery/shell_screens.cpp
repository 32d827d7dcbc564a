#include "tests/gallery/gallery_registry.h"

#include "app/features/shell/chat_home_wrapper.h"
#include "app/features/shell/sessions_drawer.h"
#include "app/features/shell/shell_style.h"
#include "app/features/shell/swipeable_dismiss_drawer.h"
#include "packages/core/clock/clock.h"

namespace {

QList<SessionsData> gallerySessions()
{
    const double now = Clock::instance().nowMs() / 1000.0;
    const auto at = [now](double hoursAgo) { return std::optional<double>(now - hoursAgo * 3600.0); };
    return {
        { QStringLiteral("s-1"), at(1), QStringLiteral("Feeling calmer after the walk") },
        { QStringLiteral("s-2"), at(26),
            QStringLiteral("Getting ready for the interview on Thursday and what to say "
                           "when they ask about the gap year") },
        { QStringLiteral("s-3"), at(30), std::nullopt },
        { QStringLiteral("s-4"), at(24 * 9), QStringLiteral("Sleep routine") },
        { QStringLiteral("s-5"), at(24 * 400), QStringLiteral("Moving to a new city") },
    };
}

QWidget* galleryShellWithDrawer(const QList<SessionsData>& sessions)
{
    auto* shell = new ChatHomeWrapper(QStringLiteral("s-2"));
    new SwipeableDismissDrawer(
        SessionsDrawer::preview(sessions, QStringLiteral("s-2")), ShellStyle::current().drawerWidthShare, shell);
    return shell;
}

} // namespace

// The shell as the sign-in leaves it: on Connect, the tab pill under the camera.
GALLERY_SCREEN("shell-connect", QSize(420, 760), [] { return new ChatHomeWrapper; });
// The shell opened with a session: the chat page, with the sessions button.
GALLERY_SCREEN("shell-chat", QSize(420, 760), [] { return new ChatHomeWrapper(QStringLiteral("s-2")); });
// The sessions drawer over the chat page, the current session highlighted.
GALLERY_SCREEN("shell-sessions-drawer", QSize(420, 760), [] { return galleryShellWithDrawer(gallerySessions()); });
// The drawer of a user without past sessions.
GALLERY_SCREEN("shell-sessions-drawer-empty", QSize(420, 760), [] { return galleryShellWithDrawer({}); });
