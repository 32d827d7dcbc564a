#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QRectF;

// The line icons of past calls and their clips that the shared icon sets lack, drawn on a
// 24-unit grid.
enum class ClipGlyph { film, play, personAdd, hourglass, sparkle, share, heart, heartOutline, eye, blockSign };

void paintClipGlyph(QPainter& painter, const QRectF& rect, ClipGlyph glyph, const QColor& color);

// One glyph at a size and colour, like a glyph in a line of text.
class ClipGlyphView : public QWidget {
    Q_OBJECT
public:
    ClipGlyphView(ClipGlyph glyph, int size, QColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ClipGlyph m_glyph;
    QColor m_color;
};
