/*
 * Shows one clip of the feed in three layers: the page's own painting at the bottom, the player's
 * video view above it, and an overlay with the caption and actions on top. Clip and player are
 * looked up in the controller by index whenever they are needed, so refresh() is what brings a
 * change on screen. The video view is only borrowed: placeVideo() takes it in as a child, and the
 * destructor lets it go. Page, view and overlay all let mouse events through, so likeRect() and
 * shareRect() tell where the painted actions are.
 */
#include "app/features/reels/reels_clip_page.h"

#include "app/features/history/clip_glyphs.h"
#include "app/features/reels/reels_feed_controller.h"
#include "app/features/reels/reels_style.h"
#include "app/platform/network_video_player_plugin.h"
#include "app/utils/text_cut.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <functional>

namespace {

// The overlay over the video: painted by its page.
class ReelsOverlay : public QWidget {
public:
    // A separate widget is needed because a parent's own painting lies beneath its children, and
    // the video view is one of them. The paint function must not be empty.
    ReelsOverlay(std::function<void(QPainter&)> paint, QWidget* parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_paint(p);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

} // namespace

// Controller and thumbnails are kept as plain pointers and must outlive the page. A picture added
// to the hash later is found at the next repaint.
ReelsClipPage::ReelsClipPage(
    ReelsFeedController* controller, int index, const QHash<QString, QImage>* thumbnails, QWidget* parent)
    : QWidget(parent)
    , index(index)
    , m_controller(controller)
    , m_thumbnails(thumbnails)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay = new ReelsOverlay(
        [this](QPainter& p) {
            const ReelsStyle& look = ReelsStyle::current();
            // The list may be shorter than when the page was made, so the index is tested at each
            // paint. The constructor's parameter has the same name; this-> picks the member.
            if (this->index >= m_controller->clips().size())
                return;
            const ClipItem& clip = m_controller->clips().at(this->index);
            NetworkVideoPlayer* player = m_controller->player(this->index);
            // Shown only for a video that is ready but not playing, so not while it is still
            // loading.
            if (player && player->isInitialized() && !player->isPlaying()) {
                const QPointF c = rect().center();
                paintClipGlyph(p, QRectF(c.x() - 36, c.y() - 36, 72, 72), ClipGlyph::play, look.playMark);
            }
            // The bottom panel over a dark-to-clear gradient.
            const double panelTop = height() - 220;
            QLinearGradient shade(0, panelTop, 0, height());
            shade.setColorAt(0, Qt::transparent);
            shade.setColorAt(1, look.scrim);
            p.fillRect(QRectF(0, panelTop, width(), 220), shade);
            const double left = 16;
            // The action column starts at width() - 72, which leaves a gap of 12 beside the text.
            const double right = width() - 84;
            // The text is stacked from the bottom up, with y as the lower edge for the next part.
            // Without a category or caption, the parts above simply move down.
            double y = height() - 24;
            if (!clip.category.isEmpty()) {
                const QString chip = QStringLiteral("#") + clip.category;
                const QFontMetricsF metrics(look.chipText.font());
                const QRectF box(left, y - 24, metrics.horizontalAdvance(chip) + 20, 24);
                p.setPen(Qt::NoPen);
                p.setBrush(look.chip);
                p.drawRoundedRect(box, 12, 12);
                p.setFont(look.chipText.font());
                p.setPen(look.chipText.color);
                p.drawText(box, Qt::AlignCenter, chip);
                y = box.top() - 10;
            }
            if (!clip.captionText.isEmpty()) {
                p.setFont(look.caption.font());
                p.setPen(look.caption.color);
                const QFontMetricsF metrics(look.caption.font());
                const double lineHeight = metrics.lineSpacing();
                QRectF box(left, 0, right - left, lineHeight * 3);
                const QRectF needed = metrics.boundingRect(box, Qt::TextWordWrap, clip.captionText);
                // A short caption takes just the height it needs, so the names sit right above it;
                // a long one stops at three lines.
                box.setHeight(std::min(needed.height(), lineHeight * 3));
                box.moveBottom(y);
                QString shown = clip.captionText;
                // Measured in a very tall box so that the overflow shows in the height; the extra
                // 1 absorbs rounding. Each round asks for two characters fewer and adds an
                // ellipsis, so 100 becomes 98 + 1 = 99. Later rounds drop the previous ellipsis
                // along with one more character. The size test ends the loop even if nothing fits.
                while (metrics.boundingRect(QRectF(0, 0, box.width(), 1e4), Qt::TextWordWrap, shown).height()
                        > lineHeight * 3 + 1
                    && shown.size() > 1)
                    shown = TextCut::leftCharacters(shown, shown.size() - 2) + QChar(0x2026);
                p.drawText(box, Qt::TextWordWrap, shown);
                y = box.top() - 8;
            }
            p.setFont(look.names.font());
            p.setPen(look.names.color);
            const QString names = QStringLiteral("@") + clip.creatorName.value_or(QStringLiteral("User"))
                + QStringLiteral(" & @") + clip.partnerName.value_or(QStringLiteral("User"));
            p.drawText(QRectF(left, y - 24, right - left, 24), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(look.names.font()).elidedText(names, Qt::ElideRight, right - left));
            // The actions at the right: like, views, share.
            const auto action = [&](const QRectF& box, ClipGlyph glyph, const QColor& colour, const QString& label) {
                // Inside a box 56 high the glyph takes the top 32 and the label runs from 36 to
                // 54.
                paintClipGlyph(p, QRectF(box.center().x() - 16, box.top(), 32, 32), glyph, colour);
                p.setFont(look.label.font());
                p.setPen(look.label.color);
                p.drawText(QRectF(box.left(), box.top() + 36, box.width(), 18), Qt::AlignCenter, label);
            };
            action(likeRect(), clip.userLiked ? ClipGlyph::heart : ClipGlyph::heartOutline,
                clip.userLiked ? look.liked : look.ink, formatCount(clip.likeCount));
            // One step is 72, the box height of 56 plus a gap of 16. The views sit between the
            // like at 0 and the share at 144.
            action(likeRect().translated(0, 72), ClipGlyph::eye, look.ink, formatCount(clip.viewCount));
            action(shareRect(), ClipGlyph::share, look.ink, QStringLiteral("Share"));
        },
        this);
    // Comes last because refresh() uses the overlay.
    refresh();
}

ReelsClipPage::~ReelsClipPage()
{
    // The view belongs to its player, which may outlive this page and be shown again.
    if (m_video && m_video->parentWidget() == this) {
        // ~QWidget deletes the remaining children, so the view has to leave before that. The
        // parent test above spares a view that another page has taken over since.
        m_video->hide();
        m_video->setParent(nullptr);
    }
}

QRectF ReelsClipPage::likeRect() const
{
    // Measured from the bottom right corner, so it moves with the page size; the box ends 12
    // points before the right edge. The painting uses this same rectangle, which keeps the picture
    // and the touch area together.
    return QRectF(width() - 72, height() - 250, 60, 56);
}

QRectF ReelsClipPage::shareRect() const
{
    // Two steps of 72 below the like. Change it together with the step used for the views in the
    // overlay.
    return likeRect().translated(0, 144);
}

void ReelsClipPage::refresh()
{
    // Has to come before raise(): a view that becomes a child here lands on top of its siblings
    // and would cover the overlay.
    placeVideo();
    m_overlay->raise();
    m_overlay->update();
    update();
}

void ReelsClipPage::placeVideo()
{
    NetworkVideoPlayer* player = m_controller->player(index);
    // Null until the player is ready, which leaves the page's own painting in sight.
    QWidget* view = player && player->isInitialized() ? player->view() : nullptr;
    if (m_video && m_video != view)
        m_video->hide();
    m_video = view;
    if (!view)
        return;
    // Reparenting hides a widget, so it is skipped for a view that is already here; after a real
    // move, show() below brings it back.
    if (view->parentWidget() != this)
        view->setParent(this);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Scaled to cover the page; the page crops what overflows.
    const double ratio = player->aspectRatio() > 0 ? player->aspectRatio() : 1.0;
    // Fits the width first, then the height if that leaves a gap. On a 400 x 800 page a ratio of 2
    // gives 400 x 200, too low, so the view becomes 1600 x 800 and starts at x = -600. An aspect
    // ratio of zero or less counts as 1, which avoids dividing by zero.
    QSizeF size(width(), width() / ratio);
    if (size.height() < height())
        size = QSizeF(height() * ratio, height());
    view->setGeometry(
        QRect(QPoint(int((width() - size.width()) / 2), int((height() - size.height()) / 2)), size.toSize()));
    view->show();
}

void ReelsClipPage::resizeEvent(QResizeEvent*)
{
    // No layout manages the children, so both are placed by hand at each new size.
    m_overlay->setGeometry(rect());
    placeVideo();
}

// The picture scaled to cover the page, cropped to it: made once per picture and size, as the
// page repaints on every frame of a move.
const QImage& ReelsClipPage::coverPicture(const QImage& picture)
{
    // cacheKey() identifies the image data without comparing pixels, so the test is cheap enough
    // for every paint.
    if (m_cover.size() == size() && m_coverSource.cacheKey() == picture.cacheKey())
        return m_cover;
    // QImage shares its data, so keeping the source here does not copy the pixels.
    m_coverSource = picture;
    m_cover = QImage(size(), QImage::Format_RGB32);
    // A 600 x 300 picture on a 400 x 800 page is enlarged to 1600 x 800 and drawn from x = -600.
    // The picture must not be null; paintEvent() checks that first.
    const QSizeF covering = QSizeF(picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    QPainter p(&m_cover);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF((width() - covering.width()) / 2, (height() - covering.height()) / 2), covering),
        picture);
    return m_cover;
}

// Paints the first state that applies: failed clip, video, thumbnail, or a waiting arc. The
// background goes first, so an index past the end of the list still leaves a plain page.
void ReelsClipPage::paintEvent(QPaintEvent*)
{
    const ReelsStyle& look = ReelsStyle::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), look.page);
    if (index >= m_controller->clips().size())
        return;
    const ClipItem& clip = m_controller->clips().at(index);
    const QPointF c = rect().center();
    if (m_controller->isFailed(index)) {
        MaterialIcons::paint(
            p, QRectF(c.x() - 28, c.y() - 60, 56, 56), MaterialIcon::videocam_off_outlined, look.dimInk);
        p.setFont(look.rowTitle.font());
        p.setPen(look.ink);
        p.drawText(QRectF(0, c.y() + 4, width(), 26), Qt::AlignCenter, QStringLiteral("Video unavailable"));
        p.setFont(look.rowText.font());
        p.setPen(look.dimInk);
        p.drawText(
            QRectF(0, c.y() + 32, width(), 22), Qt::AlignCenter, QStringLiteral("This clip is still processing"));
        return;
    }
    // The view covers the whole page, so a picture under it would be drawn for nothing.
    if (m_video)
        return;
    const QString thumbnail = clip.thumbnailUrl.value_or(QString());
    // Gives a null image while the hash has no picture for this key.
    const QImage picture = m_thumbnails->value(thumbnail);
    if (!thumbnail.isEmpty()) {
        if (!picture.isNull())
            p.drawImage(0, 0, coverPicture(picture));
        // Also reached when the picture has yet to arrive: the page then stays plain, and the arc
        // below is kept for clips without a thumbnail address.
        return;
    }
    p.setPen(QPen(look.faint, 2.5, Qt::SolidLine, Qt::RoundCap));
    // A still three-quarter arc from twelve o'clock; its angles are constant, so repainting does
    // not turn it.
    p.drawArc(QRectF(c.x() - 12, c.y() - 12, 24, 24), 90 * 16, 270 * 16);
}
