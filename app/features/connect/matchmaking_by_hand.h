#pragma once

#include <QString>

class QUrl;
class QWidget;

// A development build's way into the matchmaking waiting screen while the Connect tab that opens
// it is not built: the link talvio://app.talvio.app/dev/matchmaking starts a search as the tab
// would (?intent=NAME chooses the intent, "faith" unless given; ?mock=1 gives canned matches).
class MatchmakingByHand {
public:
    static constexpr auto kPath = "/dev/matchmaking";

    // The waiting screen over a service that is joining the queue, or nullptr outside a
    // development build or without a signed-in session.
    static QWidget* open(const QUrl& route);
};
