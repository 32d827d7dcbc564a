#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QPainter;

// A square button that paints one glyph in its centre, on an optional round fill with a soft
// shadow (the map's floating buttons).
class GlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    using Glyph = std::function<void(QPainter&, const QRectF&)>;

    GlyphButton(Glyph glyph, int size, double glyphSize, QWidget* parent = nullptr);

    void setGlyph(Glyph glyph);
    // A round fill behind the glyph, with a shadow of shadowColour when it is not transparent.
    void setDisc(const QColor& fill, const QColor& shadowColour = Qt::transparent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph m_glyph;
    int m_size;
    double m_glyphSize;
    QColor m_fill = Qt::transparent;
    QColor m_shadow = Qt::transparent;
};
