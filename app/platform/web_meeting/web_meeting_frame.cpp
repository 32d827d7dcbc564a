#include "app/platform/web_meeting/web_meeting_frame.h"

#include <QByteArray>
#include <QImage>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoFrameFormat>

#include <cstring>

namespace WebMeetingFrame {

QVideoFrame decode(QByteArrayView base64)
{
    const QByteArray jpeg = QByteArray::fromBase64(base64.toByteArray());
    QImage image;
    if (jpeg.isEmpty() || !image.loadFromData(jpeg, "JPEG"))
        return {};
    // RGB32 is 0xffRRGGBB: in memory on this little-endian machine B, G, R and an unused byte.
    image.convertTo(QImage::Format_RGB32);
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_BGRX8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const int rowBytes = image.width() * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), image.constScanLine(y), size_t(rowBytes));
    frame.unmap();
    return frame;
}

} // namespace WebMeetingFrame
