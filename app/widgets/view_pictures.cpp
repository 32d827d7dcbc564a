/*
 * Gives painting code network images without making it wait: picture() answers from the loader's
 * cache, then from m_held, and otherwise starts a load and returns a null image. The load's
 * callback files the result and schedules a repaint, which calls picture() again. Progress is
 * tracked per address and fit, so one address at two sizes loads and fails separately.
 */
#include "app/widgets/view_pictures.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace {

QString viewPictureKey(const QString& address, const ImageFit& fit)
{
    // The address is joined on outside the arg() chain, so an escape such as %20 in it is not
    // taken for a place marker. A 48 × 48 fit at ratio 2 with radius 24 ends the key in
    // "|48x48@2r24".
    return address
        + QStringLiteral("|%1x%2@%3r%4").arg(fit.size.width()).arg(fit.size.height()).arg(fit.ratio).arg(fit.radius);
}

} // namespace

ViewPictures::ViewPictures(QWidget* view, QObject* parent)
    : QObject(parent)
    , m_view(view)
{
}

void ViewPictures::paintingOn(const QWidget* painted)
{
    if (m_view || !painted)
        return;
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(painted))
        m_view = area->viewport();
    else
        m_view = const_cast<QWidget*>(painted);
}

ImageFit ViewPictures::fitFor(const QPainter& painter, const QRectF& rect, double radius)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return {
        .size = QSize(int(std::lround(rect.width())), int(std::lround(rect.height()))), .ratio = ratio, .radius = radius
    };
}

QImage ViewPictures::picture(const QString& address, const ImageFit& fit)
{
    if (address.isEmpty())
        return {};
    NetworkImageLoader& loader = NetworkImageLoader::instance();
    if (QImage held = loader.cached(address, fit); !held.isNull())
        return held;
    const QString key = viewPictureKey(address, fit);
    if (const auto held = m_held.constFind(key); held != m_held.constEnd())
        return *held;
    if (m_pending.contains(key) || m_failed.contains(key))
        return {};
    m_pending.insert(key);
    loader.load(
        address, this,
        [this, key, address, fit](const QImage& arrived) {
            m_pending.remove(key);
            if (arrived.isNull()) {
                m_failed.insert(key);
                return;
            }
            // Kept here only when the loader did not keep it, so the repaint finds it without
            // another load.
            if (NetworkImageLoader::instance().cached(address, fit).isNull())
                m_held.insert(key, arrived);
            if (m_view)
                m_view->update();
        },
        fit);
    return {};
}

void ViewPictures::paintAvatar(QPainter& painter, const QRectF& circle, const AvatarFace& face, const AvatarLook& look)
{
    const QImage photo = picture(face.pictureUrl, fitFor(painter, circle, circle.width() / 2));
    paintAvatarCircle(painter, circle, photo, face, look);
}
