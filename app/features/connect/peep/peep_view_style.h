#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>
#include <QSize>

// The look of the peep video on the waiting screen: the small amber frame of the user's own
// camera with its line, and the partner's video behind the preview.
struct PeepViewStyle {
    QColor amber;
    QSize selfieFrame;
    double selfieBorder;
    double selfieRadius;
    // How far the frame's glow reaches, and its strength at the frame.
    double glowReach;
    double glowOpacity;
    int selfieToText;
    TextStyle selfieText;
    // The partner's video fades in over this long.
    int partnerFadeMs;

    static const PeepViewStyle& standard();
};
