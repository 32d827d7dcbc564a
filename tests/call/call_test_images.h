#pragma once

#include "tests/support/fake_http_server.h"

#include <QBuffer>
#include <QImage>

// A picture of size filled with colour, served as a PNG (the call views' avatars).
inline FakeResponse callPngResponse(QSize size, Qt::GlobalColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    FakeResponse served;
    served.headers = { { "Content-Type", "image/png" } };
    served.body = png;
    return served;
}
