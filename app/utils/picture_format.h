#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The pictures the app decodes, whatever their source: a JPEG, PNG, WebP or GIF file, told by its
// first bytes whatever a name, an address or a server says, of at most kMaxPixels. Nothing else is
// decoded, and a larger picture not even started.
class PictureFormat {
public:
    // A picture is decoded whole before it is scaled: this many pixels take 160 MB at most.
    static constexpr qint64 kMaxPixels = 40'000'000;

    // "jpeg", "png", "gif" or "webp" as the first bytes show; empty for anything else.
    static QByteArray of(const QByteArray& bytes);
    // Whether a picture of size (as its file declares it) may be decoded.
    static bool withinPixelCap(const QSize& size);
    // bytes decoded by the reader of the format they show alone, once the size the file declares
    // is within the cap; a null image otherwise.
    static QImage decode(const QByteArray& bytes);
};
