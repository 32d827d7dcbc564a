#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The few marks voice notes and pictures draw that the conversation's own glyphs lack, each on a
// 24-unit square scaled into rect.
enum class DmMediaGlyph { play, pause, photoLibrary, brokenImage };

void paintDmMediaGlyph(QPainter& painter, const QRectF& rect, DmMediaGlyph glyph, const QColor& color);
