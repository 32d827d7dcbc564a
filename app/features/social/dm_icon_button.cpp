/*
 * Paints a round button in up to two layers: a gradient disc, then a centred glyph over it. The
 * glyph is a Material icon or a conversation glyph, whichever the variant holds. The setters store
 * a value and ask for a repaint, while the size stays the diameter given at construction.
 */
#include "app/features/social/dm_icon_button.h"

#include "packages/design_system/tokens/app_colors.h"
#include <QLinearGradient>
#include <QPainter>

DmIconButton::DmIconButton(Icon icon, int diameter, double glyphSize, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_diameter(diameter)
    , m_glyphSize(glyphSize)
    , m_color(argb(AppColors::black))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(diameter, diameter);
}

void DmIconButton::setIcon(Icon icon)
{
    m_icon = icon;
    update();
}

void DmIconButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void DmIconButton::setGradient(const QColor& from, const QColor& to)
{
    m_from = from;
    m_to = to;
    update();
}

QSize DmIconButton::sizeHint() const
{
    return { m_diameter, m_diameter };
}

void DmIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A default QColor is invalid, so a button without a gradient shows its bare glyph.
    if (m_from.isValid()) {
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, m_from);
        gradient.setColorAt(1, m_to);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawEllipse(rect());
    }
    QColor color = m_color;
    // Disabled, the glyph keeps 40% of its own alpha: 0.5 becomes 0.2.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.4f);
    const QRectF glyph((width() - m_glyphSize) / 2, (height() - m_glyphSize) / 2, m_glyphSize, m_glyphSize);
    if (const auto* material = std::get_if<MaterialIcon>(&m_icon))
        MaterialIcons::paint(p, glyph, *material, color);
    else
        paintDmGlyph(p, glyph, std::get<DmGlyph>(m_icon), color);
}
