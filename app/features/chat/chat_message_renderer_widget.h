#pragma once

#include "app/features/chat/chat_rendering_integration_service.h"
#include "app/models/chat_display_messages_response.h"

#include <QStringList>

// What a companion reply shows, and how: its state is picked from the record and the reveal
// objects' views of it. The chat list draws the chosen blocks; this class holds no widget state.
class ChatMessageRendererWidget {
public:
    enum class View {
        // The record is the user's: its text, plain.
        userText,
        // Nothing to show (no reply, or only its thinking).
        nothing,
        // The reply is still being worked on: dots and a label.
        working,
        // The sentences the sentence reveal has shown so far.
        revealedSentences,
        // The sentences the progressive reveal has shown so far.
        progressive,
        // The streamed text followed by a block cursor.
        streamingCursor,
        plain,
    };

    struct Content {
        View view = View::nothing;
        // One block per sentence in the reveal views; one block otherwise.
        QStringList blocks;
    };

    static constexpr auto kCursor = "\u258B";
    static constexpr auto kWorking = "Working";

    // reveal: the screen's reveal state of this reply (ChatRenderingIntegrationService).
    static Content contentFor(
        const ChatDisplayMessagesResponse& message, int index, const MessageRevealContent& reveal);
};

// The agent phase line above a reply: a small spinner while a phase runs and the reply streams;
// nothing otherwise (the chat page shows its replies with streaming off, so never there).
class AgentPhasesWidget {
public:
    static bool isShown(const QList<Json>& phases, bool streaming);
};
