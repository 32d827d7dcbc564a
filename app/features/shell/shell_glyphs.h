#pragma once

#include <QColor>

class QPainter;
class QRectF;

// The shell's own icons on a 24-unit grid: the chat tab's sparkle (filled, and outlined for the
// memories button) and the menu's three bars.
enum class ShellGlyph { sparkle, sparkleOutline, menu };

void paintShellGlyph(QPainter& painter, const QRectF& rect, ShellGlyph glyph, const QColor& color);
