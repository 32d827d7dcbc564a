#include "app/core/design/glass_card.h"

#include "app/core/design/talvio_theme.h"
#include "packages/design_system/foundation/backdrop_blur.h"

#include <QPainter>
#include <QPainterPath>

namespace {

BoxDecoration glassDecoration(double borderRadius)
{
    BoxDecoration decoration;
    decoration.color = TalvioTheme::cardBg();
    decoration.borderColor = TalvioTheme::cardBorder();
    decoration.borderWidth = 1.0;
    decoration.borderRadius = BorderRadius::all(borderRadius);
    decoration.boxShadow = TalvioTheme::cardShadow();
    return decoration;
}

} // namespace

GlassCard::GlassCard(
    QWidget* child, const QMargins& padding, const QMargins& margin, double borderRadius, QWidget* parent)
    : DecoratedBox(child, glassDecoration(borderRadius), padding, margin, parent)
{
    if (TalvioTheme::isDark()) {
        m_backdrop = new BackdropBlur(this, kBlurSigma);
        connect(m_backdrop, &BackdropBlur::changed, this, qOverload<>(&QWidget::update));
    }
}

void GlassCard::paintBackdrop(QPainter& painter, const QPainterPath& shape)
{
    if (!m_backdrop || m_backdrop->image().isNull())
        return;
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.drawImage(QPointF(0, 0), m_backdrop->image());
    painter.restore();
}
