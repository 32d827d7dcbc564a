/*
 * Gathers the colours, text styles and pixel measures that the inbox widgets paint with into one
 * plain struct. Surfaces and text grades are read from TalvioTheme, while the brand and status
 * colours come from constants and do not follow the palette. The result is a snapshot: code that
 * keeps a copy holds the old colours after a palette change until it calls current() again,
 * whereas code that calls it on each paint picks up the new ones.
 */
#include "app/features/social/inbox/dm_inbox_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Fixes the family to Poppins so that the table below varies size, weight and colour; other
// members of TextStyle keep their defaults.
TextStyle inboxStyleText(double size, int weight, const QColor& color)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = color };
}

} // namespace

// Designated initialisers must follow the declaration order in DmInboxStyle, so a new field goes
// into the same place in both. A field left out here still compiles but is empty: an int becomes 0
// and a QColor invalid.
DmInboxStyle DmInboxStyle::current()
{
    // Read for the scrim alone; the other theme colours come ready from the TalvioTheme getters.
    const bool dark = TalvioTheme::isDark();
    // The three text grades separate read from unread rows: a read preview is tertiary at weight
    // 400, an unread one secondary at 500.
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    const QColor tertiary = TalvioTheme::textTertiary();
    // Shared by accent and pickerChipFill. The highlight (10 % alpha) and the active invite's
    // border (30 %) name the magenta again below, so a new accent has to be changed there too.
    const QColor accent = argb(BrandColors::magenta);
    // Text on coloured fills stays white in both palettes, because those fills do not change with
    // the theme.
    const QColor white = argb(AppColors::white);
    return {
        .page = TalvioTheme::scaffoldBg(),
        .scrim = dark ? argb(AppColors::black, 0.18) : QColor(Qt::transparent),
        .icon = TalvioTheme::headerIcon(),
        .accent = accent,
        .onAccent = white,
        .title = inboxStyleText(18, 600, primary),
        .barHeight = 56,
        .sideMargin = 16,

        .cardRadius = 20,
        .cardFill = TalvioTheme::cardBg(),
        .cardBorder = TalvioTheme::cardBorder(),
        .cardBlurSigma = 25,

        .rowHeight = 76,
        .rowPadH = 14,
        .avatarRadius = 28,
        .avatarFill = TalvioTheme::avatarFallbackBg(),
        .avatarIcon = TalvioTheme::iconSecondary(),
        .avatarInitials = inboxStyleText(18, 600, primary),
        .rowTitle = inboxStyleText(15, 500, primary),
        .rowTitleUnreadWeight = 600,
        .preview = inboxStyleText(13, 400, tertiary),
        .previewUnread = inboxStyleText(13, 500, secondary),
        .time = inboxStyleText(11, 400, tertiary),
        .markIcon = tertiary,
        .badgeHeight = 20,
        .badgeText = inboxStyleText(11, 600, white),
        .dotSize = 10,
        .highlight = argb(BrandColors::magenta, 0.10),
        .favourite = argb(AppColors::amber),
        .divider = TalvioTheme::divider(),

        .emptyTitle = inboxStyleText(16, 600, primary),
        .emptyLine = inboxStyleText(13, 400, secondary),
        .emptyIcon = tertiary,
        .pullThreshold = 72,
        .entryMs = 400,

        .inviteGap = 12,
        .invitePad = 16,
        .inviteRadius = 16,
        .inviteFill = TalvioTheme::cardBg(),
        .inviteBorder = TalvioTheme::cardBorder(),
        .inviteActiveBorder = argb(BrandColors::magenta, 0.30),
        .inviteEmoji = inboxStyleText(26, 400, primary),
        .inviteLabel = inboxStyleText(15, 600, primary),
        .inviteFrom = inboxStyleText(13, 400, secondary),
        .inviteTime = inboxStyleText(11, 400, tertiary),
        .chipFill = TalvioTheme::faintFill(),
        .chipText = inboxStyleText(12, 500, secondary),
        .active = argb(AppColors::emerald),
        .ended = argb(AppColors::red),
        .checking = argb(AppColors::greyText),
        .badgeLabel = inboxStyleText(11, 600, white),
        .sent = TextStyle { inboxStyleText(13, 400, argb(AppColors::greyText)) },
        .expired = inboxStyleText(13, 600, argb(AppColors::red)),
        .joinLabel = inboxStyleText(13, 600, white),
        .joinHeight = 34,

        .filterChipFill = TalvioTheme::faintFill(),
        .chipBorder = TalvioTheme::outlineBorder(),
        .filterChip = inboxStyleText(13, 500, primary),
        .fieldFill = TalvioTheme::inputFill(),
        .fieldBorder = TalvioTheme::inputBorder(),
        .field = inboxStyleText(14, 400, primary),
        .hint = TalvioTheme::textHint(),
        .sheetFill = TalvioTheme::modalBg(),
        .handle = TalvioTheme::divider(),
        .sheetTitle = inboxStyleText(17, 600, primary),
        .sheetRow = inboxStyleText(15, 400, primary),
        .sheetRadius = 20,
        .sheetRowHeight = 52,
        .danger = argb(AppColors::red),
        .partyBadge = argb(AppColors::amber),
        .ring = TalvioTheme::outlineBorder(),
        .pickerRowHeight = 60,
        .pickerAvatarRadius = 22,
        .pickerChipFill = accent,
        .pickerChip = inboxStyleText(13, 500, white),
    };
}
