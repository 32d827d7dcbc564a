#include "packages/chat/presentation/widgets/chat_colors.h"

#include "packages/design_system/foundation/brand_colors.h"

const ColorScheme& ChatColors::scheme()
{
    static const ColorScheme s = ColorScheme::fromSeed(argb(BrandColors::skyBlue));
    return s;
}

QColor ChatColors::assistantBubble()
{
    const ColorScheme& s = scheme();
    return s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface;
}
