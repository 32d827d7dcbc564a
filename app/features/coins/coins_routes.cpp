/*
 * Matches a widget to its route by comparing pointers on the navigator found for it, so callers
 * can check or close it later; null matches nothing.
 */
#include "app/features/coins/coins_routes.h"

#include "app/core/navigation/navigator.h"

bool CoinsRoutes::isOnNavigator(const QWidget* widget)
{
    const Navigator* navigator = widget ? Navigator::of(widget) : nullptr;
    if (!navigator)
        return false;
    // Searches the whole stack, because a page under an open popup still counts.
    for (int i = 0; i < navigator->depth(); ++i) {
        if (navigator->routeAt(i)->widget() == widget)
            return true;
    }
    return false;
}

void CoinsRoutes::popIfTop(QWidget* widget, QVariant result)
{
    Navigator* navigator = widget ? Navigator::of(widget) : nullptr;
    if (navigator && navigator->topRoute() && navigator->topRoute()->widget() == widget)
        navigator->pop(std::move(result));
}
