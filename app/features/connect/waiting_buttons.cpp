/*
 * Adds two surfaces to the filled button by painting around the base class's own paintEvent(): the
 * outline goes on after it, the gradient before it.
 */
#include "app/features/connect/waiting_buttons.h"

#include <QLinearGradient>
#include <QPainter>

WaitingOutlinedButton::WaitingOutlinedButton(
    const QString& label, std::function<void()> onPressed, const Style& style, const QColor& border, QWidget* parent)
    : FilledButton(label, std::move(onPressed), style, parent)
    , m_border(border)
{
}

void WaitingOutlinedButton::paintEvent(QPaintEvent* event)
{
    // The base paints first so that the outline lies on top. The painter is opened only
    // afterwards, since Qt allows one active painter per widget.
    FilledButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border, 1.5));
    const double radius = buttonStyle().radius;
    // Insetting by 0.75, half the pen's width, keeps the whole stroke inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
}

WaitingGradientButton::WaitingGradientButton(const QString& label, std::function<void()> onPressed, const Style& style,
    const QColor& from, const QColor& to, QWidget* parent)
    : FilledButton(label, std::move(onPressed), style, parent)
    , m_from(from)
    , m_to(to)
{
}

void WaitingGradientButton::paintEvent(QPaintEvent* event)
{
    {
        // This block ends the painter before the base class paints on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(rect().topLeft(), rect().topRight());
        fill.setColorAt(0, m_from);
        fill.setColorAt(1, m_to);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const double radius = buttonStyle().radius;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    // The style's clear fill leaves the gradient under the label.
    FilledButton::paintEvent(event);
}
