/*
 * Gathers the sizes, colours and text styles of the party's screens in one value and makes the
 * labels that use them. current() combines the theme's colours, which follow the palette, with
 * fixed brand and signal colours; partyText() gives the text styles one font family. partyLabel()
 * then applies such a style to a label.
 */
#include "app/features/connect/party_lobby_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QLabel>

namespace {

// Size, weight and colour are all that vary between the party's texts; other TextStyle fields keep
// their defaults.
TextStyle partyText(double size, int weight, const QColor& color)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = color };
}

} // namespace

// Builds a new value on each call and caches nothing. A caller that keeps the result keeps the old
// colours, so code that should follow a palette change has to call this again when it draws.
PartyLobbyStyle PartyLobbyStyle::current()
{
    // Needed only for the two tinted fills below, which are stronger on dark: the muted
    // microphone's has an opacity of 0.28 there and 0.16 on light.
    const bool dark = TalvioTheme::isDark();
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    const QColor white = argb(AppColors::white);
    // Designated initialisers must stand in the order in which the struct declares its fields, so
    // a new field goes in the same place in both. One left out here would compile and be an
    // invalid colour or a zero size.
    return {
        .page = TalvioTheme::scaffoldBg(),
        .glow = argb(BrandColors::magenta, 0.42),
        .darkVeil = argb(AppColors::black, 0.18),
        .icon = TalvioTheme::headerIcon(),
        .accent = argb(BrandColors::magenta),
        .onAccent = white,
        .title = partyText(19, 600, primary),
        .sidePadding = 20,

        .cardFill = TalvioTheme::cardBg(),
        .cardBorder = TalvioTheme::cardBorder(),
        .cardRadius = 14,
        .cardText = partyText(14, 500, secondary),

        .avatarSize = 72,
        .avatarCellWidth = 92,
        .gridSpacing = 16,
        .avatarFill = TalvioTheme::avatarFallbackBg(),
        .avatarInitial = partyText(26, 600, primary),
        .memberLabel = partyText(13, 500, primary),
        .leaderCaption = partyText(11, 600, argb(AppColors::amber)),
        .liveRing = argb(AppColors::leafGreen),
        .liveGlow = argb(AppColors::leafGreen, 0.35),
        .ownRing = argb(BrandColors::magenta),
        .badgeSize = 22,
        .mutedBadge = argb(AppColors::error),
        .liveBadge = argb(AppColors::leafGreen),
        .leaderBadge = argb(AppColors::amber),
        .emptySlotFill = TalvioTheme::faintFill(),
        .emptySlotBorder = TalvioTheme::outlineBorder(),
        .emptySlotLabel = partyText(13, 500, TalvioTheme::textTertiary()),
        .emptyStateText = partyText(15, 500, secondary),

        .actionHeight = 52,
        .micFill = TalvioTheme::strongFill(),
        .micMutedFill = argb(AppColors::error, dark ? 0.28 : 0.16),
        .micMuted = argb(AppColors::error),
        .startLabel = partyText(16, 600, white),
        .waitingText = partyText(14, 500, secondary),
        .searchingTitle = partyText(16, 600, primary),
        .searchingNote = partyText(13, 400, secondary),

        .sheetFill = TalvioTheme::modalBg(),
        .sheetRadius = 24,
        .handle = TalvioTheme::divider(),
        .sheetTitle = partyText(18, 600, primary),
        .rowText = partyText(15, 500, primary),
        .mute = argb(AppColors::error),
        .unmute = argb(AppColors::leafGreen),
        .danger = argb(AppColors::error),
        .dialogBlurSigma = 5,

        .fieldFill = TalvioTheme::inputFill(),
        .fieldText = partyText(15, 400, primary),
        .fieldHint = TalvioTheme::textHint(),
        .tabLabel = partyText(14, 600, primary),
        .tabInactive = TalvioTheme::textTertiary(),
        .friendRowFill = TalvioTheme::cardBg(),
        .friendRowBorder = TalvioTheme::cardBorder(),
        .invitedFill = argb(AppColors::emerald, dark ? 0.16 : 0.08),
        .invitedBorder = argb(AppColors::emerald, 0.45),
        .invitedCheck = argb(AppColors::emerald),
        .friendName = partyText(15, 500, primary),
        .pillLabel = partyText(13, 600, white),
        .bodyText = partyText(15, 600, primary),
        .noteText = partyText(13, 400, secondary),
        .linkBoxFill = TalvioTheme::inputFill(),
        .linkText = partyText(13, 500, primary),
        .copied = argb(AppColors::emerald),

        .joinPage = argb(AppColors::nearBlack),
        .joinText = partyText(15, 500, argb(AppColors::white70)),
        .joinTitle = partyText(22, 600, white),
        .joinError = argb(AppColors::error),
    };
}

// The label belongs to parent. Callers that need another alignment or a single line change it
// afterwards, as the lobby's title does.
QLabel* partyLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    // Without a colour group this sets the colour for active, inactive and disabled alike, so the
    // text does not turn grey when a parent is disabled.
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}
