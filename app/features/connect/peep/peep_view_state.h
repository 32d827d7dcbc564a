#pragma once

class QWidget;

// What the waiting screen shows of a peep: the peep page's view (none while no page exists),
// whether its meeting runs, and whose camera it shows.
struct PeepViewState {
    QWidget* view = nullptr;
    bool running = false;
    // The user peeps: the page publishes the user's own camera.
    bool ownPeep = false;
    // The partner peeps and their video is subscribed.
    bool partnerPeep = false;
};
