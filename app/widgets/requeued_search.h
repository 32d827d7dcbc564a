#pragma once

#include "app/services/connect/matchmaking_requeue.h"

class QWidget;

// Opens the waiting screen on a search that a call room or the results page has just joined, in
// place of every route above the navigator's first one. Without a navigator or a route to open,
// the search is left again rather than kept queued with nothing to show it.
namespace RequeuedSearch {

bool open(QWidget* context, const MatchmakingRequeue& requeue);

} // namespace RequeuedSearch
