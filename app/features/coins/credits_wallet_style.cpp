#include "app/features/coins/credits_wallet_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle creditsText(double size, int weight, const QColor& color)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = color };
}

} // namespace

CreditsWalletStyle CreditsWalletStyle::current()
{
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    // The wallet's blue is too dark on the night page; its lighter brand blue stands in there.
    const QColor accent = argb(TalvioTheme::isDark() ? BrandColors::skyBlue : AppColors::cerulean);
    return {
        .page = TalvioTheme::scaffoldBg(),
        .card = TalvioTheme::cardBg(),
        .cardBorder = TalvioTheme::cardBorder(),
        .cardRadius = 16,
        .padding = 16,
        .accent = accent,
        .unavailable = argb(AppColors::lightGrey),
        .error = argb(AppColors::red),
        .warningFill = argb(AppColors::paleRed),
        .dialogCard = TalvioTheme::isDark() ? argb(AppColors::successCard) : argb(AppColors::white),
        .onAccent = argb(AppColors::white),
        .spinner = accent,
        .balanceLabel = creditsText(14, 500, secondary),
        .balance = creditsText(40, 700, primary),
        .totals = creditsText(13, 400, secondary),
        .cardTitle = creditsText(17, 600, primary),
        .line = creditsText(14, 400, secondary),
        .heading = creditsText(18, 700, primary),
        .optionTitle = creditsText(15, 600, primary),
        .optionSubtitle = creditsText(13, 400, secondary),
        .cost = creditsText(14, 700, accent),
        .errorText = creditsText(14, 500, argb(AppColors::red)),
        .dialogTitle = creditsText(18, 700, primary),
        .dialogBody = creditsText(14, 400, primary),
        .button = creditsText(15, 600, argb(AppColors::white)),
    };
}

FilledButton::Style CreditsWalletStyle::accentButton(double height, double radius) const
{
    FilledButton::Style style;
    style.fill = accent;
    style.disabledFill = unavailable;
    style.foreground = onAccent;
    style.disabledForeground = onAccent;
    style.label = button;
    style.height = height;
    style.radius = radius;
    return style;
}
