#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The companion chat's own glyphs, drawn on the 24-unit grid of the design system's icons.
enum class ChatIcon {
    add,
    keyboard,
    arrowUpward,
    refresh,
    volumeUp,
    volumeOff,
    thumbDown,
    deleteOutline,
    bookmarkAdd,
    bookmarkRemove,
    photoLibrary,
    cameraAlt,
    brokenImage,
    check,
    copy,
};

namespace ChatIcons {
// Paints icon filling the square rect.
void paint(QPainter& painter, const QRectF& rect, ChatIcon icon, const QColor& color);
} // namespace ChatIcons
