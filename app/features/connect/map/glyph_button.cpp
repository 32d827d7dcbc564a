/*
 * Paints a caller's glyph function in a fixed square, with an optional disc and shadow behind it.
 * The setters store what to draw and ask for a repaint; paintEvent() then works from shadow to
 * disc to glyph.
 */
#include "app/features/connect/map/glyph_button.h"

#include <QPainter>

GlyphButton::GlyphButton(Glyph glyph, int size, double glyphSize, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(std::move(glyph))
    , m_size(size)
    , m_glyphSize(glyphSize)
{
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void GlyphButton::setGlyph(Glyph glyph)
{
    m_glyph = std::move(glyph);
    update();
}

void GlyphButton::setDisc(const QColor& fill, const QColor& shadowColour)
{
    m_fill = fill;
    m_shadow = shadowColour;
    update();
}

QSize GlyphButton::sizeHint() const
{
    return { m_size, m_size };
}

void GlyphButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the shadow: a 44 pixel button gets a 38 pixel disc with 2 pixels
    // free above and 4 below.
    const QRectF area = QRectF(rect()).adjusted(3, 2, -3, -4);
    if (m_fill.alpha() > 0) {
        if (m_shadow.alpha() > 0) {
            // Two soft rings below the disc stand for its shadow.
            for (int ring = 2; ring >= 1; --ring) {
                QColor shade = m_shadow;
                shade.setAlphaF(m_shadow.alphaF() / (ring + 1));
                painter.setPen(Qt::NoPen);
                painter.setBrush(shade);
                painter.drawEllipse(area.translated(0, ring).adjusted(-ring, -ring, ring, ring));
            }
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawEllipse(area);
    }
    if (m_glyph) {
        // With a disc the glyph follows the disc's centre, which lies one pixel above the
        // button's.
        const QPointF centre = m_fill.alpha() > 0 ? area.center() : QRectF(rect()).center();
        m_glyph(painter, QRectF(centre.x() - m_glyphSize / 2, centre.y() - m_glyphSize / 2, m_glyphSize, m_glyphSize));
    }
}
