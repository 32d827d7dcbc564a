#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The older room's look: black call page, magenta error page, the top bar's white timer pill and
// the row of round controls over a dark gradient.
struct OlderRoomStyle {
    QColor page;
    QColor errorPage;
    QColor text;
    QColor muted;
    TextStyle title;
    TextStyle label;
    TextStyle pillText;
    TextStyle loading;
    QColor pill;
    QColor pillInk;
    QColor unlimitedInk;
    QColor heartMark;
    QColor badge;
    QColor verified;
    QColor excellent;
    QColor good;
    QColor fair;
    QColor poor;
    QColor spinner;
    QColor shadeTop;
    QColor shadeBottom;
    QColor button;
    QColor buttonOff;
    // A control for a device the machine lacks.
    double unavailableOpacity;
    QColor heartHighlight;
    QColor heartExtended;
    QColor heartOutline;
    QColor endCall;
    QColor countPill;
    int edgeInset;
    int barHeight;
    int buttonSize;
    int controlsHeight;

    static const OlderRoomStyle& standard();
};
