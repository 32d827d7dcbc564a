#pragma once

#include <QColor>

class QPainter;
class QRectF;

// The Connect tab's line icons that the shared icon set lacks, drawn on a 24-unit grid.
enum class ConnectGlyph { tune, history, addCircle, search, locationPin, calendar, map, heartOutline, cross };

void paintConnectGlyph(QPainter& painter, const QRectF& rect, ConnectGlyph glyph, const QColor& color);
