/*
 * Paints a round button whose content is a function handed in by the caller, so icons and text
 * share one class. The function is called on each paint with a centred square of 55 % of the
 * diameter.
 */
#include "app/features/connect/home/connect_circle_button.h"

#include "app/features/connect/home/connect_home_style.h"

#include <QMouseEvent>
#include <QPainter>

ConnectCircleButton::ConnectCircleButton(int diameter, Glyph glyph, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_glyph(std::move(glyph))
    , m_onTap(std::move(onTap))
{
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
}

ConnectCircleButton* ConnectCircleButton::withText(
    int diameter, const QString& text, std::function<void()> onTap, QWidget* parent)
{
    auto* button = new ConnectCircleButton(
        diameter,
        [text](QPainter& p, const QRectF& area) {
            const TextStyle& label = ConnectHomeStyle::standard().buttonLabel;
            // A diameter of 40 gives an area of 22 and a font size of 17.6.
            p.setFont(label.withSize(area.height() * 0.8).font());
            p.setPen(label.color);
            p.drawText(area, Qt::AlignCenter, text);
        },
        std::move(onTap), parent);
    button->setAccessibleName(text);
    return button;
}

QSize ConnectCircleButton::sizeHint() const
{
    return { m_diameter, m_diameter };
}

void ConnectCircleButton::paintEvent(QPaintEvent*)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.chipBorder, 1));
    p.setBrush(s.chipFill);
    // Half a pixel in, so the one-pixel rim stays inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const double glyph = m_diameter * 0.55;
    if (m_glyph)
        m_glyph(p, QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph));
}

void ConnectCircleButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the button cancels the tap.
    if (m_onTap && rect().contains(event->position().toPoint()))
        m_onTap();
}
