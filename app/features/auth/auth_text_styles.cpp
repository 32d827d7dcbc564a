#include "app/features/auth/auth_text_styles.h"

#include "app/core/design/typography.h"

namespace {

QColor white(double opacity)
{
    QColor color(Qt::white);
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
    style.letterSpacing = -0.5;
    style.color = Qt::white;
    return style;
}

TextStyle AuthTextStyles::subtitle(double fontSize)
{
    TextStyle style;
    style.fontFamily = FontFamilies::poppins;
    style.fontSize = fontSize;
    style.height = 1.4;
    style.color = white(0.8);
    return style;
}

TextStyle AuthTextStyles::caption(double fontSize, int fontWeight, double opacity)
{
    return poppins(fontSize, fontWeight, white(opacity));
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
