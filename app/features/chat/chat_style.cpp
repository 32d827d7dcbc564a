/*
 * Supplies the one shared reply style, built from the colour tokens on the first call and returned
 * by reference afterwards.
 */
#include "app/features/chat/chat_style.h"

#include "packages/design_system/tokens/app_colors.h"

const ChatStyle& ChatStyle::standard()
{
    static const ChatStyle style {
        .replyText = argb(AppColors::charcoal),
        .spokenWordHighlight = argb(AppColors::cerulean33),
        .replyLineHeight = 1.5,
        .sentenceSpacing = 8.0,
    };
    return style;
}
