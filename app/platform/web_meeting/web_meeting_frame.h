#pragma once

#include <QByteArrayView>

class QImage;

// The pictures the meeting page sends of each bound video tile: JPEG in base64, at most 640
// pixels wide.
namespace WebMeetingFrame {

// The picture as an image a tile paints without converting it again (RGB32); null when the text
// holds no picture.
QImage decode(QByteArrayView base64);

} // namespace WebMeetingFrame
