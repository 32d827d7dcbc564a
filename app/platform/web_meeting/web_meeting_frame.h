#pragma once

#include <QByteArrayView>

class QVideoFrame;

// The pictures the meeting page sends of each bound video tile: JPEG in base64, at most 640
// pixels wide.
namespace WebMeetingFrame {

// The picture as a video frame for a video sink; an invalid frame when the text holds no picture.
QVideoFrame decode(QByteArrayView base64);

} // namespace WebMeetingFrame
