#pragma once

#include <QColor>

// The look of the code boxes: translucent white boxes on the magenta sign-in pages, ringed sky
// blue while focused.
struct CodeBoxStyle {
    QColor fill;
    QColor border;
    QColor focusedBorder;
    int borderWidth;
    int radius;
    QColor text;
    QColor disabledText;
    int fontWeight;

    static const CodeBoxStyle& standard();
};
