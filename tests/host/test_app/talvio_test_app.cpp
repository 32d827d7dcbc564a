// The Talvio program as the tests of its end start it: the program itself (runTalvio), whose app,
// in place of the sign-in and the tabs, takes the session the test gives and opens a search or a
// call against the test's own fake backend. On its standard output it tells how far it has come:
//   "searching"         the search screen searches (the backend tells when the queue holds the user);
//   "preview"           a match is shown;
//   "in call <pid>"     the call runs with the partner, its page in the meeting helper of that pid.
// The environment says what to open: TALVIO_TEST_BACKEND (the fake backend's address),
// TALVIO_TEST_TOKEN, TALVIO_TEST_USER_ID and TALVIO_TEST_OPEN ("search", or
// "call <room id> <partner's user id>").

#include "app/config/env_config.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_key.h"
#include "app/core/session/user_session.h"
#include "app/features/call/desktop_room/desktop_video_room_screen.h"
#include "app/features/connect/matchmaking_by_hand.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/party_ping.h"
#include "app/main/app_routes.h"
#include "app/main/app_view.h"
#include "host/plugins/helper_meeting_page_host.h"
#include "host/talvio_program.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

void tell(const QByteArray& line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Says once what the screen on top has reached.
void watch(Navigator* navigator)
{
    auto* timer = new QTimer(navigator);
    QObject::connect(timer, &QTimer::timeout, navigator, [navigator, told = QByteArray()]() mutable {
        QByteArray state;
        if (auto* search = qobject_cast<MatchmakingWaitingScreen*>(navigator->currentScreen())) {
            const MatchmakingWaitingController& logic = search->controller();
            if (logic.currentState() == MatchmakingState::matchPreview)
                state = "preview";
            else if (logic.currentState() == MatchmakingState::searching && !logic.isExiting())
                state = "searching";
        } else if (auto* room = qobject_cast<DesktopVideoRoomScreen*>(navigator->currentScreen())) {
            DesktopVideoRoomController* call = room->controller();
            auto* page = qobject_cast<HelperMeetingPageHost*>(call->page());
            if (call->isInCall() && call->partnerJoined() && page)
                state = "in call " + QByteArray::number(page->helperPid());
        }
        if (!state.isEmpty() && state != told)
            tell(told = state);
    });
    timer->start(100);
}

QCoro::Task<> openWhatTheTestAsks(QPointer<AppView> view)
{
    EnvConfig::setApiBaseUrlOverride(qEnvironmentVariable("TALVIO_TEST_BACKEND"));
    const QString token = qEnvironmentVariable("TALVIO_TEST_TOKEN");
    co_await UserSession::instance().saveToken(token);
    UserSession::instance().saveUserId(qEnvironmentVariable("TALVIO_TEST_USER_ID"));
    if (!view)
        co_return;
    auto* navigator = new Navigator;
    navigator->setNavigatorKey(AppNavigator::navigatorKey());
    AppRoutes::install(*navigator);
    view->setRootWidget(navigator);
    navigator->push(new QLabel(QStringLiteral("home")));
    const QStringList open = qEnvironmentVariable("TALVIO_TEST_OPEN").split(QLatin1Char(' '));
    QWidget* screen = nullptr;
    if (open.value(0) == QLatin1String("search")) {
        // The Connect tab's ping as the search starts.
        PartyPing::play();
        screen = MatchmakingByHand::open(QUrl(QStringLiteral("talvio://app.talvio.app/dev/matchmaking")));
    }
    else if (open.value(0) == QLatin1String("call") && open.size() == 3)
        screen = new DesktopVideoRoomScreen(open.at(1), token, open.at(2), QStringLiteral("Maya"), false, false);
    if (!screen) {
        tell("nothing to open");
        co_return;
    }
    navigator->push(screen);
    watch(navigator);
}

} // namespace

int main(int argc, char* argv[])
{
    AppView::setEntryPoint([](AppView& view) { openWhatTheTestAsks(&view); });
    return runTalvio(argc, argv);
}
