#include "app/widgets/requeued_search.h"

#include "app/core/navigation/navigator.h"

namespace RequeuedSearch {

bool open(QWidget* context, const MatchmakingRequeue& requeue)
{
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    QWidget* waiting = navigator ? navigator->buildRoute({ .name = QString::fromLatin1(MatchmakingRequeue::kRoute),
                           .arguments = QVariant::fromValue(requeue) })
                                 : nullptr;
    if (!waiting) {
        MatchmakingService::release(requeue.service, QStringLiteral("screen_disposed"), requeue.token);
        return false;
    }
    navigator->pushAndRemoveUntil(
        waiting, [navigator](const NavigatorRoute& route) { return navigator->isFirst(route); });
    return true;
}

} // namespace RequeuedSearch
