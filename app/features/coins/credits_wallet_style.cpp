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
    // The wallet's cards are white by day and by night, so its blue and its grey read on them
    // alike (white on the blue, the blue and the grey on white all above 4.5:1); only the page
    // and what lies on it follow the theme.
    const QColor onCard = argb(AppColors::darkText);
    const QColor onCardSecondary = argb(AppColors::greyText);
    const QColor accent = argb(AppColors::cerulean);
    return {
        .page = TalvioTheme::scaffoldBg(),
        .card = argb(AppColors::white),
        .cardBorder = argb(AppColors::cardBorder),
        .cardRadius = 16,
        .padding = 16,
        .accent = accent,
        .unavailable = onCardSecondary,
        .error = argb(AppColors::red),
        .warningFill = argb(AppColors::paleRed),
        .dialogCard = argb(AppColors::white),
        .onAccent = argb(AppColors::white),
        .spinner = accent,
        .balanceLabel = creditsText(14, 500, onCardSecondary),
        .balance = creditsText(40, 700, onCard),
        .totals = creditsText(13, 400, onCardSecondary),
        .cardTitle = creditsText(17, 600, onCard),
        .line = creditsText(14, 400, onCardSecondary),
        .heading = creditsText(18, 700, TalvioTheme::textPrimary()),
        .optionTitle = creditsText(15, 600, onCard),
        .optionSubtitle = creditsText(13, 400, onCardSecondary),
        .cost = creditsText(14, 700, accent),
        .errorText = creditsText(14, 500, argb(AppColors::red)),
        .dialogTitle = creditsText(18, 700, onCard),
        .dialogBody = creditsText(14, 400, onCard),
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
