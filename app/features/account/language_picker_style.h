#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the language picker in the light or dark palette: the header, and cards that are
// translucent until chosen, then solid with a magenta rim and badge.
struct LanguagePickerStyle {
    QColor background;
    QColor headerIcon;
    TextStyle title;
    TextStyle subtitle;
    QColor cardFill;
    QColor cardBorder;
    QColor selectedFill;
    QColor selectedBorder;
    QColor selectedGlow;
    int cardRadius;
    int cardHeight;
    int gridSpacing;
    QSize flagSize;
    int flagRadius;
    QColor placeholderIcon;
    TextStyle name;
    TextStyle selectedName;
    QColor badgeFill;
    TextStyle badgeText;
    int entranceMs;
    int entranceOffset;
    int selectionMs;
    int maxContentWidth;

    static const LanguagePickerStyle& standard();
};
