/*
 * Wraps a child widget in a rounded glass panel. The constructor puts the child in a layout whose
 * margins come from the Look, while paintEvent fills the whole widget behind it. Colour, blur and
 * shadows fall back to the shared style when the Look leaves them unset.
 */
#include "app/features/call/views/glass_container.h"

#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/glass_tokens.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

GlassContainer::GlassContainer(QWidget* child, const Look& look, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_look(look)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(look.margin);
    layout->setSpacing(0);
    // A null child is allowed and leaves an empty panel.
    if (child)
        layout->addWidget(child);
}

QColor GlassContainer::color() const
{
    return m_look.color.value_or(GlassTokens::fillColor());
}

double GlassContainer::blurSigma() const
{
    return m_look.blurSigma.value_or(GlassTokens::barBlurSigma());
}

QList<BoxShadow> GlassContainer::shadows() const
{
    // An empty list counts as set and gives no shadow; only an unset one takes the standard
    // shadow.
    return m_look.boxShadow.value_or(CallViewsStyle::standard().glassShadow);
}

void GlassContainer::paintGlass(QPainter& painter, const QRectF& box, double radius, const QColor& fill,
    const QList<BoxShadow>& shadows, bool border)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Shadows go first so that the fill lies over them.
    if (!shadows.isEmpty())
        BoxShadow::paint(painter, box, radius, shadows);
    painter.setBrush(fill);
    if (border)
        painter.setPen(QPen(style.glassBorder, style.glassBorderWidth));
    else
        painter.setPen(Qt::NoPen);
    // Half the border width keeps the stroke within box; without a border the fill reaches its
    // edge.
    const double inset = border ? style.glassBorderWidth / 2.0 : 0.0;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

void GlassContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGlass(painter, rect(), m_look.borderRadius, color(), shadows());
}
