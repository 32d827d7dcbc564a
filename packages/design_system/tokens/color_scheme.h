#pragma once

#include <QColor>

// The colour roles of a light Material 3 scheme generated from one seed colour. Tonal palettes
// keep the seed's hue and set a fixed chroma per palette; a tone is the CIELAB lightness (0 black,
// 100 white), and a colour that sRGB cannot show loses chroma until it can.
struct ColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor tertiary;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor outlineVariant;
    QColor inverseSurface;
    QColor onInverseSurface;

    static ColorScheme fromSeed(const QColor& seed);
    // The app's scheme: seeded with the brand's sky blue.
    static const ColorScheme& brand();

    // The colour of hue (degrees) and chroma at tone, in CIELAB LCh.
    static QColor fromTone(double hue, double chroma, double tone);
    // CIELAB lightness, hue (degrees) and chroma of colour.
    static double toneOf(const QColor& colour);
    static double hueOf(const QColor& colour);
    static double chromaOf(const QColor& colour);
};
