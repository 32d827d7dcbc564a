#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

class QIODevice;

// The pictures the app decodes, whatever their source: a JPEG, PNG, WebP or GIF file, told by its
// first bytes whatever a name, an address or a server says, of at most kMaxPixels. Nothing else is
// decoded, and a larger picture not even started. A JPEG's decoder may keep every coefficient of
// the picture beside the pixels it decodes: that too is known from the file's header and held to
// kMaxWholeJpegBytes.
class PictureFormat {
public:
    // A picture is decoded whole before it is scaled: this many pixels take 160 MB at most.
    static constexpr qint64 kMaxPixels = 40'000'000;
    // What the pixel cap lets a picture read whole take, and so the most a JPEG's coefficients may.
    static constexpr qint64 kMaxWholeJpegBytes = kMaxPixels * 4;

    // "jpeg", "png", "gif" or "webp" as the first bytes show; empty for anything else.
    static QByteArray of(const QByteArray& bytes);
    // Whether a picture of size (as its file declares it) may be decoded.
    static bool withinPixelCap(const QSize& size);
    // What the JPEG library keeps of the whole picture of the JPEG read from device's start while
    // it decodes it (every coefficient of a picture read scan after scan; nothing for one it
    // streams), told from its frame and first scan headers before any pixel is read; none when the
    // file ends or breaks before its first scan.
    static std::optional<qint64> jpegWholeBytes(QIODevice& device);
    // The same of the JPEG bytes hold.
    static std::optional<qint64> jpegWholeBytes(const QByteArray& bytes);
    // bytes decoded by the reader of the format they show alone, once the size the file declares
    // is within the cap (and a JPEG's coefficients within theirs); a null image otherwise.
    static QImage decode(const QByteArray& bytes);
};
