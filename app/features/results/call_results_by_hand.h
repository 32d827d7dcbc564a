#pragma once

class QUrl;
class QWidget;

// A development build's way to the page after a call while the desktop room that opens it is not
// built: talvio://app.talvio.app/dev/call-results?room=ID&seconds=95&partner=USER&name=NAME
// (&reason=disconnected, &ended=EPOCH_MS) shows the page for that call as the room would.
class CallResultsByHand {
public:
    static constexpr auto kPath = "/dev/call-results";

    // The results page, or nullptr outside a development build.
    static QWidget* open(const QUrl& route);
};
