#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>
#include <QSize>

// The look of the camera dialog: a near-black card with the live picture, an error line in red
// and a row with "Cancel" and the white "Take Photo" button. Dark at any hour, as a viewfinder.
struct CameraCaptureStyle {
    // Preferred; the dialog shrinks to the window down to minimumSize.
    QSize size;
    QSize minimumSize;
    QColor card;
    int radius;
    QColor spinner;
    TextStyle unavailable;
    TextStyle error;
    TextStyle cancel;
    QColor captureFill;
    QColor captureDisabledFill;
    TextStyle captureLabel;
    int captureHeight;
    int captureRadius;

    static const CameraCaptureStyle& standard();
};
