#pragma once

#include <QString>

// Who wrote a message of the chat module.
enum class MessageSender { user, assistant };
// Where an exchange stands.
enum class MessageStatus { streaming, completed, failed };
// The kind of a streamed token; replies stream response tokens only.
enum class StreamTokenType { response };

// "MessageSender.user", "MessageStatus.completed", "StreamTokenType.response".
QString toString(MessageSender sender);
QString toString(MessageStatus status);
QString toString(StreamTokenType type);
