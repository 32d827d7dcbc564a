#pragma once

#include "app/core/navigation/navigator.h"

// The app's route table, given to the root navigator: the named routes (the chat module's
// screen, and the screens that AppNavigator's shortcuts open by name) and the generator of the
// routes that links open.
namespace AppRoutes {

// "/" opens the start screen (the splash, which validates the session), "/chat" the chat module's
// screen; AppNavigator's route names open their screens.
QHash<QString, Navigator::RouteFactory> named();
// Routes not in the named table: "/join/" + share code, "/payment-success" (with the query
// parameters "product" and "tier") and "/payment-cancel"; nullptr for any other name.
QWidget* generate(const RouteSettings& settings);
// Gives navigator the whole table.
void install(Navigator& navigator);

} // namespace AppRoutes
