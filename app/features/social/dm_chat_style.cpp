/*
 * Gathers the colours, text styles and pixel sizes a conversation is drawn with into one plain
 * struct. current() takes page, text and border colours from the theme as it stands at the call,
 * mixes in brand and app colours and sets the sizes as literals; dmText() builds the text styles.
 * The result is a copy with no link back to the theme, so a struct taken before a palette change
 * keeps its old colours until current() is called again.
 */
#include "app/features/social/dm_chat_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Keeps the font family in one place, so text styles here differ only in size, weight and colour:
// dmText(15, 400, primary) is Poppins at 15, weight 400. TextStyle members not named here keep
// their own defaults.
TextStyle dmText(double size, int weight, const QColor& color)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = color };
}

// The deepest the brand gradient runs under an own bubble's white text: white on it stays
// above 4.5:1, where the brand's light pink gave 2.7:1.
constexpr QRgb kOwnBubbleEnd = 0xFFCC3370;

} // namespace

DmChatStyle DmChatStyle::current()
{
    // Read once and used for two fields: the own bubble's shadow, at opacity 0.35 in the dark and
    // 0.22 otherwise, and the reaction picker's panel. Other differences between palettes come
    // through the TalvioTheme getters.
    const bool dark = TalvioTheme::isDark();
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    // Does not follow the theme, unlike primary and secondary: it is for text on filled surfaces,
    // such as the own bubble, coloured cards, buttons and badges.
    const QColor white = argb(AppColors::white);
    // Designated initializers must follow the order in which the struct declares its members, so a
    // new field goes at the same place in both. One left out here would compile and be zero or
    // default-built. Some sizes belong together: buttonRadius 17 is half of buttonHeight 34, which
    // gives fully round ends, and fieldRadius 22 is half of actionButtonSize 44.
    return {
        .page = TalvioTheme::scaffoldBg(),
        .scrim = TalvioTheme::readabilityScrim(),
        .bar = TalvioTheme::scaffoldBg(),
        .barLine = TalvioTheme::divider(),
        .icon = TalvioTheme::headerIcon(),
        .accent = argb(BrandColors::magenta),
        .accentLight = argb(BrandColors::pink),
        .ownBubbleEnd = argb(kOwnBubbleEnd),
        .onAccent = white,
        .title = dmText(17, 600, primary),
        .subtitle = dmText(12, 400, secondary),
        .notice = dmText(12, 500, secondary),

        .sideMargin = 16,
        .rowGap = 4,
        .timeLabelHeight = 30,
        .timeLabel = dmText(11, 500, TalvioTheme::textTertiary()),
        .avatarSize = 28,
        .avatarGap = 8,
        .avatarFill = TalvioTheme::strongFill(),
        .avatarInitial = dmText(12, 600, primary),
        .otherSideMargin = 56,
        .bubbleRadius = 18,
        .bubbleTailRadius = 4,
        .bubblePadH = 14,
        .bubblePadV = 9,
        .ownText = dmText(15, 400, white),
        .otherText = dmText(15, 400, primary),
        .otherFill = TalvioTheme::cardBg(),
        .otherBorder = TalvioTheme::cardBorder(),
        .ownShadow = argb(BrandColors::magenta, dark ? 0.35 : 0.22),
        .editedMark = TextStyle { dmText(11, 400, secondary) },
        .ownEditedMark = argb(AppColors::white70),

        .chipHeight = 24,
        .chipPadH = 8,
        .chipGap = 6,
        .chipFill = TalvioTheme::cardBg(),
        .chipBorder = TalvioTheme::cardBorder(),
        .chipMineFill = argb(BrandColors::magenta, 0.15),
        .chipCount = dmText(12, 600, secondary),

        .cardWidth = 264,
        .cardRadius = 16,
        .cardPad = 14,
        .cardFill = TalvioTheme::cardBg(),
        .cardBorder = TalvioTheme::cardBorder(),
        .cardTitle = dmText(14, 600, primary),
        .cardLine = dmText(12, 400, secondary),
        .cardNote = dmText(12, 500, secondary),
        .callMissed = argb(AppColors::red),
        .callAnswered = argb(AppColors::emerald),
        .partyFrom = argb(AppColors::partyPink),
        .partyTo = argb(AppColors::partyPinkLight),
        .endedFrom = argb(AppColors::greyText),
        .endedTo = argb(AppColors::lightGrey),
        .clipFrom = argb(AppColors::clipPurple),
        .clipTo = argb(BrandColors::magenta),
        .onCardTitle = dmText(14, 600, white),
        .onCardLine = dmText(12, 400, argb(AppColors::white96)),
        .onCardNote = dmText(12, 400, argb(AppColors::white70)),
        .buttonHeight = 34,
        .buttonRadius = 17,
        .buttonLabel = dmText(13, 600, white),
        .thumbnailHeight = 148,
        .thumbnailPanel = argb(AppColors::nightPage),
        .thumbnailRadius = 10,
        .badgeFill = argb(AppColors::black54),
        .badgeText = dmText(11, 600, white),
        .approved = argb(AppColors::emerald),
        .declined = argb(AppColors::lightGrey),
        .approvedSnack = argb(AppColors::approvedGreen),
        .plainSnack = argb(AppColors::snackBarBackground),

        .fieldFill = TalvioTheme::inputFill(),
        .fieldBorder = TalvioTheme::inputBorder(),
        .fieldText = dmText(15, 400, primary),
        .hint = TalvioTheme::textHint(),
        .fieldRadius = 22,
        .actionButtonSize = 44,
        .emptyTitle = dmText(16, 600, primary),
        .emptyLine = dmText(13, 400, secondary),

        .sheet = TalvioTheme::modalBg(),
        .sheetHandle = TalvioTheme::strongFill(),
        .sheetEntry = dmText(15, 500, primary),
        .barrier = argb(AppColors::black26),
        .pickerPanel = dark ? argb(AppColors::white20) : argb(AppColors::white96),
        .pickerRadius = 32,
        .emojiSize = 28,
    };
}
