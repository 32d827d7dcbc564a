#pragma once

#include "tests/support/http_exchange.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

// picture encoded as a file of format ("PNG", "BMP").
inline QByteArray imageBytes(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// picture encoded as a PNG file's bytes.
inline QByteArray pngBytes(const QImage& picture)
{
    return imageBytes(picture, "PNG");
}

// picture served as a PNG.
inline FakeResponse pngResponse(const QImage& picture)
{
    return FakeResponse::text(pngBytes(picture), 200, "image/png");
}

// A PNG file of size in one colour, red, green and blue a pixel of bitsPerSample (8 or 16) each,
// written without the picture ever being held whole: a huge one costs little to make and stays small.
QByteArray solidTrueColourPng(QSize size, QRgb colour, int bitsPerSample = 8);

// A drawing of size filled with colour, as an SVG file.
inline QByteArray svgDrawing(QSize size, QRgb colour)
{
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%2">)"
                          R"(<rect width="100%" height="100%" fill="%3"/></svg>)")
        .arg(size.width())
        .arg(size.height())
        .arg(QColor(colour).name())
        .toUtf8();
}
