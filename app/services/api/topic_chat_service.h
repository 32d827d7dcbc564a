#pragma once

#include "app/services/api/chat_service.h"

// The chat of a conversation topic: the same calls as ChatService.
class TopicChatService : public ChatService { };
