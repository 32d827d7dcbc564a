#pragma once

#include <QColor>

class QPainter;
class QRectF;

// The icons of the call's views, drawn on the 24-unit grid of the app's icon set. Those the app
// already draws are handed to MaterialIcons; the rest are the call's own.
enum class CallIcon {
    mic,
    mic_off,
    videocam,
    videocam_off,
    cameraswitch,
    expand_less,
    expand_more,
    chevron_left,
    call_end,
    chat_bubble_outline,
    casino_outlined,
    more_horiz,
    wifi,
    wifi_off,
    verified,
    all_inclusive,
    timer_off,
    volume_up,
    volume_down,
    person,
    person_outline,
    pause_circle,
    grid_view,
    featured_video,
    favorite,
    favorite_border,
    close,
    camera_alt_outlined,
    timer,
};

class CallIcons {
public:
    // Paints icon filling the square rect.
    static void paint(QPainter& painter, const QRectF& rect, CallIcon icon, const QColor& color);
};
