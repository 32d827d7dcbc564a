#include "packages/design_system/foundation/box_shadow.h"

#include "packages/design_system/foundation/image_blur.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Blurred rounded rectangles in their colour, keyed by geometry and colour; shadows of equal cards
// share one, so a repaint only draws the image.
QImage blurredShadow(const QSizeF& size, double radius, double sigma, double dpr, const QColor& color)
{
    static QCache<QString, QImage> cache(16 * 1024 * 1024);
    const QString key = QStringLiteral("%1x%2r%3s%4d%5c%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(sigma)
                            .arg(dpr)
                            .arg(color.rgba64().toArgb32(), 0, 16);
    if (const QImage* hit = cache.object(key))
        return *hit;
    const int margin = static_cast<int>(std::ceil(3.0 * sigma));
    const QSize pixels(static_cast<int>(std::ceil((size.width() + 2 * margin) * dpr)),
        static_cast<int>(std::ceil((size.height() + 2 * margin) * dpr)));
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(margin, margin), size), radius, radius);
    }
    ImageBlur::gaussian(mask, sigma * dpr);
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(QPointF(0, 0), mask);
    }
    tinted.setDevicePixelRatio(dpr);
    cache.insert(key, new QImage(tinted), static_cast<int>(tinted.sizeInBytes()));
    return tinted;
}

} // namespace

void BoxShadow::paint(QPainter& painter, const QRectF& box, double radius, const QList<BoxShadow>& shadows)
{
    for (const BoxShadow& shadow : shadows) {
        if (shadow.color.alpha() == 0)
            continue;
        const QRectF rect
            = box.translated(shadow.offset)
                  .adjusted(-shadow.spreadRadius, -shadow.spreadRadius, shadow.spreadRadius, shadow.spreadRadius);
        if (rect.isEmpty())
            continue;
        const double cornerRadius = std::max(0.0, radius + shadow.spreadRadius);
        const double sigma = shadow.blurSigma();
        if (sigma <= 0.0) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(shadow.color);
            painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
            painter.restore();
            continue;
        }
        const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QImage tinted = blurredShadow(rect.size(), cornerRadius, sigma, dpr, shadow.color);
        const double margin = std::ceil(3.0 * sigma);
        painter.drawImage(rect.topLeft() - QPointF(margin, margin), tinted);
    }
}

QRectF BoxShadow::extent(const QRectF& box, const QList<BoxShadow>& shadows)
{
    QRectF out = box;
    for (const BoxShadow& shadow : shadows) {
        const double reach = shadow.spreadRadius + std::ceil(3.0 * shadow.blurSigma());
        out |= box.translated(shadow.offset).adjusted(-reach, -reach, reach, reach);
    }
    return out;
}
