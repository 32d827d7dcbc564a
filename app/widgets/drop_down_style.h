#pragma once

#include <QColor>

// The look of the support-category list: a pale blue panel with a magenta rim, its rows lit
// sky blue under the pointer.
struct DropDownStyle {
    QColor panel;
    QColor border;
    int radius;
    QColor itemText;
    int itemFontSize;
    QColor itemHover;

    static const DropDownStyle& standard();
};
