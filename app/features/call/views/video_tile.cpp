/*
 * Turns one participant map into a tile with a single content view inside a clipping frame. The
 * constructor picks the view from the config and the record; after that only the avatar picture
 * can give way, when its load fails and the initials take its place. Both paths go through
 * setContentView, which reads m_record and m_content, so these must be set before it is called.
 * There is no way to feed in new data: a changed participant needs a new tile.
 */
#include "app/features/call/views/video_tile.h"

#include "app/features/call/views/call_clip_frame.h"
#include "app/features/call/views/call_icons.h"
#include "app/features/call/views/call_image_loader.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/real_mode_video_tile.h"
#include "app/features/call/views/video_placeholder.h"
#include "packages/design_system/foundation/animation_controller.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The avatar picture covering the tile, with a spinner while it loads.
class VideoTilePicture : public QWidget {
public:
    explicit VideoTilePicture(QWidget* parent = nullptr)
        : QWidget(parent)
        , m_spin(new AnimationController(1000, this))
    {
        // Each step of the spinner repaints the picture; setImage stops it, as a still image needs
        // no further frames.
        connect(m_spin, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
        m_spin->repeat();
    }

    void setImage(const QImage& image)
    {
        m_image = image;
        m_spin->stop();
        update();
    }
    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const CallViewsStyle& style = CallViewsStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), style.tilePanel);
        if (m_image.isNull()) {
            const double size = 28;
            const QRectF ring((width() - size) / 2, (height() - size) / 2, size, size);
            painter.setPen(QPen(style.statusIcon, 3, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
            // turns the arc clockwise: at value 0.25 it starts at -90 degrees. The sweep of 270
            // leaves a quarter open.
            painter.drawArc(ring, int(-m_spin->value() * 360 * 16), 270 * 16);
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fills the tile and lets the excess fall outside: a 100 by 100 picture in a 200 by 120
        // tile becomes 200 by 200, placed at y -40.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRectF(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), m_image);
    }

private:
    AnimationController* m_spin;
    QImage m_image;
};

} // namespace

VideoTile::VideoTile(const QVariantMap& participant, bool isLarge, const VideoTileConfig& config, QWidget* parent)
    : QWidget(parent)
    , m_record(VideoTileRecord::read(participant, config))
    , m_isLarge(isLarge)
{
    // Real mode comes first and ignores the video flag. A remote participant with video on but no
    // image URL, or a local one without a preview builder, falls through to the initials.
    if (config.isRealMode) {
        m_content = Content::realMode;
        setContentView(new RealModeVideoTile(m_record.isLocal, isLarge));
    } else if (m_record.isVideoOn && m_record.isLocal && config.cameraPreviewBuilder) {
        m_content = Content::cameraPreview;
        setContentView(config.cameraPreviewBuilder());
    } else if (m_record.isVideoOn && !m_record.isLocal && !m_record.imageUrl.isEmpty()) {
        m_content = Content::image;
        auto* picture = new VideoTilePicture;
        setContentView(picture);
        CallImageLoader::instance().load(m_record.imageUrl, picture, [this, picture](const QImage& image) {
            if (image.isNull()) {
                // Changed before the view is swapped, because setContentView and image() both go
                // by it.
                m_content = Content::placeholder;
                setContentView(new VideoPlaceholder(m_record.name));
            } else {
                picture->setImage(image);
            }
            emit imageSettled();
        });
    } else {
        m_content = Content::placeholder;
        setContentView(new VideoPlaceholder(m_record.name));
    }
}

double VideoTile::radius() const
{
    return m_isLarge ? 0.0 : CallViewsStyle::standard().smallTileRadius;
}

QWidget* VideoTile::contentView() const
{
    return m_frame->content();
}

QImage VideoTile::image() const
{
    // Only with this content is the view a VideoTilePicture, which the static_cast below relies
    // on.
    if (m_content != Content::image)
        return {};
    return static_cast<VideoTilePicture*>(m_frame->content())->image();
}

void VideoTile::setContentView(QWidget* view)
{
    // Real-mode tiles speak for themselves: the microphone is marked only on the room's records.
    const bool markMic = !m_record.isMicOn && m_content != Content::realMode;
    CallClipFrame::Look look { .radius = radius() };
    if (markMic) {
        look.paintOver = [](QPainter& painter, const QRectF&) {
            const CallViewsStyle& style = CallViewsStyle::standard();
            const QRectF badge(style.micBadgeInset, style.micBadgeInset, style.micBadgeSize, style.micBadgeSize);
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.micBadgeFill);
            painter.drawEllipse(badge);
            const double icon = style.micBadgeSize * 0.6;
            CallIcons::paint(painter, QRectF(badge.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                CallIcon::mic_off, style.micOffMark);
        };
    }
    // The picture's loader may be calling from inside the view being replaced.
    if (m_frame) {
        // deleteLater keeps the old frame alive until control is back in the event loop, so it is
        // hidden now.
        m_frame->hide();
        m_frame->deleteLater();
    }
    m_frame = new CallClipFrame(view, std::move(look), this);
    // A replacement frame gets no resize from the tile, and a child added to a visible parent
    // stays hidden until shown, so both are done here.
    m_frame->setGeometry(rect());
    m_frame->show();
}

void VideoTile::resizeEvent(QResizeEvent*)
{
    // No null check is needed: each branch of the constructor sets a frame before a resize event
    // can arrive.
    m_frame->setGeometry(rect());
}
