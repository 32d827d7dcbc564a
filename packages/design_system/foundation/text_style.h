#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// How a run of text looks: family, size in logical pixels, weight (100-900), line height as a
// multiple of the size (0 for the font's own), letter spacing in logical pixels, colour and slant.
struct TextStyle {
    QString fontFamily;
    double fontSize = 14.0;
    int fontWeight = 400;
    double height = 0.0;
    double letterSpacing = 0.0;
    QColor color = Qt::black;
    bool italic = false;

    QFont font() const;
    // The height of one line: size × height, or the font's own line spacing.
    double lineHeight() const;

    TextStyle withColor(const QColor& c) const
    {
        TextStyle copy = *this;
        copy.color = c;
        return copy;
    }
    TextStyle withSize(double size) const
    {
        TextStyle copy = *this;
        copy.fontSize = size;
        return copy;
    }

    bool operator==(const TextStyle&) const = default;
};
