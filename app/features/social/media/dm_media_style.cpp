/*
 * Fills one flat struct with the colours, text styles and sizes of chat media. Values come either
 * from TalvioTheme, read at the time of the call, or from fixed brand and app colours. The result
 * is a snapshot returned by value: nothing here updates it when the theme changes, so a caller has
 * to ask for a new one.
 */
#include "app/features/social/media/dm_media_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Fixes the font family, so the entries below differ only in size, weight and colour.
TextStyle mediaText(double size, int weight, const QColor& color)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = color };
}

} // namespace

DmMediaStyle DmMediaStyle::current()
{
    // Only otherNoteFill needs this flag; the other entries take what the theme returns or a
    // constant.
    const bool dark = TalvioTheme::isDark();
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    // White and the accent do not depend on the theme, so entries built from them look the same in
    // both palettes.
    const QColor white = argb(AppColors::white);
    const QColor accent = argb(BrandColors::magenta);
    // Designated initialisers must keep the order in which the struct declares its fields. A field
    // left out still compiles and becomes 0 or an invalid colour, so a new one has to be added
    // here as well. Text and bars on the own side are white or tints of it, while the other side
    // uses the accent, grey or theme ink. Each option tint is its option's colour at 0.14 opacity,
    // so the two lines of a pair change together.
    return {
        .accent = accent,
        .accentLight = argb(BrandColors::pink),
        .onAccent = white,

        .barFill = TalvioTheme::scaffoldBg(),
        .barLine = TalvioTheme::divider(),
        .closeFill = TalvioTheme::strongFill(),
        .closeIcon = TalvioTheme::headerIcon(),
        .recordingDot = argb(AppColors::red),
        .elapsed = mediaText(15, 600, primary),
        .meterBar = argb(BrandColors::magenta, 0.6),
        .sendDisabled = argb(AppColors::lightGrey),
        .barButtonSize = 44,

        .noteMaxWidth = 280,
        .notePadH = 12,
        .notePadV = 10,
        .noteRadius = 18,
        .playSize = 36,
        .waveformHeight = 28,
        .otherNoteFill = dark ? TalvioTheme::cardBg() : argb(AppColors::paleGrey),
        .otherNoteBorder = TalvioTheme::cardBorder(),
        .ownPlayFill = argb(AppColors::white20),
        .otherPlayFill = accent,
        .otherPlayIcon = white,
        .ownActiveBar = white,
        .ownInactiveBar = argb(AppColors::white, 0.38),
        .otherActiveBar = accent,
        .otherInactiveBar = argb(AppColors::lightGrey),
        .ownTime = mediaText(12, 500, white),
        .otherTime = mediaText(12, 500, secondary),
        .ownTranscript = mediaText(13, 400, argb(AppColors::white96)),
        .otherTranscript = mediaText(13, 400, primary),
        .ownFold = mediaText(12, 600, white),
        .otherFold = mediaText(12, 600, accent),

        .imageRadius = 16,
        .imageFrame = 1.5,
        .ownImageFrame = argb(BrandColors::magenta, 0.3),
        // Light grey at every hour, so the box's text takes the day palette's secondary ink.
        .otherImageFrame = argb(AppColors::paleGrey),
        .imagePlaceholder = argb(AppColors::paleGrey),
        .imageBrokenIcon = argb(AppColors::lightGrey),
        .imageUnavailable = mediaText(12, 500, argb(AppColors::greyText)),
        .viewerBarrier = argb(AppColors::black, 0.87),
        .viewerIcon = white,

        .sheetFill = TalvioTheme::modalBg(),
        .sheetHandle = TalvioTheme::strongFill(),
        .sheetTitle = mediaText(17, 600, primary),
        .optionLabel = mediaText(13, 500, primary),
        .fileOption = argb(AppColors::deepPurple),
        .fileOptionTint = argb(AppColors::deepPurple, 0.14),
        .cameraOption = argb(AppColors::partyPink),
        .cameraOptionTint = argb(AppColors::partyPink, 0.14),
        .optionCircle = 60,
    };
}
