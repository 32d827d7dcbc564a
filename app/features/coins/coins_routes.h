#pragma once

#include <QVariant>

class QWidget;

// How the coin screens, sheets and dialogs find themselves on their navigator.
namespace CoinsRoutes {

// Whether widget is still a route of its navigator (a page or popup closed meanwhile is not).
bool isOnNavigator(const QWidget* widget);
// Pops widget's route with result when it is the top route; nothing otherwise, so a route
// closes once and never takes another route with it.
void popIfTop(QWidget* widget, QVariant result = {});

} // namespace CoinsRoutes
