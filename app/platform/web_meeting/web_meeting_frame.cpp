#include "app/platform/web_meeting/web_meeting_frame.h"

#include <QByteArray>
#include <QImage>

namespace WebMeetingFrame {

QImage decode(QByteArrayView base64)
{
    const QByteArray jpeg = QByteArray::fromBase64(base64.toByteArray());
    QImage image;
    if (jpeg.isEmpty() || !image.loadFromData(jpeg, "JPEG"))
        return {};
    // A colour JPEG decodes to RGB32 already; a grey one is widened once here, not at every paint.
    image.convertTo(QImage::Format_RGB32);
    return image;
}

} // namespace WebMeetingFrame
