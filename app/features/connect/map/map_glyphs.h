#pragma once

#include <QColor>

class QPainter;
class QRectF;

// The line icons of the map picker and the group rooms that the shared icon sets lack, drawn on
// a 24-unit grid.
enum class MapGlyph { pin, myLocation, church, searchOff, group, help, videoCall, unfoldMore, unfoldLess };

void paintMapGlyph(QPainter& painter, const QRectF& rect, MapGlyph glyph, const QColor& color);
