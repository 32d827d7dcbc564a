#pragma once

#include "app/features/connect/map/slippy_map_view.h"
#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the location map picker: white cards over the map in either palette, the brand's
// magenta for the pin, the circle and the active controls.
struct LocationMapPickerStyle {
    QColor accent;
    QColor onAccent;
    QColor card;
    QColor cardShadow;
    QColor divider;
    QColor icon;
    QColor mutedIcon;
    QColor myLocationKnown;
    QColor handle;
    QColor pill; // the dark hint pill and the area bubble
    QColor radiusPillFill;
    TextStyle placeText;
    TextStyle placeHint;
    TextStyle fieldText;
    TextStyle resultText;
    TextStyle hintPill;
    TextStyle bubbleText;
    TextStyle panelTitle;
    TextStyle radiusPill;
    TextStyle bound;
    TextStyle toggle;
    TextStyle confirm;
    int cardRadius;
    int panelRadius;
    int sideMargin;
    int barHeight;
    int resultsMaxHeight;
    int myLocationSize;
    qint64 bubbleFadeMs;
    SlippyMapView::Look map;

    static LocationMapPickerStyle current();
};
