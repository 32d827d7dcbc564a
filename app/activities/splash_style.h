#pragma once

#include <QColor>

// The look of the splash: the white logo and wordmark over the brand's animated backdrop.
struct SplashStyle {
    QColor background;
    QColor glow;
    double backdropIntensity;
    QColor foreground;

    static const SplashStyle& standard();
};
