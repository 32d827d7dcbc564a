/*
 * Builds the fixed set of colours, text styles and sizes for the banned-user notice and its appeal
 * dialog. A private builder fills the whole struct, and standard() hands out one shared, read-only
 * copy of it. No light or dark palette is consulted, so the values stay the same for the life of
 * the process.
 */
#include "app/features/account/banned_user_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle bannedText(double size, int weight, const QColor& color, double height = 0.0)
{
    return TextStyle { FontFamilies::poppins, size, weight, height, 0.0, color };
}

BannedUserStyle bannedUserStyle()
{
    constexpr QRgb kWhite = AppColors::white;
    const QColor white = argb(kWhite);
    // Designated initialisers must follow the order in which the header declares the fields. A
    // field left out here still compiles and is zeroed or default-built, so a forgotten height
    // would be 0 rather than an error.
    return {
        .backgroundTop = argb(AppColors::bannedNight),
        .backgroundBottom = argb(AppColors::bannedNightPlum),
        .accent = argb(AppColors::error),
        .accentDisc = argb(AppColors::error, 0.14),
        .discSize = 112,
        .iconSize = 56,
        .title = TextStyle { FontFamilies::chillax, 26, 600, 1.2, -0.3, white },
        .message = bannedText(15, 400, argb(kWhite, 0.78), 1.5),
        .notice = argb(AppColors::warning),
        .noticeFill = argb(AppColors::warning, 0.14),
        .noticeText = bannedText(14, 600, argb(AppColors::warning)),
        .cardFill = argb(kWhite, 0.06),
        .cardBorder = argb(kWhite, 0.10),
        .cardRadius = 16,
        .cardHeading = bannedText(15, 600, white),
        .cardText = bannedText(13.5, 400, argb(kWhite, 0.70), 1.5),
        .info = argb(kWhite, 0.70),
        .appealFill = argb(BrandColors::magenta),
        .outline = argb(kWhite, 0.45),
        .buttonLabel = bannedText(15, 600, white),
        .signOutLabel = bannedText(15, 500, argb(kWhite, 0.70)),
        .buttonHeight = 52,
        .buttonRadius = 14,
        .maxContentWidth = 440,
        .emailFill = argb(BrandColors::magenta, 0.08),
        .emailText = bannedText(15, 600, argb(BrandColors::magenta)),
        .dialogText = bannedText(14, 400, argb(AppColors::dialogGreyText), 1.45),
    };
}

} // namespace

const BannedUserStyle& BannedUserStyle::standard()
{
    static const BannedUserStyle style = bannedUserStyle();
    return style;
}
