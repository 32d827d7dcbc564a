/*
 * Derives the next state from a copy of the current one. The session change is doubly optional:
 * leaving it unset keeps the session, while setting it to an empty optional removes it.
 */
#include "packages/chat/presentation/providers/chat_state.h"

ChatState ChatState::copyWith(Changes changes) const
{
    ChatState copy = *this;
    if (changes.session)
        copy.session = std::move(*changes.session);
    if (changes.messages)
        copy.messages = std::move(*changes.messages);
    if (changes.isLoading)
        copy.isLoading = *changes.isLoading;
    if (changes.isStreaming)
        copy.isStreaming = *changes.isStreaming;
    copy.error = std::move(changes.error);
    if (changes.currentStreamingText)
        copy.currentStreamingText = std::move(*changes.currentStreamingText);
    return copy;
}
