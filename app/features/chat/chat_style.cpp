#include "app/features/chat/chat_style.h"

#include "packages/design_system/foundation/brand_colors.h"

const ChatStyle& ChatStyle::standard()
{
    static const ChatStyle style {
        .replyText = argb(0xFF404446),
        .spokenWordHighlight = argb(0x5500719C),
        .replyLineHeight = 1.5,
        .sentenceSpacing = 8.0,
    };
    return style;
}
