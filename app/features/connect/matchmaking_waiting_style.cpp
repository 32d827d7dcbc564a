#include "app/features/connect/matchmaking_waiting_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle waitingStyleText(const QString& family, double size, int weight, const QColor& color, double height = 0.0)
{
    return TextStyle { .fontFamily = family, .fontSize = size, .fontWeight = weight, .height = height, .color = color };
}

FilledButton::Style waitingButton(const QColor& fill, const QColor& foreground)
{
    FilledButton::Style style;
    style.fill = fill;
    style.disabledFill = fill;
    style.foreground = foreground;
    style.disabledForeground = foreground;
    style.height = 52;
    style.radius = 26;
    style.horizontalPadding = 24;
    style.label = waitingStyleText(FontFamilies::poppins, 16, 600, foreground);
    style.fullWidth = true;
    style.haptic = true;
    return style;
}

} // namespace

MatchmakingWaitingStyle MatchmakingWaitingStyle::current()
{
    return {
        .page = TalvioTheme::scaffoldBg(),
        .pagePadding = QMargins(24, 48, 24, 40),
        .columnWidth = 340,
        .spacing = 14,
        .buttonGap = 12,
        .headline = waitingStyleText(FontFamilies::chillax, 28, 700, TalvioTheme::textPrimary(), 1.2),
        .detail = waitingStyleText(FontFamilies::poppins, 15, 500, TalvioTheme::textSecondary(), 1.4),
        .primaryButton = waitingButton(argb(BrandColors::magenta), argb(AppColors::white)),
        .secondaryButton = waitingButton(TalvioTheme::cardBg(), TalvioTheme::textPrimary()),
        .noticeCard = TalvioTheme::modalBg(),
        .noticeBorder = TalvioTheme::cardBorder(),
        .noticeRadius = 20,
        .noticePadding = QMargins(20, 22, 20, 22),
        .noticeWidth = 340,
        .noticeLift = 80,
        .noticeIcon = argb(BrandColors::magenta),
        .noticeIconSize = 36,
        .noticeGap = 12,
        .noticeText = waitingStyleText(FontFamilies::poppins, 15, 600, TalvioTheme::textPrimary(), 1.4),
        .noticeEnterMs = 300,
        .noticeSlide = 0.3,
    };
}
