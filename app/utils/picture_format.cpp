#include "app/utils/picture_format.h"

#include <QBuffer>
#include <QImageReader>
#include <QList>
#include <QPoint>
#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace {

// A JPEG's frame as its decoder reads it: the marker that starts the frame, the size, each
// component's sampling, and how many components the first scan holds.
struct JpegFrame {
    int marker = 0;
    QSize size;
    QList<QPoint> sampling; // horizontal, vertical
    int firstScanComponents = 0;
};

// The frame of the JPEG in device, read segment by segment from its start to the header of its
// first scan as the JPEG library reads them (bytes before a marker and fill bytes skipped); none
// when the file ends or breaks before that.
std::optional<JpegFrame> jpegFrame(QIODevice& device)
{
    const auto next = [&device] {
        char c = 0;
        return device.getChar(&c) ? int(static_cast<unsigned char>(c)) : -1;
    };
    if (next() != 0xFF || next() != 0xD8)
        return std::nullopt;
    JpegFrame frame;
    for (;;) {
        int marker = 0;
        while (marker == 0) {
            int c = next();
            while (c != -1 && c != 0xFF)
                c = next();
            while (c == 0xFF)
                c = next();
            if (c == -1)
                return std::nullopt;
            marker = c; // 0 is a stuffed zero, not a marker
        }
        // Markers that stand alone: a temporary one and the restarts.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        // A second start, or the end before any scan: no picture.
        if (marker == 0xD8 || marker == 0xD9)
            return std::nullopt;
        const QByteArray lengthBytes = device.read(2);
        if (lengthBytes.size() != 2)
            return std::nullopt;
        const int length = qFromBigEndian<quint16>(lengthBytes.constData()) - 2;
        if (length < 0)
            return std::nullopt;
        // Every start of frame from 0xC0 to 0xCF but the Huffman tables (0xC4), the reserved
        // marker (0xC8) and the arithmetic conditioning (0xCC).
        const bool startOfFrame
            = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if ((startOfFrame && frame.marker == 0) || marker == 0xDA) {
            const QByteArray body = device.read(length);
            if (body.size() != length || length < 1)
                return std::nullopt;
            if (marker == 0xDA) {
                if (frame.marker == 0)
                    return std::nullopt;
                frame.firstScanComponents = static_cast<unsigned char>(body[0]);
                return frame;
            }
            // Precision, height, width, the number of components, then three bytes a component
            // with its sampling in the second.
            if (length < 6)
                return std::nullopt;
            const int components = static_cast<unsigned char>(body[5]);
            if (components < 1 || length < 6 + 3 * components)
                return std::nullopt;
            frame.marker = marker;
            frame.size
                = QSize(qFromBigEndian<quint16>(body.constData() + 3), qFromBigEndian<quint16>(body.constData() + 1));
            for (int i = 0; i < components; ++i) {
                const int factors = static_cast<unsigned char>(body[6 + 3 * i + 1]);
                frame.sampling.append(QPoint(std::clamp(factors >> 4, 1, 4), std::clamp(factors & 0x0F, 1, 4)));
            }
            continue;
        }
        if (device.skip(length) != length)
            return std::nullopt;
    }
}

// What the JPEG library keeps of the whole of frame's picture while it reads it: nothing when
// the picture comes in one scan of every component, decoded as it streams; otherwise (a
// progressive or arithmetic-coded frame, or a first scan without every component) every
// coefficient, 2 bytes each, 64 to a block of 8 x 8, for each component at its sampling, its
// blocks rounded up to whole units of its sampling factors as the library rounds them.
qint64 wholeJpegBytes(const JpegFrame& frame)
{
    static constexpr int kHeldWhole[] = { 0xC2, 0xC6, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF };
    const bool heldWhole = std::find(std::begin(kHeldWhole), std::end(kHeldWhole), frame.marker) != std::end(kHeldWhole)
        || frame.firstScanComponents < frame.sampling.size();
    if (!heldWhole)
        return 0;
    int maxH = 1;
    int maxV = 1;
    for (const QPoint& factors : frame.sampling) {
        maxH = std::max(maxH, factors.x());
        maxV = std::max(maxV, factors.y());
    }
    const auto roundedUp = [](qint64 value, qint64 unit) { return (value + unit - 1) / unit * unit; };
    qint64 bytes = 0;
    for (const QPoint& factors : frame.sampling) {
        const qint64 across = (qint64(frame.size.width()) * factors.x() + maxH * 8 - 1) / (maxH * 8);
        const qint64 down = (qint64(frame.size.height()) * factors.y() + maxV * 8 - 1) / (maxV * 8);
        bytes += roundedUp(across, factors.x()) * roundedUp(down, factors.y()) * 64 * 2;
    }
    return bytes;
}

} // namespace

QByteArray PictureFormat::of(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return {};
}

bool PictureFormat::withinPixelCap(const QSize& size)
{
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * size.height() <= kMaxPixels;
}

std::optional<qint64> PictureFormat::jpegWholeBytes(QIODevice& device)
{
    const std::optional<JpegFrame> frame = jpegFrame(device);
    if (!frame)
        return std::nullopt;
    return wholeJpegBytes(*frame);
}

std::optional<qint64> PictureFormat::jpegWholeBytes(const QByteArray& bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return jpegWholeBytes(buffer);
}

QImage PictureFormat::decode(const QByteArray& bytes)
{
    const QByteArray format = of(bytes);
    if (format.isEmpty())
        return {};
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    if (!withinPixelCap(reader.size()))
        return {};
    if (format == "jpeg") {
        const std::optional<qint64> whole = jpegWholeBytes(bytes);
        if (!whole || *whole > kMaxWholeJpegBytes)
            return {};
    }
    return reader.read();
}
