#pragma once

class QImage;
class QVideoFrame;

// Turns a decoded video frame into RGB on the processor. Qt's own conversion (QVideoFrame::paint
// and toImage) renders through OpenGL, which on a machine without a graphics driver loads the
// software one with its compiler, about 64 MB, for the rest of the run.
namespace VideoFramePixels {

// Writes the frame into picture (RGB32, the frame's own size). False when the frame's pixel
// format is not one of the common decoder outputs handled here (planar and semi-planar 4:2:0,
// packed RGB), or it cannot be read: the caller then converts it the slower way.
bool paint(const QVideoFrame& frame, QImage& picture);

} // namespace VideoFramePixels
