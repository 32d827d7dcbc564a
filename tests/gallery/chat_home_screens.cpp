#include "tests/gallery/gallery_registry.h"

#include "app/features/chat/chat_home_screen.h"

// The companion chat page as the shell opens it with a greeting handed in.
GALLERY_SCREEN("chat-home", QSize(420, 760), [] {
    return new ChatHomeScreen(QString(),
        QStringLiteral("Good evening! How did the conversation with your sister go? I've been hoping it went "
                       "well.<|eot_id|>"));
});
