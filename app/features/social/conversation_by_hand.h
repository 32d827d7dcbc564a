#pragma once

class QUrl;
class QWidget;

// A development build's way to a conversation while the inbox that opens it is not built:
// talvio://app.talvio.app/dev/conversation?user=USER&name=NAME opens the conversation with that
// person (its channel looked up as for a conversation opened on a person), with its header, menu
// and call buttons.
class ConversationByHand {
public:
    static constexpr auto kPath = "/dev/conversation";

    // The conversation, or nullptr outside a development build or without a user.
    static QWidget* open(const QUrl& route);
};
