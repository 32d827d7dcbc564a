#pragma once

class QUrl;
class QWidget;

// A development build's way into a new party's lobby while the Connect tab that opens it is not
// built: the link talvio://app.talvio.app/dev/party creates a party as the tab would
// (?intent=NAME chooses its kind, "make_friends" unless given).
class PartyLobbyByHand {
public:
    static constexpr auto kPath = "/dev/party";

    // The lobby, or nullptr outside a development build.
    static QWidget* open(const QUrl& route);
};
