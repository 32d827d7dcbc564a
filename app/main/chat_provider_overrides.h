#pragma once

#include "packages/chat/presentation/providers/chat_providers.h"

// What the root view installs for the chat module: both remote data sources talk to the API
// base address with the session's current token, and the user id is the session's (the empty
// text when it has none).
ChatProviderOverrides getChatProviderOverrides();
