#pragma once

#include "app/widgets/avatar_face.h"
#include "app/widgets/network_image_loader.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>

class QPainter;
class QRectF;
class QWidget;

// Network pictures for a painted view (an item delegate, a painted list, a small widget): one the
// image pipeline holds in memory is handed out at once; one it does not is asked for once, and the
// view is repainted when it arrives. One that failed is not asked for again while the helper
// lives, so its place keeps the stand-in.
class ViewPictures : public QObject {
    Q_OBJECT
public:
    // view: the widget to repaint when a picture arrives; parent owns the helper.
    ViewPictures(QWidget* view, QObject* parent);

    // For a delegate, which learns its view when it paints: the view painted on (an item view's
    // viewport is repainted), unless one is set already.
    void paintingOn(const QWidget* painted);
    // The fit of a picture filling rect on painter's device, its corners rounded by radius.
    static ImageFit fitFor(const QPainter& painter, const QRectF& rect, double radius);

    // address prepared for fit; a null image while it loads, after it failed, or for no address.
    QImage picture(const QString& address, const ImageFit& fit);
    // The avatar in circle: the photo once it is here, the face's stand-in until then.
    void paintAvatar(QPainter& painter, const QRectF& circle, const AvatarFace& face, const AvatarLook& look);

private:
    QPointer<QWidget> m_view;
    QSet<QString> m_pending;
    QSet<QString> m_failed;
    // Pictures too large for the pipeline's memory, held while the view lives.
    QHash<QString, QImage> m_held;
};
