#pragma once

#include "packages/chat/presentation/providers/chat_providers.h"

// What the root view installs for the chat module: both remote data sources talk to the API
// base address with AuthBridge's current token, and the user id is AuthBridge's (the empty text
// when it has none).
ChatProviderOverrides getChatProviderOverrides();
