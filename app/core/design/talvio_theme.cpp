#include "app/core/design/talvio_theme.h"

#include "app/core/design/glass_card.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/brand_colors.h"

namespace {
constexpr int kDarkFromHour = 20;
constexpr int kLightFromHour = 7;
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
QColor TalvioTheme::textPrimary() { return pick(0xFFFFFFFF, 0xFF1F2937); }
QColor TalvioTheme::headerIcon() { return pick(0xFFFFFFFF, 0xFF1F2937); }
QColor TalvioTheme::textSecondary() { return pick(0xA6FFFFFF, 0xFF6B7280); }
QColor TalvioTheme::textTertiary() { return pick(0x66FFFFFF, 0xFF9CA3AF); }
QColor TalvioTheme::textHint() { return pick(0x66FFFFFF, 0xFF9CA3AF); }
QColor TalvioTheme::iconSecondary() { return pick(0x99FFFFFF, 0xFF6B7280); }
QColor TalvioTheme::chevronColor() { return pick(0x4DFFFFFF, 0xFF9CA3AF); }
QColor TalvioTheme::cursorColor() { return pick(0xFFFFFFFF, BrandColors::magenta); }
QColor TalvioTheme::scaffoldBg() { return pick(0xFF0D0D0D, 0xFFF5F5F7); }
QColor TalvioTheme::cardBg() { return pick(0x12FFFFFF, 0xFFFFFFFF); }
QColor TalvioTheme::cardBorder() { return pick(0x1FFFFFFF, 0xFFE8E8ED); }
QColor TalvioTheme::outlineBorder() { return pick(0x4DFFFFFF, 0xFFE5E7EB); }
QColor TalvioTheme::divider() { return pick(0x0FFFFFFF, 0xFFE5E7EB); }
QColor TalvioTheme::modalBg() { return pick(0xFF1A1A2E, 0xFFFFFFFF); }
QColor TalvioTheme::inputFill() { return pick(0x14FFFFFF, 0xFFF3F4F6); }
QColor TalvioTheme::inputBorder() { return pick(0x2EFFFFFF, 0xFFE5E7EB); }
QColor TalvioTheme::avatarFallbackBg() { return pick(0x33FFFFFF, 0xFFF3F4F6); }
QColor TalvioTheme::readabilityScrim() { return pick(0x2E000000, 0x00000000); }
QColor TalvioTheme::faintFill() { return pick(0x0AFFFFFF, 0xFFF9FAFB); }
QColor TalvioTheme::strongFill() { return pick(0x33FFFFFF, 0xFFE5E7EB); }
QColor TalvioTheme::drawerBg() { return pick(0xFF0D0D0D, 0xFFFFFFFF); }
QColor TalvioTheme::drawerActiveItemText() { return pick(BrandColors::magenta, 0xFFFFFFFF); }
QColor TalvioTheme::drawerInactiveItemBorder() { return pick(0x28FFFFFF, 0xFFE8E8ED); }
QColor TalvioTheme::drawerInactiveItemBg() { return pick(0x19FFFFFF, 0xFFF5F5F7); }
QColor TalvioTheme::drawerSearchBorder() { return pick(0x80FFFFFF, 0xFFE5E7EB); }
QColor TalvioTheme::drawerSearchFill() { return pick(0x1EFFFFFF, 0xFFF3F4F6); }
QColor TalvioTheme::drawerInactiveItemText() { return textPrimary(); }
QColor TalvioTheme::drawerTimestampText() { return textSecondary(); }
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
