#include "packages/chat/presentation/widgets/chat_module_style.h"

#include "packages/design_system/tokens/app_colors.h"
#include "packages/design_system/tokens/color_scheme.h"

namespace {

// colour at opacity, as a style sheet's rgba() with a fractional alpha rounds it: down.
QColor atOpacity(QColor colour, double opacity)
{
    colour.setAlpha(static_cast<int>(opacity * 255));
    return colour;
}

ChatModuleStyle chatModuleStyle()
{
    const ColorScheme& s = ColorScheme::brand();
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
        .userThinkingTitle = atOpacity(s.onPrimary, 0.7),
        .userThinkingBody = atOpacity(s.onPrimary, 0.8),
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

QString ChatModuleStyle::messageTextSheet(const QColor& colour) const
{
    return QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(colour)).arg(messageFontSize);
}

const ChatModuleStyle& ChatModuleStyle::standard()
{
    static const ChatModuleStyle style = chatModuleStyle();
    return style;
}
