#pragma once

#include <QColor>

class QPainter;
class QPainterPath;
class QRectF;

// The small line icons of a party that the shared icon set lacks, drawn on a 24-unit grid.
enum class PartyGlyph { micOff, personAdd, groupAdd, link, share, search, add };

void paintPartyGlyph(QPainter& painter, const QRectF& rect, PartyGlyph glyph, const QColor& color);

// The pieces the Connect area's other line icons are drawn with, on the same grid: a round-capped
// outline, and a person (head and shoulders) centred at x.
void strokeGlyphPath(QPainter& painter, const QPainterPath& path, const QColor& color, double width = 2.0);
QPainterPath glyphPerson(double x, double scale);
