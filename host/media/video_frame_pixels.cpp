/*
 * Converts a frame on the processor in one of two ways. Packed RGB is drawn through a QImage laid
 * over the mapped memory, while 4:2:0 frames go pixel by pixel through one integer loop, which
 * takes a small function that finds the chroma for each layout. Format, size and plane count are
 * checked before any pixel is written, so a false result leaves the picture untouched.
 */
#include "host/media/video_frame_pixels.h"

#include <QImage>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>

namespace {

// Fixed-point (x 1024) factors from Y'CbCr to R'G'B'.
struct YuvFactors {
    int luma; // Y scale
    int lumaOffset;
    int rFromV;
    int gFromU;
    int gFromV;
    int bFromU;
};

// A range other than full, including an unknown one, counts as limited, where black is 16. A
// colour space other than BT.709 gets the BT.601 factors.
YuvFactors factorsFor(const QVideoFrameFormat& format)
{
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    // HD video is BT.709 unless the stream says otherwise; smaller pictures BT.601.
    const QVideoFrameFormat::ColorSpace space = format.colorSpace() != QVideoFrameFormat::ColorSpace_Undefined
        ? format.colorSpace()
        : (format.frameHeight() >= 720 ? QVideoFrameFormat::ColorSpace_BT709 : QVideoFrameFormat::ColorSpace_BT601);
    const bool bt709 = space == QVideoFrameFormat::ColorSpace_BT709;
    if (full)
        return bt709 ? YuvFactors { 1024, 0, 1613, -192, -479, 1900 } : YuvFactors { 1024, 0, 1436, -352, -731, 1815 };
    return bt709 ? YuvFactors { 1192, 16, 1836, -218, -546, 2163 } : YuvFactors { 1192, 16, 1634, -401, -833, 2066 };
}

inline int clampByte(int value)
{
    return std::clamp(value, 0, 255);
}

// chroma(x, y) gives the (U, V) pair that covers pixel (x, y).
template <typename Chroma>
void convertYuv(const QVideoFrame& frame, QImage& picture, const YuvFactors& f, Chroma chroma)
{
    const int width = picture.width();
    const int height = picture.height();
    const uchar* lumaPlane = frame.bits(0);
    const int lumaStride = frame.bytesPerLine(0);
    for (int y = 0; y < height; ++y) {
        const uchar* luma = lumaPlane + y * lumaStride;
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto [u, v] = chroma(x, y);
            // Limited-range white, Y 235 with neutral chroma 128, gives (235 - 16) * 1192 =
            // 261048; adding 512 and shifting by 10 makes 255.
            const int scaled = (luma[x] - f.lumaOffset) * f.luma;
            const int cb = u - 128;
            const int cr = v - 128;
            // Adding 512, half of 1024, rounds to nearest. The clamp is needed because
            // limited-range input may exceed its nominal range: Y 255 comes to 278.
            out[x] = qRgb(clampByte((scaled + f.rFromV * cr + 512) >> 10),
                clampByte((scaled + f.gFromU * cb + f.gFromV * cr + 512) >> 10),
                clampByte((scaled + f.bFromU * cb + 512) >> 10));
        }
    }
}

struct ChromaPair {
    int u;
    int v;
};

} // namespace

namespace VideoFramePixels {

bool paint(const QVideoFrame& frame, QImage& picture)
{
    const QVideoFrameFormat::PixelFormat pixels = frame.pixelFormat();
    const QImage::Format packed = QVideoFrameFormat::imageFormatFromPixelFormat(pixels);
    const bool planar = pixels == QVideoFrameFormat::Format_YUV420P || pixels == QVideoFrameFormat::Format_YV12;
    const bool semiPlanar = pixels == QVideoFrameFormat::Format_NV12 || pixels == QVideoFrameFormat::Format_NV21;
    if (packed == QImage::Format_Invalid && !planar && !semiPlanar)
        return false;
    if (picture.size() != frame.size() || picture.format() != QImage::Format_RGB32)
        return false;
    QVideoFrame mapped(frame);
    if (!mapped.map(QVideoFrame::ReadOnly))
        return false;
    // Checked before bits() is asked for the chroma planes, which the conversions below read
    // without further tests.
    const int expectedPlanes = planar ? 3 : semiPlanar ? 2 : 1;
    if (mapped.planeCount() < expectedPlanes) {
        mapped.unmap();
        return false;
    }
    if (packed != QImage::Format_Invalid) {
        // Borrows the mapped memory without copying it, so the drawing must be done before
        // unmap().
        const QImage source(mapped.bits(0), mapped.width(), mapped.height(), mapped.bytesPerLine(0), packed);
        QPainter painter(&picture);
        // Replaces the old pixels instead of blending, so alpha in the frame cannot let an earlier
        // picture show through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, source);
    } else if (planar) {
        // YV12 stores V before U.
        const int uPlane = pixels == QVideoFrameFormat::Format_YUV420P ? 1 : 2;
        const uchar* us = mapped.bits(uPlane);
        // The chroma planes are 1 and 2, so 3 - uPlane is the other one.
        const uchar* vs = mapped.bits(3 - uPlane);
        const int uStride = mapped.bytesPerLine(uPlane);
        const int vStride = mapped.bytesPerLine(3 - uPlane);
        convertYuv(mapped, picture, factorsFor(mapped.surfaceFormat()), [&](int x, int y) {
            // One chroma sample covers a 2 x 2 block: pixel (5, 3) reads row 1, column 2.
            return ChromaPair { us[(y / 2) * uStride + x / 2], vs[(y / 2) * vStride + x / 2] };
        });
    } else {
        const uchar* pairs = mapped.bits(1);
        const int stride = mapped.bytesPerLine(1);
        const bool uFirst = pixels == QVideoFrameFormat::Format_NV12;
        convertYuv(mapped, picture, factorsFor(mapped.surfaceFormat()), [&](int x, int y) {
            // U and V alternate in one plane, so the column is rounded down to an even byte: pixel
            // (5, 3) uses bytes 4 and 5 of row 1.
            const uchar* pair = pairs + (y / 2) * stride + (x / 2) * 2;
            return uFirst ? ChromaPair { pair[0], pair[1] } : ChromaPair { pair[1], pair[0] };
        });
    }
    mapped.unmap();
    return true;
}

} // namespace VideoFramePixels
