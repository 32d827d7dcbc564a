/*
 * Builds the colours, text styles, sizes and durations that the insights widgets paint with. A
 * helper fills in the font family for each text style, and a builder reads the theme's current
 * colours into one complete style. The public accessor asks the theme which palette applies on
 * each call and returns a shared, unchanging instance for it, so callers get the right look by
 * asking again whenever they paint.
 */
#include "app/features/insights/insights_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// A height of 0.0 is passed on when the caller gives none; of the styles below only the body text
// sets one, 1.5, for its longer wrapped passages.
TextStyle insightsText(double size, int weight, const QColor& color, double height = 0.0)
{
    return TextStyle { FontFamilies::poppins, size, weight, height, 0.0, color };
}

// Reads the theme as it is at the moment of the call, so it has to run while the wanted palette is
// in effect. standard() ensures this by calling it right after its isDark() check.
InsightsStyle insightsStyle()
{
    // Only the soft magenta fills use this directly, with an opacity of 0.22 on dark and 0.12 on
    // light; the other differences come through the theme's own getters.
    const bool dark = TalvioTheme::isDark();
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    const QColor accent = argb(BrandColors::magenta);
    // Designated initializers must follow the order in which the struct declares its fields, so a
    // new field goes in the same place in both.
    return {
        .background = TalvioTheme::scaffoldBg(),
        .scrim = TalvioTheme::readabilityScrim(),
        .headerIcon = TalvioTheme::headerIcon(),
        .title = insightsText(18, 600, primary),
        .accent = accent,
        .accentSoft = argb(BrandColors::magenta, dark ? 0.22 : 0.12),
        .tab = insightsText(14, 500, secondary),
        .tabSelected = insightsText(14, 600, accent),
        .tabTrack = TalvioTheme::divider(),
        .heading = insightsText(20, 700, primary),
        .meta = insightsText(13, 500, secondary),
        .statLabel = insightsText(11, 600, TalvioTheme::textTertiary()),
        .statValue = insightsText(16, 700, primary),
        .cardTitle = insightsText(16, 600, primary),
        .body = insightsText(15, 400, primary, 1.5),
        .waiting = insightsText(14, 400, secondary),
        .link = insightsText(13, 600, accent),
        .small = insightsText(12, 400, TalvioTheme::textTertiary()),
        .iconMuted = TalvioTheme::iconSecondary(),
        .badgeFill = argb(BrandColors::magenta, dark ? 0.22 : 0.12),
        .cardFill = TalvioTheme::cardBg(),
        .cardBorder = TalvioTheme::cardBorder(),
        .cardRadius = 20,
        .buttonText = argb(AppColors::white),
        .buttonDisabled = TalvioTheme::strongFill(),
        .buttonLabel = insightsText(14, 600, argb(AppColors::white)),
        .userBubble = accent,
        .userBubbleText = argb(AppColors::white),
        .replyBubble = TalvioTheme::cardBg(),
        .replyBubbleText = primary,
        .chartLine = accent,
        .chartGrid = TalvioTheme::divider(),
        .chartLabel = insightsText(11, 400, TalvioTheme::textTertiary()),
        .error = argb(AppColors::red),
        .kept = argb(AppColors::approvedGreen),
        .keptFill = argb(AppColors::approvedGreen, 0.12),
        .keptBorder = argb(AppColors::approvedGreen, 0.40),
        .neutralFill = TalvioTheme::faintFill(),
        .neutralBorder = TalvioTheme::cardBorder(),
        .chip = insightsText(11, 600, secondary),
        .chipFill = TalvioTheme::faintFill(),
        .entryMs = 400,
        .entrySlide = 0.12,
        .collapseMs = 300,
        .summaryCollapsedHeight = 150,
        .takeawaysCollapsedHeight = 120,
        .expandedMaxHeight = 2000,
        .chevronTurnMs = 200,
        .possibleFadeMs = 250,
    };
}

} // namespace

const InsightsStyle& InsightsStyle::standard()
{
    // The palette follows the time of day: each is built once, when it is first in effect.
    if (TalvioTheme::isDark()) {
        // Each static is initialized on the first pass through its own branch, and the reference
        // stays valid until the program ends. A widget that stores a colour or font from it keeps
        // the old palette after a switch; one that calls standard() in paintEvent() follows at the
        // next repaint.
        static const InsightsStyle dark = insightsStyle();
        return dark;
    }
    static const InsightsStyle light = insightsStyle();
    return light;
}
