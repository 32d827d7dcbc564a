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

// The width of the middle strip a large shadow is stretched from.
constexpr double kStretch = 8.0;

// One of count pieces along a side: where it is taken from the image and where it goes.
struct Segment {
    double from0, from1, to0, to1;
};

Segment segment(int piece, int count, double sourceLength, double targetLength, double inset)
{
    if (count == 1)
        return { 0.0, sourceLength, 0.0, targetLength };
    if (piece == 0)
        return { 0.0, inset, 0.0, inset };
    if (piece == 1)
        return { inset, sourceLength - inset, inset, targetLength - inset };
    return { sourceLength - inset, sourceLength, targetLength - inset, targetLength };
}

// Draws image into target with its corners kept and its middle strips stretched; a negative inset
// leaves that direction as it is (the image is as long as the target there).
void drawNinePatch(QPainter& painter, const QImage& image, double dpr, const QRectF& target, double insetX, double insetY)
{
    const QSizeF source = QSizeF(image.size()) / dpr;
    const int columns = insetX < 0.0 ? 1 : 3;
    const int rows = insetY < 0.0 ? 1 : 3;
    for (int row = 0; row < rows; ++row) {
        const Segment y = segment(row, rows, source.height(), target.height(), insetY);
        for (int column = 0; column < columns; ++column) {
            const Segment x = segment(column, columns, source.width(), target.width(), insetX);
            const QRectF to(target.left() + x.to0, target.top() + y.to0, x.to1 - x.to0, y.to1 - y.to0);
            const QRectF from(x.from0 * dpr, y.from0 * dpr, (x.from1 - x.from0) * dpr, (y.from1 - y.from0) * dpr);
            if (!to.isEmpty() && !from.isEmpty())
                painter.drawImage(to, image, from);
        }
    }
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
        const double margin = std::ceil(3.0 * sigma);
        // Past its corners a shadow is the same all along each side: a large box (a long reply)
        // stretches the sides of a small blurred box instead of blurring and keeping its own.
        const double corner = std::ceil(cornerRadius + 3.0 * sigma) + 1.0;
        const double small = 2.0 * corner + kStretch;
        if (rect.width() <= small && rect.height() <= small) {
            painter.drawImage(rect.topLeft() - QPointF(margin, margin),
                blurredShadow(rect.size(), cornerRadius, sigma, dpr, shadow.color));
            continue;
        }
        const QSizeF core(std::min(rect.width(), small), std::min(rect.height(), small));
        const QImage tinted = blurredShadow(core, cornerRadius, sigma, dpr, shadow.color);
        drawNinePatch(painter, tinted, dpr, rect.adjusted(-margin, -margin, margin, margin),
            rect.width() <= small ? -1.0 : margin + corner, rect.height() <= small ? -1.0 : margin + corner);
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
