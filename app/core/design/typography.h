#pragma once

#include "packages/design_system/foundation/text_style.h"

// The font families of the app. The title face "Chillax" has no free source; "Outfit", a
// geometric face of the same character, stands in for it here and only here.
struct FontFamilies {
    static inline const QString poppins = QStringLiteral("Poppins");
    static inline const QString chillax = QStringLiteral("Outfit");
    static inline const QString jost = QStringLiteral("Jost");
    static inline const QString montserrat = QStringLiteral("Montserrat");
};

// The text styles of the design tokens.
class AppTypography {
public:
    // Body text: "Poppins" 15, regular, line height 1.5, dark grey.
    static TextStyle body();
    // Page and dialog titles: the title face, 20, medium, letter spacing -0.5, white.
    static TextStyle pageTitle();
};

// Variants of a text style.
class TextStyleExtension {
public:
    // The style in the secondary grey (AppColors::greyText).
    static TextStyle secondary(const TextStyle& style);
};
