#pragma once

#include "packages/design_system/foundation/text_style.h"

// The text styles of the sign-in views and their dialogs, mostly light on the brand magenta or on
// the dark dialog card.
struct AuthTextStyles {
    // Titles: the title face, medium weight, white.
    static TextStyle title(double fontSize);
    // Lines under a title: Poppins, regular, white at 80 %.
    static TextStyle subtitle(double fontSize);
    // Small text: Poppins at the given weight, white at the given opacity.
    static TextStyle caption(double fontSize, int fontWeight = 400, double opacity = 1.0);
    // Poppins in any colour, with a line height (0 for the font's own).
    static TextStyle poppins(double fontSize, int fontWeight, const QColor& color, double height = 0.0);
};
