#include "app/core/design/radial_glow.h"

#include "app/core/design/talvio_theme.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace {

QColor glowColour(QRgb base, double opacity)
{
    QColor colour = argb(base);
    colour.setAlphaF(float(opacity));
    return colour;
}

} // namespace

QList<RadialGlow::Glow> RadialGlow::glows(Form form)
{
    const bool compact = form == Form::compact;
    QList<Glow> list;
    // Each glow reads the palette itself, so both follow the clock at the moment they are drawn.
    list.append({ QPointF(0.8, -0.6), 1.0, glowColour(BrandColors::magenta, TalvioTheme::glowOpacityTopRight()) });
    list.append({ QPointF(-0.7, compact ? 0.7 : 0.8), compact ? 1.0 : 1.2,
        glowColour(AppColors::darkMagenta, TalvioTheme::glowOpacityBottomLeft()) });
    return list;
}

void RadialGlow::paint(QPainter& painter, const QSizeF& size, Form form)
{
    if (size.isEmpty())
        return;
    const QRectF area(QPointF(0, 0), size);
    const double shorter = std::min(size.width(), size.height());
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const Glow& glow : glows(form)) {
        const QPointF centre(area.center().x() + glow.centre.x() * size.width() / 2,
            area.center().y() + glow.centre.y() * size.height() / 2);
        QRadialGradient gradient(centre, glow.radius * shorter);
        gradient.setSpread(QGradient::PadSpread);
        gradient.setColorAt(0, glow.colour);
        QColor clear = glow.colour;
        clear.setAlpha(0);
        gradient.setColorAt(1, clear);
        painter.fillRect(area, gradient);
    }
    painter.restore();
}
