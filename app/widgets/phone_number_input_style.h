#pragma once

#include <QColor>

// The look of the phone number field: a translucent white box on the magenta sign-in pages;
// its country list is a white sheet over a dimmed screen.
struct PhoneNumberInputStyle {
    QColor fill;
    QColor border;
    QColor focusedBorder;
    double borderWidth;
    double focusedBorderWidth;
    double radius;
    QColor text;
    QColor hint;
    int fontSize;
    int countryFontSize;

    QColor sheet;
    int sheetRadius;
    QColor sheetText;
    int sheetFontSize;
    QColor searchBorder;
    int searchRadius;
    QColor dim;

    static const PhoneNumberInputStyle& standard();
};
