#pragma once

class QUrl;
class QWidget;

// A development build's way to the in-call features while the rooms that host them are not
// built: talvio://app.talvio.app/dev/in-call?partner=USER_ID&name=NAME&room=ROOM_ID opens a
// stand-in call with the utility row (chat, icebreakers, photo, options), the chat overlay, the
// deck and the photo overlays. A simulated partner approves a photo request after 1.5 s; chat
// sends get the canned replies of a call without a messenger.
class InCallFeaturesByHand {
public:
    static constexpr auto kPath = "/dev/in-call";

    // The stand-in call, or nullptr outside a development build.
    static QWidget* open(const QUrl& route);
};
