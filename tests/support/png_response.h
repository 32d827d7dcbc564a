#pragma once

#include "tests/support/http_exchange.h"

#include <QBuffer>
#include <QImage>

// picture encoded as a PNG file's bytes.
inline QByteArray pngBytes(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// picture served as a PNG.
inline FakeResponse pngResponse(const QImage& picture)
{
    return FakeResponse::text(pngBytes(picture), 200, "image/png");
}
