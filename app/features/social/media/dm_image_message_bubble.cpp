/*
 * Draws one picture in a rounded frame whose size is fixed from the width and height it is given.
 * The first show starts the download; its result, or a picture handed to setPicture(), picks the
 * loaded or failed state that painting follows. A left click passes the picture and its address to
 * a new DmImageViewer, pushed as a popup on a navigator.
 */
#include "app/features/social/media/dm_image_message_bubble.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/social/media/dm_image_viewer.h"
#include "app/features/social/media/dm_media_glyphs.h"
#include "app/features/social/media/dm_media_rules.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

DmImageMessageBubble::DmImageMessageBubble(
    QString imageUrl, std::optional<int> width, std::optional<int> height, bool isOwn, QWidget* parent)
    : QWidget(parent)
    , m_style(DmMediaStyle::current())
    , m_imageUrl(std::move(imageUrl))
    , m_size(DmMediaRules::imageBubbleSize(width, height))
    , m_own(isOwn)
    , m_spinner(new CircularProgressIndicator(m_style.accent, 2.5, 24, this))
{
    // The size does not wait for the downloaded picture, so the conversation around the bubble
    // does not shift when it arrives.
    setFixedSize(m_size);
    setCursor(Qt::PointingHandCursor);
    m_spinner->setGeometry(QRect(QPoint(0, 0), m_spinner->sizeHint())
                               .translated((m_size.width() - m_spinner->sizeHint().width()) / 2,
                                   (m_size.height() - m_spinner->sizeHint().height()) / 2));
}

QSize DmImageMessageBubble::sizeHint() const
{
    return m_size;
}

void DmImageMessageBubble::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    load();
}

void DmImageMessageBubble::load()
{
    // A bubble asks once: showEvent() runs again when it reappears, and a failed load is not
    // repeated.
    if (m_requested || m_state != State::loading)
        return;
    m_requested = true;
    QPointer<DmImageMessageBubble> self(this);
    NetworkImageLoader::instance().load(m_imageUrl, this, [self](const QImage& image) {
        // A picture set while the download ran is kept and the late result dropped.
        if (!self || self->m_state == State::loaded)
            return;
        if (image.isNull()) {
            self->m_state = State::failed;
            self->m_spinner->hide();
            self->update();
        } else {
            self->setPicture(image);
        }
    });
}

void DmImageMessageBubble::setPicture(const QImage& picture)
{
    // Counts as requested, so a later show does not start a download over this picture.
    m_requested = true;
    m_picture = picture;
    m_state = picture.isNull() ? State::failed : State::loaded;
    m_spinner->hide();
    update();
}

void DmImageMessageBubble::paintEvent(QPaintEvent*)
{
    const DmMediaStyle& s = m_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The pen is centred on the path, so the box is inset by half the frame: a frame 2 wide insets
    // it by 1 and the stroke ends at the widget's edge.
    const QRectF box
        = QRectF(rect()).adjusted(s.imageFrame / 2, s.imageFrame / 2, -s.imageFrame / 2, -s.imageFrame / 2);
    QPainterPath clip;
    clip.addRoundedRect(box, s.imageRadius, s.imageRadius);
    if (m_state == State::loaded) {
        p.save();
        p.setClipPath(clip);
        // Scaled to cover the box, cut to it around the centre.
        const QSizeF covered = QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // A 400 by 400 picture in a box 200 by 100 is drawn 200 by 200, losing 50 at the top and
        // 50 at the bottom.
        QRectF target(QPointF(0, 0), covered);
        target.moveCenter(box.center());
        p.drawImage(target, m_picture);
        // Without this the clip would cut off the outer half of the frame drawn below.
        p.restore();
    } else {
        p.fillPath(clip, s.imagePlaceholder);
        if (m_state == State::failed) {
            const QRectF icon(box.center().x() - 16, box.center().y() - 26, 32, 32);
            paintDmMediaGlyph(p, icon, DmMediaGlyph::brokenImage, s.imageBrokenIcon);
            p.setFont(s.imageUnavailable.font());
            p.setPen(s.imageUnavailable.color);
            p.drawText(QRectF(box.left(), icon.bottom() + 6, box.width(), 20), Qt::AlignCenter,
                QStringLiteral("Image unavailable"));
        }
    }
    p.setPen(QPen(m_own ? s.ownImageFrame : s.otherImageFrame, s.imageFrame));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
}

void DmImageMessageBubble::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showFullScreen();
}

void DmImageMessageBubble::showFullScreen()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator)
        return;
    PopupRouteOptions options;
    options.barrierColor = m_style.viewerBarrier;
    options.barrierDismissible = true;
    // While the bubble is loading or has failed the picture is null, and the viewer then loads the
    // address itself.
    navigator->pushPopup(new DmImageViewer(m_picture, m_imageUrl), options);
    emit viewerOpened();
}
