/*
 * Switches the glass fill and the backdrop blur by platform: macOS gets white18 and a sigma of 0,
 * anything else white12 with a sigma of 12 for bars and 8 for the small and circle kinds.
 */
#include "app/features/call/views/glass_tokens.h"

#include "app/utils/platform_checker.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

bool GlassTokens::isNonNativeVideoSurface()
{
    return PlatformChecker::isMacOS();
}

QColor GlassTokens::fillColor()
{
    return argb(PlatformChecker::isMacOS() ? AppColors::white18 : AppColors::white12);
}

double GlassTokens::barBlurSigma()
{
    return PlatformChecker::isMacOS() ? 0.0 : 12.0;
}

double GlassTokens::smallBlurSigma()
{
    return PlatformChecker::isMacOS() ? 0.0 : 8.0;
}

double GlassTokens::circleBlurSigma()
{
    return PlatformChecker::isMacOS() ? 0.0 : 8.0;
}
