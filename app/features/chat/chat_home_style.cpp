#include "app/features/chat/chat_home_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle chatHomeText(double size, int weight, const QColor& color, double height = 1.4)
{
    return TextStyle {
        .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .height = height, .color = color
    };
}

} // namespace

ChatHomeStyle ChatHomeStyle::current()
{
    const QColor primary = TalvioTheme::textPrimary();
    return {
        .page = TalvioTheme::scaffoldBg(),
        .userBubble = argb(BrandColors::skyBlue),
        .userText = chatHomeText(15, 400, argb(AppColors::white)),
        .companionBubble = TalvioTheme::cardBg(),
        .companionBorder = TalvioTheme::cardBorder(),
        .companionText = chatHomeText(15, 400, primary),
        .pendingText = chatHomeText(14, 400, TalvioTheme::textSecondary()),
        .failedText = chatHomeText(14, 500, argb(AppColors::error)),
        .retryText = chatHomeText(13, 600, argb(BrandColors::skyBlue)),
        .title = chatHomeText(20, 600, primary, 0.0),
        .bubbleRadius = 18,
        .bubblePadding = 12,
        .bubbleSpacing = 10,
        .bubbleWidthShare = 0.75,
        .sideMargin = 16,
        .inputFill = TalvioTheme::inputFill(),
        .inputBorder = TalvioTheme::inputBorder(),
        .inputText = chatHomeText(15, 400, primary, 0.0),
        .inputHint = TalvioTheme::textHint(),
        .inputRadius = 22,
        .icon = TalvioTheme::iconSecondary(),
        .iconActive = argb(BrandColors::skyBlue),
        .sendButton = FilledButton::Style { .fill = argb(BrandColors::skyBlue),
            .disabledFill = TalvioTheme::strongFill(),
            .foreground = argb(AppColors::white),
            .disabledForeground = TalvioTheme::textHint(),
            .height = 44,
            .radius = 22,
            .horizontalPadding = 18,
            .label = chatHomeText(15, 600, argb(AppColors::white), 0.0),
            .haptic = true },
    };
}
