#pragma once

#include <QColor>

class QPainter;
class QRectF;

// The small line icons of a party that the shared icon set lacks, drawn on a 24-unit grid.
enum class PartyGlyph { micOff, personAdd, groupAdd, link, share, search, add };

void paintPartyGlyph(QPainter& painter, const QRectF& rect, PartyGlyph glyph, const QColor& color);
