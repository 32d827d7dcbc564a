#pragma once

#include <QColor>

// The translucent "glass" that the call's bars and buttons sit on. This desktop build follows the
// macOS look: the video is not a native surface, so nothing is blurred behind the glass and the
// fill is a little whiter to make up for it.
class GlassTokens {
public:
    static bool isNonNativeVideoSurface();
    static QColor fillColor();
    // Backdrop blurs; 0 means no backdrop filter at all.
    static double barBlurSigma();
    static double smallBlurSigma();
    static double circleBlurSigma();
};
