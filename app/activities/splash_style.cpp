/*
 * Holds the one set of splash colours and backdrop strength, built on first use and shared by
 * every caller.
 */
#include "app/activities/splash_style.h"

#include "packages/design_system/tokens/app_colors.h"

const SplashStyle& SplashStyle::standard()
{
    static const SplashStyle style {
        .background = argb(BrandColors::magenta),
        .glow = argb(BrandColors::pink),
        .backdropIntensity = 0.12,
        .foreground = argb(AppColors::white),
    };
    return style;
}
