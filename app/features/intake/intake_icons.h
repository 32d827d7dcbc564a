#pragma once

#include "app/features/intake/intake_question.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

class QPainter;
class QRectF;

// The outline pictures of the intake pages that the shared icon set lacks, drawn on a 24-unit
// grid like the Material icons.
enum class IntakeGlyph {
    cake,
    globe,
    sparkles,
    chatBubble,
    timeline,
    church,
    search,
    expandMore,
    expandLess,
    camera,
    addPhoto,
    photoLibrary,
    arrowForward,
};

class IntakeIcons {
public:
    static void paint(QPainter& painter, const QRectF& rect, IntakeGlyph glyph, const QColor& color);
    // The glyph's outline on the 24-unit grid.
    static QPainterPath path(IntakeGlyph glyph);
    // The picture of a question's icon (the person is the shared icon set's).
    static void paint(QPainter& painter, const QRectF& rect, IntakeIcon icon, const QColor& color);
};

// One intake glyph at a size and colour.
class IntakeGlyphView : public QWidget {
    Q_OBJECT
public:
    IntakeGlyphView(IntakeGlyph glyph, int size, const QColor& color, QWidget* parent = nullptr);
    void setGlyph(IntakeGlyph glyph);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IntakeGlyph m_glyph;
    QColor m_color;
};
