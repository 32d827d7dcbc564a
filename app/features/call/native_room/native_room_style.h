#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the native room: its black page, where its layers sit, how they move, and its
// notices. The room is dark at any hour.
struct NativeRoomStyle {
    QColor page;
    // The error view's column: icon, text and "Go Back", this far apart.
    int errorIconToText;
    int errorTextToButton;
    // The own camera's stand-in: a grey panel with a small spinner.
    QColor cameraPreview;
    QColor cameraSpinner;
    int cameraSpinnerStroke;
    int cameraSpinnerDiameter;
    // The top bar's height: the video of a call that is not between friends starts below it.
    int topBarHeight;
    // The video of a call that is not between friends: inset, rounded.
    int layoutInset;
    double layoutRadius;
    int bannerInset;
    int bannerTop;
    int edgeInset;
    int heartColumnBottom;
    int heartColumnBottomExpanded;
    int panelColumnRight;
    int panelColumnBottom;
    int panelGap;
    int icebreakerInset;
    int icebreakerTop;
    qint64 controlsFadeMs;
    qint64 controlsSlideMs;
    // How far the group controls slide out, in their own widths.
    double controlsSlideWidths;
    qint64 heartColumnMoveMs;
    qint64 manualPinMs;
    qint64 cornerHighlightMs;
    qint64 icebreakerPageMs;
    TextStyle notice;
    QColor noticeInk;
    QColor plainNotice;
    QColor successNotice;
    QColor failureNotice;
    QColor pinkNotice;

    static const NativeRoomStyle& standard();
};
