/*
 * Gathers the chat page's colours, fonts and sizes from the design tokens and the theme into one
 * flat struct that widgets read while they lay out and paint. current() builds the whole set
 * afresh, and whiteSheet() starts from that result and overwrites the sheet colours with fixed
 * tokens. The theme is consulted only while the struct is being built, so a copy kept by a widget
 * holds the colours of that moment until it is built again.
 */
#include "app/features/chat/chat_home_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Shortens the many text styles below. Only the three running texts pass a height (userText 1.45,
// companionText 1.5, infoText 1.4); the other faces leave it at 0.0. The designated initialisers
// have to follow the order in which TextStyle declares its fields.
TextStyle chatFace(const QString& family, double size, int weight, const QColor& color, double height = 0.0)
{
    return TextStyle { .fontFamily = family, .fontSize = size, .fontWeight = weight, .height = height, .color = color };
}

} // namespace

ChatHomeStyle ChatHomeStyle::current()
{
    // These four come from constant tokens and look the same by day and by night, while primary
    // below asks the theme. Text on the white bubbles therefore uses charcoal or grey, and text on
    // the sheets uses primary.
    const QColor magenta = argb(BrandColors::magenta);
    const QColor white = argb(AppColors::white);
    const QColor grey = argb(AppColors::lightGrey);
    const QColor charcoal = argb(AppColors::charcoal);
    const QColor primary = TalvioTheme::textPrimary();
    const QString& body = FontFamilies::poppins;
    const QString& title = FontFamilies::chillax;
    // Entries must stand in the declaration order of ChatHomeStyle. A field left out here still
    // compiles and is silently value-initialised, a size to 0 and a QColor to an invalid colour,
    // so a new field needs its entry at the matching place.
    return {
        .body = magenta,
        .sideMargin = 16,
        .listTop = 16,
        .listBottom = 120,
        .rowSpacing = 14,
        .bubbleWidthShare = 0.85,
        .bubbleRadius = 20,
        .bubblePadding = 14,
        .headerName = chatFace(title, 16, 600, white),
        .headerHeight = 34,
        .headerLogoSize = 26,
        .speakerSize = 22,
        .speakerIcon = white,
        .userStart = magenta,
        .userEnd = argb(AppColors::chatRose),
        .userRim = argb(AppColors::white30),
        .userText = chatFace(body, 16, 400, white, 1.45),
        .timeText = chatFace(body, 11, 400, argb(AppColors::white70)),
        .imageMaxHeight = 200,
        .brokenImageHeight = 60,
        .brokenImageFill = argb(AppColors::white20),
        .companionBubble = white,
        .companionBorder = argb(AppColors::chatPaleBlue),
        .companionShadow
        = { BoxShadow { .color = argb(AppColors::shadowAmbient), .offset = { 0, 3 }, .blurRadius = 10 } },
        .companionText = chatFace(body, 17, 400, charcoal, 1.5),
        .processingSpinner = argb(BrandColors::deepSkyBlue),
        .processingText = chatFace(body, 14, 400, grey),
        .failedText = chatFace(body, 14, 400, grey),
        .retryColor = argb(BrandColors::deepSkyBlue),
        .retryGround = argb(AppColors::deepSkyBlue10),
        .retryText = chatFace(body, 13, 600, argb(BrandColors::deepSkyBlue)),
        .workingFill = argb(AppColors::paleGrey),
        .workingBorder = argb(AppColors::cardBorder),
        .workingDot = argb(AppColors::cerulean),
        .workingText = chatFace(body, 13, 400, grey),
        .emptyLogoSize = 132,
        .accent = magenta,
        .barButtonFill = white,
        .micRecording = argb(AppColors::error),
        .micTranscribing = argb(AppColors::transcribingRose),
        .micIdleGlow = argb(AppColors::magenta15),
        .onAccent = white,
        .inputCard = white,
        .inputText = chatFace(title, 16, 400, argb(AppColors::darkText)),
        .inputHint = grey,
        .attachedText = chatFace(body, 12, 400, grey),
        .attachedIcon = grey,
        .sheetBg = TalvioTheme::modalBg(),
        .sheetHandle = TalvioTheme::strongFill(),
        .divider = TalvioTheme::divider(),
        .sheetTitle = chatFace(title, 20, 600, TalvioTheme::isDark() ? white : magenta),
        .sheetItem = chatFace(body, 15, 500, primary),
        .sheetItemSubtitle = chatFace(body, 12, 400, TalvioTheme::textSecondary()),
        .sheetIcon = primary,
        .sheetDisabled = TalvioTheme::textHint(),
        .optionCardFill = TalvioTheme::isDark() ? argb(AppColors::white8) : argb(AppColors::magenta15),
        .optionLabel = chatFace(title, 15, 500, primary),
        .infoTitle = chatFace(title, 22, 600, primary),
        .infoText = chatFace(body, 14, 400, TalvioTheme::textSecondary(), 1.4),
        .overlayTop = white,
        .overlayBottom = argb(AppColors::iceWhite),
        .overlayDisc = argb(AppColors::chatPaleBlue),
        .overlayTitle = chatFace(title, 20, 600, argb(AppColors::darkText)),
        .overlayText = chatFace(body, 14, 400, grey),
        .failureText = argb(AppColors::error),
        .sendButton = FilledButton::Style { .fill = magenta,
            .disabledFill = TalvioTheme::strongFill(),
            .foreground = white,
            .disabledForeground = TalvioTheme::textHint(),
            .height = 44,
            .radius = 22,
            .horizontalPadding = 18,
            .label = chatFace(body, 15, 600, white),
            .haptic = true },
    };
}

// Replaces the colour of every field in the struct's sheet group, from sheetBg to infoText. A
// sheet field added later that reads TalvioTheme in current() needs a line here as well, or it
// would follow the night theme on a panel that stays white.
ChatHomeStyle ChatHomeStyle::whiteSheet()
{
    ChatHomeStyle style = current();
    const QColor primary = argb(AppColors::darkText);
    const QColor secondary = argb(AppColors::greyText);
    style.sheetBg = argb(AppColors::white);
    style.sheetHandle = argb(AppColors::line);
    style.divider = argb(AppColors::line);
    // Text styles have only their colour replaced, so family, size and weight still come from
    // current(). The title stays at size 20 and weight 600, and only its night-time white gives
    // way to magenta.
    style.sheetTitle.color = argb(BrandColors::magenta);
    style.sheetItem.color = primary;
    style.sheetItemSubtitle.color = secondary;
    style.sheetIcon = primary;
    style.sheetDisabled = argb(AppColors::lightGrey);
    // Pins the day branch of the isDark() choice made in current(); the white8 tint of the night
    // branch would not show on a white panel.
    style.optionCardFill = argb(AppColors::magenta15);
    style.optionLabel.color = primary;
    style.infoTitle.color = primary;
    style.infoText.color = secondary;
    return style;
}
