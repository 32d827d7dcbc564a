#include "app/core/design/talvio_theme.h"

#include "app/core/design/glass_card.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {
constexpr int kDarkFromHour = 20;
constexpr int kLightFromHour = 7;

// The dark palette's own colours; its text and lines are white at several opacities.
constexpr QRgb kDarkBackground = 0xFF0D0D0D;
constexpr QRgb kDarkModal = 0xFF1A1A2E;
} // namespace

bool TalvioTheme::isDark()
{
    const int hour = Clock::instance().now().toLocalTime().time().hour();
    return hour >= kDarkFromHour || hour < kLightFromHour;
}

QColor TalvioTheme::pick(QRgb dark, QRgb light)
{
    return argb(isDark() ? dark : light);
}

// clang-format off
QColor TalvioTheme::textPrimary() { return pick(AppColors::white, AppColors::darkText); }
QColor TalvioTheme::headerIcon() { return pick(AppColors::white, AppColors::darkText); }
QColor TalvioTheme::textSecondary() { return pick(0xA6FFFFFF, AppColors::greyText); }
QColor TalvioTheme::textTertiary() { return pick(0x66FFFFFF, AppColors::lightGrey); }
QColor TalvioTheme::textHint() { return pick(0x66FFFFFF, AppColors::lightGrey); }
QColor TalvioTheme::iconSecondary() { return pick(AppColors::white60, AppColors::greyText); }
QColor TalvioTheme::chevronColor() { return pick(AppColors::white30, AppColors::lightGrey); }
QColor TalvioTheme::cursorColor() { return pick(AppColors::white, BrandColors::magenta); }
QColor TalvioTheme::scaffoldBg() { return pick(kDarkBackground, AppColors::pageBackground); }
QColor TalvioTheme::cardBg() { return pick(0x12FFFFFF, AppColors::white); }
QColor TalvioTheme::cardBorder() { return pick(AppColors::white12, AppColors::cardBorder); }
QColor TalvioTheme::outlineBorder() { return pick(AppColors::white30, AppColors::line); }
QColor TalvioTheme::divider() { return pick(0x0FFFFFFF, AppColors::line); }
QColor TalvioTheme::modalBg() { return pick(kDarkModal, AppColors::white); }
QColor TalvioTheme::inputFill() { return pick(AppColors::white8, AppColors::paleGrey); }
QColor TalvioTheme::inputBorder() { return pick(0x2EFFFFFF, AppColors::line); }
QColor TalvioTheme::avatarFallbackBg() { return pick(AppColors::white20, AppColors::paleGrey); }
QColor TalvioTheme::readabilityScrim() { return pick(0x2E000000, 0x00000000); }
QColor TalvioTheme::faintFill() { return pick(0x0AFFFFFF, 0xFFF9FAFB); }
QColor TalvioTheme::strongFill() { return pick(AppColors::white20, AppColors::line); }
QColor TalvioTheme::drawerBg() { return pick(kDarkBackground, AppColors::white); }
QColor TalvioTheme::drawerActiveItemText() { return pick(BrandColors::magenta, AppColors::white); }
QColor TalvioTheme::drawerInactiveItemBorder() { return pick(0x28FFFFFF, AppColors::cardBorder); }
QColor TalvioTheme::drawerInactiveItemBg() { return pick(0x19FFFFFF, AppColors::pageBackground); }
QColor TalvioTheme::drawerSearchBorder() { return pick(AppColors::white50, AppColors::line); }
QColor TalvioTheme::drawerSearchFill() { return pick(0x1EFFFFFF, AppColors::paleGrey); }
QColor TalvioTheme::drawerInactiveItemText() { return textPrimary(); }
QColor TalvioTheme::drawerTimestampText() { return textSecondary(); }
QColor TalvioTheme::textSecondaryOnLight() { return argb(AppColors::dialogGreyText); }
// clang-format on

double TalvioTheme::glowOpacityTopRight()
{
    return isDark() ? 0.14 : 0.08;
}

double TalvioTheme::glowOpacityBottomLeft()
{
    return isDark() ? 0.10 : 0.06;
}

QList<BoxShadow> TalvioTheme::cardShadow()
{
    if (isDark())
        return {};
    return {
        BoxShadow { argb(0x0A000000), QPointF(0, 2), 8, 0 },
        BoxShadow { argb(0x05000000), QPointF(0, 1), 2, 0 },
    };
}

QWidget* TalvioTheme::glassCard(QWidget* child, const QMargins& padding, const QMargins& margin, double borderRadius)
{
    return new GlassCard(child, padding, margin, borderRadius);
}
