/*
 * Opens a matchmaking wait from a development link: it checks the build and the session, then
 * returns a mock screen without a service, or a live screen whose service is already joining the
 * queue.
 */
#include "app/features/connect/matchmaking_by_hand.h"

#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/services/connect/matchmaking_service.h"
#include "app/services/connect/video_chat_flow.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Runs on after open() has returned, so the arguments are taken by value and live in the
// coroutine's frame while the join is awaited.
QCoro::Task<> joinForScreen(QPointer<MatchmakingService> service, QStringList interests, QString token)
{
    if (!service)
        co_return;
    const MatchmakingJoinResult result = co_await service->startMatchmaking(interests, token);
    if (result != MatchmakingJoinResult::success)
        qDebug() << "[MatchmakingByHand] The join was refused; leave the screen with Cancel";
}

} // namespace

QWidget* MatchmakingByHand::open(const QUrl& route)
{
    if (!EnvConfig::isDevelopment())
        return nullptr;
    const QUrlQuery query(route);
    const bool mock = query.queryItemValue(QStringLiteral("mock")) == QLatin1String("1");
    const QString intent = query.hasQueryItem(QStringLiteral("intent"))
        ? query.queryItemValue(QStringLiteral("intent"), QUrl::FullyDecoded)
        : QStringLiteral("faith");
    const std::optional<QString> token = UserSession::instance().heldToken();
    // A mock search needs no session. Past this check a live search has a non-empty token, which
    // the *token of the join relies on.
    if (!mock && (!token || token->isEmpty())) {
        qDebug() << "[MatchmakingByHand] Sign in first";
        return nullptr;
    }
    setVideoChatFlowActive(true);
    MatchmakingWaitingOptions options {
        .token = token.value_or(QString()), .interests = QStringList { intent }, .isMockMode = mock
    };
    if (mock)
        return new MatchmakingWaitingScreen(std::move(options));
    auto* service = new MatchmakingService;
    auto* screen = new MatchmakingWaitingScreen(std::move(options), service);
    joinForScreen(service, { intent }, *token);
    return screen;
}
