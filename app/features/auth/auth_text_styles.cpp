/*
 * Builds the sign-in area's text styles as plain values, so a caller can adjust its copy, as the
 * error card does with withColor. Titles use their own face in opaque white; subtitles and
 * captions get their white from onPage, and captions are built through poppins.
 */
#include "app/features/auth/auth_text_styles.h"

#include "app/core/design/typography.h"
#include "app/features/auth/auth_style.h"

namespace {

QColor onPage(double opacity)
{
    QColor color = argb(AuthStyle::onPage);
    // Replaces the alpha instead of multiplying it; this works because the page's text colour is
    // opaque.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace

TextStyle AuthTextStyles::title(double fontSize)
{
    TextStyle style;
    style.fontFamily = FontFamilies::chillax;
    style.fontSize = fontSize;
    style.fontWeight = 500;
    style.letterSpacing = AuthStyle::titleLetterSpacing;
    style.color = argb(AuthStyle::onPage);
    return style;
}

TextStyle AuthTextStyles::subtitle(double fontSize)
{
    TextStyle style;
    style.fontFamily = FontFamilies::poppins;
    style.fontSize = fontSize;
    style.height = AuthStyle::subtitleLineHeight;
    style.color = onPage(AuthStyle::subtitleOpacity);
    return style;
}

TextStyle AuthTextStyles::caption(double fontSize, int fontWeight, double opacity)
{
    // Passes no height, so the default of 0 keeps the font's own line height.
    return poppins(fontSize, fontWeight, onPage(opacity));
}

TextStyle AuthTextStyles::poppins(double fontSize, int fontWeight, const QColor& color, double height)
{
    TextStyle style;
    style.fontFamily = FontFamilies::poppins;
    style.fontSize = fontSize;
    style.fontWeight = fontWeight;
    style.height = height;
    style.color = color;
    return style;
}
