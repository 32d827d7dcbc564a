#pragma once

#include <QColor>

class QPainter;
class QRectF;

// The small line icons of a conversation that the shared icon set lacks, drawn on a 24-unit grid.
enum class DmGlyph {
    search,
    searchOff,
    send,
    addCircle,
    pencil,
    phone,
    phoneMissed,
    videocam,
    videocamOff,
    playCircle,
    celebration,
    arrowOut, // up and right: a call placed
    arrowIn, // down and left: a call received
    chatBubble,
    smile,
    camera,
    phoneOutline,
    videocamOutline,
    moreVert,
    personRemove,
    flag,
    blockSign,
    starOutline,
    star,
    link,
    personAdd,
};

void paintDmGlyph(QPainter& painter, const QRectF& rect, DmGlyph glyph, const QColor& color);
