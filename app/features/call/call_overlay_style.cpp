/*
 * Supplies the fixed colours, sizes, timings and text styles of the call's connecting and
 * reconnecting views. One table is filled in by a local function from the shared colour constants
 * and kept by standard(), which hands the same object to each caller.
 */
#include "app/features/call/call_overlay_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Callers that give no height, the pill and the end-call label, keep 0.0, while titles and body
// texts pass their own line height.
TextStyle callOverlayText(double size, int weight, QRgb color, double height = 0.0)
{
    return TextStyle { .fontFamily = FontFamilies::poppins,
        .fontSize = size,
        .fontWeight = weight,
        .height = height,
        .color = argb(color) };
}

QColor callOverlayGlow()
{
    // Works on a copy of the accent colour, so only the glow is faint; 0.22 is an alpha of about
    // 56 out of 255.
    QColor glow = argb(BrandColors::magenta);
    glow.setAlphaF(0.22);
    return glow;
}

CallOverlayStyle callOverlayStyle()
{
    // Designated initialisers must follow the order of declaration in the struct, and a field left
    // out is silently zeroed, so a new field needs its entry at the matching place. Some values
    // belong together: the rings end at 140, the emblem's own size, and the end-call radius of 26
    // is half its height of 52, which makes its ends fully round.
    return {
        .connectingPage = argb(AppColors::black),
        .glow = callOverlayGlow(),
        .glowRadius = 260,
        .accent = argb(BrandColors::magenta),
        .emblemSize = 140,
        .discSize = 88,
        .pulseMin = 0.8,
        .pulseMax = 1.2,
        .pulseMs = 1800,
        .ringStartSize = 80,
        .ringEndSize = 140,
        .ringWidth = 2.0,
        .ringOpacity = 0.6,
        .ringCycleMs = 2400,
        .badgeSize = 64,
        .badgeIconSize = 30,
        .badgeIcon = argb(AppColors::white),
        .connectingTitle = callOverlayText(22, 700, AppColors::white, 1.3),
        .connectingSubtitle = callOverlayText(15, 400, AppColors::white60, 1.4),
        .progressWidth = 180,
        .progressHeight = 3,
        .progressTrack = argb(AppColors::white12),
        .progressCycleMs = 1500,
        .emblemToTitle = 40,
        .titleToSubtitle = 8,
        .subtitleToProgress = 32,
        .fadeInMs = 800,

        .scrim = argb(AppColors::black85),
        .sideMargin = 32,
        .columnMaxWidth = 340,
        .reconnectBadgeSize = 96,
        .reconnectBadgeFill = argb(AppColors::white12),
        .spinner = argb(AppColors::white),
        .spinnerWidth = 3.0,
        .spinnerTurnMs = 1200,
        .wifiIconSize = 40,
        .reconnectPulseMin = 0.8,
        .reconnectPulseMax = 1.0,
        .reconnectPulseMs = 1500,
        .headline = callOverlayText(20, 700, AppColors::white, 1.3),
        .help = callOverlayText(15, 400, AppColors::white70, 1.45),
        .pillFill = argb(AppColors::white12),
        .pillHeight = 32,
        .pillPadding = 14,
        .pillIconSize = 16,
        .pillGap = 6,
        .pillText = callOverlayText(14, 600, AppColors::white),
        .endCallFill = argb(AppColors::red),
        .endCallHeight = 52,
        .endCallRadius = 26,
        .endCallIconSize = 22,
        .endCallGap = 10,
        .endCallLabel = callOverlayText(16, 600, AppColors::white),
        .badgeToHeadline = 28,
        .headlineToHelp = 10,
        .helpToPill = 20,
        .pillToEndCall = 36,
    };
}

} // namespace

// The table is built on the first call and lives until the program ends, so callers may hold on to
// the reference.
const CallOverlayStyle& CallOverlayStyle::standard()
{
    static const CallOverlayStyle style = callOverlayStyle();
    return style;
}
