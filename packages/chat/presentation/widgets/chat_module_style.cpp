#include "packages/chat/presentation/widgets/chat_module_style.h"

#include "packages/design_system/tokens/app_colors.h"
#include "packages/design_system/tokens/color_scheme.h"

namespace {

ChatModuleStyle build()
{
    const ColorScheme s = ColorScheme::fromSeed(argb(BrandColors::skyBlue));
    QColor shade = argb(AppColors::black);
    shade.setAlpha(25);
    return {
        .background = s.surface,
        .accent = s.primary,
        .appBar = s.primary,
        .onAppBar = s.onPrimary,
        .appBarHeight = 56,
        .appBarFontSize = 20,
        .errorBanner = s.errorContainer,
        .errorIcon = s.error,
        .errorText = s.onErrorContainer,
        .inputRow = s.surface,
        .inputRowShadow = shade,
        .userBubble = s.primary,
        .onUserBubble = s.onPrimary,
        .assistantBubble = s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface,
        .onAssistantBubble = s.onSurface,
        .assistantThinking = s.onSurfaceVariant,
        .thinkingFill = shade,
        .messageFontSize = 14,
        .thinkingFontSize = 12,
        .thinkingRadius = 8,
        .bubbleRadius = 16,
        .ownCorner = 4,
    };
}

} // namespace

const ChatModuleStyle& ChatModuleStyle::standard()
{
    static const ChatModuleStyle style = build();
    return style;
}
