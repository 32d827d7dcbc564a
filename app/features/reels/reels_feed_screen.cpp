/*
 * Shows one clip page at a time and turns keys, wheel, drags and taps into calls on a
 * ReelsFeedController, which supplies the clip list, the current index and the loading state. The
 * controller's changed signal leads to render, which picks the empty, loading or clip view and
 * keeps m_page on the current index. moveBy slides between two pages: m_leaving is the outgoing
 * one, and m_moveDirection stays nonzero until the animation completes. The mouse handlers share a
 * set of flags that tell tap, drag, long press and double tap apart. Sharing and the clip menu can
 * outlast the screen, so both reach it through a QPointer.
 */
#include "app/features/reels/reels_feed_screen.h"

#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator.h"
#include "app/features/history/clip_glyphs.h"
#include "app/features/reels/reels_clip_menu.h"
#include "app/features/reels/reels_clip_page.h"
#include "app/features/reels/reels_feed_controller.h"
#include "app/features/reels/reels_style.h"
#include "app/utils/off_thread.h"
#include "app/widgets/app_share.h"
#include "app/widgets/network_image_loader.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/curves.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The empty state's large play-circle.
class ReelsPlayCircle : public QWidget {
public:
    ReelsPlayCircle(int size, QColor color)
        : m_color(std::move(color))
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // All measures scale with the widget: at 80 px the ring is about 4.4 px thick, the glyph
        // box 33.6 px and the nudge about 2 px.
        const double ring = width() / 18.0;
        p.setPen(QPen(m_color, ring));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on the outline, so half its width falls outside; the inset by a full
        // ring width keeps the stroke from being clipped at the widget's edge.
        p.drawEllipse(QRectF(rect()).adjusted(ring, ring, -ring, -ring));
        const double glyph = width() * 0.42;
        // The triangle's weight sits left of its box: nudged right to look centred.
        paintClipGlyph(p, QRectF((width() - glyph) / 2 + glyph * 0.06, (height() - glyph) / 2, glyph, glyph),
            ClipGlyph::play, m_color);
    }

private:
    QColor m_color;
};

} // namespace

ReelsFeedScreen::ReelsFeedScreen(bool isActive, QWidget* parent)
    : QWidget(parent)
    , m_controller(new ReelsFeedController(isActive, this))
    , m_motion(new AnimationController(kPageMoveMs, this))
    , m_longPress(new ClockTimer(this))
    , m_pendingTap(new ClockTimer(this))
{
    const ReelsStyle& look = ReelsStyle::current();
    setFocusPolicy(Qt::StrongFocus);
    // Tells Qt not to clear the background first, which holds only as long as paintEvent fills the
    // whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_empty = new QWidget(this);
    auto* column = new QVBoxLayout(m_empty);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new ReelsPlayCircle(80, look.faint), 0, Qt::AlignHCenter);
    auto* title = new StyledText(QStringLiteral("No clips yet"), look.title);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text = new StyledText(QStringLiteral("Have a great conversation and share the highlight!"), look.body);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* refresh = new AppTextButton(
        QStringLiteral("Refresh"), [this] { m_controller->loadFeed(true); }, false, ButtonSize::medium, look.accent);
    column->addWidget(refresh, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_spinner = new CircularProgressIndicator(look.accent, 3.0, 32, this);
    m_moreSpinner = new CircularProgressIndicator(look.ink, 2.0, 20, this);

    m_longPress->setSingleShot(true);
    connect(m_longPress, &ClockTimer::timeout, this, [this] {
        // Marks the gesture as used up, so the release that follows is not taken for a tap as
        // well.
        m_longPressed = true;
        showClipMenu(m_controller->currentIndex());
    });
    m_pendingTap->setSingleShot(true);
    // Reached only if no second tap stops the timer first; mouseReleaseEvent starts it.
    connect(m_pendingTap, &ClockTimer::timeout, m_controller, &ReelsFeedController::togglePlayPause);
    connect(m_motion, &AnimationController::valueChanged, this, &ReelsFeedScreen::layoutPages);
    connect(m_motion, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status != AnimationController::Status::completed)
            return;
        // Ends a slide. The outgoing page is deleted later rather than at once, so the QPointer is
        // cleared by hand to keep layoutPages and render away from it. Setting the direction to 0
        // is what lets moveBy accept the next step.
        if (m_leaving)
            m_leaving->deleteLater();
        m_leaving.clear();
        m_moveDirection = 0;
        layoutPages();
    });
    connect(m_controller, &ReelsFeedController::changed, this, &ReelsFeedScreen::render);
    connect(m_controller, &ReelsFeedController::jumpTo, this, &ReelsFeedScreen::showPage);
    m_chooseSaveLocation = [this](const QString& suggested) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        return QFileDialog::getSaveFileName(
            this, QStringLiteral("Save clip"), QDir(folder).filePath(suggested), QStringLiteral("Video (*.mp4)"));
    };
    // Sets which overlay is visible from the controller's starting state, before loading begins to
    // change it.
    render();
    m_controller->loadFeed();
    // Built active: the focus is taken once the page is shown (a hidden widget takes none).
    if (isActive)
        requestFocusSoon();
}

ReelsFeedScreen::~ReelsFeedScreen()
{
    // The controller is a child of this widget and is deleted only in the base class destructor,
    // so it is still alive here.
    m_controller->dispose();
}

bool ReelsFeedScreen::isActive() const
{
    return m_controller->isActive();
}

void ReelsFeedScreen::setActive(bool active)
{
    // A repeated call with the same value is dropped, so it neither reaches the controller nor
    // asks for the focus again.
    if (active == m_controller->isActive())
        return;
    m_controller->setActive(active);
    if (active)
        requestFocusSoon();
}

void ReelsFeedScreen::requestFocusSoon()
{
    // The conditions are tested when the timer fires, not when it is set, because the page may
    // have been hidden or made inactive in between. With this as the context object, the call is
    // dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_controller->isActive() && isVisible() && !hasFocus())
            setFocus();
    });
}

void ReelsFeedScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_controller->isActive())
        requestFocusSoon();
}

void ReelsFeedScreen::setSaveLocationChooser(std::function<QString(const QString&)> chooser)
{
    m_chooseSaveLocation = std::move(chooser);
}

QString ReelsFeedScreen::shownState() const
{
    // Clips win over loading: while more are fetched behind an existing list the state stays
    // "clips".
    if (!m_controller->clips().isEmpty())
        return QStringLiteral("clips");
    return m_controller->isLoading() ? QStringLiteral("loading") : QStringLiteral("empty");
}

bool ReelsFeedScreen::isMoving() const
{
    return m_moveDirection != 0;
}

// Brings the widgets in line with the controller and can be run at any time. At most one of the
// three overlays is visible: the empty text, the central spinner for a first load, or the small
// spinner for a load with clips already there.
void ReelsFeedScreen::render()
{
    const bool empty = m_controller->clips().isEmpty();
    m_empty->setVisible(empty && !m_controller->isLoading());
    m_spinner->setVisible(empty && m_controller->isLoading());
    m_moreSpinner->setVisible(!empty && m_controller->isLoading());
    if (empty) {
        // With no clips left the page would point at an index that no longer exists, so it goes
        // and the pointer is nulled for the checks further down.
        if (m_page)
            m_page->deleteLater();
        m_page = nullptr;
    } else if (!m_page || m_page->index != m_controller->currentIndex()) {
        showPage(m_controller->currentIndex());
    }
    // Fetches the current clip's thumbnail and those of its direct neighbours, so a move by one
    // finds its picture under way or loaded: at index 4 these are 3, 4 and 5.
    for (int i = 0; i < m_controller->clips().size(); ++i) {
        if (std::abs(i - m_controller->currentIndex()) <= 1)
            loadThumbnail(i);
    }
    if (m_page)
        m_page->refresh();
    if (m_leaving)
        m_leaving->refresh();
    // A page created since the last call is stacked on top of its siblings and would cover the
    // spinner.
    m_moreSpinner->raise();
    update();
}

// Requires an index within the clip list; render takes it from its loop over that list.
void ReelsFeedScreen::loadThumbnail(int index)
{
    const QString url = m_controller->clips().at(index).thumbnailUrl.value_or(QString());
    if (url.isEmpty() || m_thumbnails.contains(url))
        return;
    // The empty image marks the address as requested before the answer arrives. Without it each
    // render in the meantime would start another load of the same picture.
    m_thumbnails.insert(url, QImage());
    NetworkImageLoader::instance().load(url, this, [this, url](const QImage& image) {
        m_thumbnails.insert(url, image);
        if (m_page)
            m_page->update();
    });
}

// Puts a page in place without a slide, for a jump or an index changed by the controller. A page
// already on that index is kept and only refreshed.
void ReelsFeedScreen::showPage(int index)
{
    if (m_controller->clips().isEmpty())
        return;
    if (m_page && m_page->index == index) {
        m_page->refresh();
        return;
    }
    if (m_page)
        m_page->deleteLater();
    m_page = new ReelsClipPage(m_controller, index, &m_thumbnails, this);
    m_page->show();
    layoutPages();
}

// Starts a slide to the neighbouring clip. A step past either end, in an empty list or during a
// running slide is refused and changes nothing: at index 0, step -1 gives target -1 and returns
// false.
bool ReelsFeedScreen::moveBy(int step)
{
    const int target = m_controller->currentIndex() + step;
    if (m_controller->clips().isEmpty() || target < 0 || target >= m_controller->clips().size() || isMoving())
        return false;
    // The old page stays alive for the slide; the completed handler deletes it.
    m_leaving = m_page;
    m_page = new ReelsClipPage(m_controller, target, &m_thumbnails, this);
    m_page->show();
    m_moveDirection = step;
    // Called only after m_page carries the target index. If this call leads to a render, the page
    // then matches the new current index; otherwise showPage would replace it and the slide would
    // be lost.
    m_controller->onPageChanged(target);
    m_motion->forward(0.0);
    // Places the new page at its starting offset right away instead of leaving it over the old one
    // until the first animation tick.
    layoutPages();
    return true;
}

// Places both pages from the animation's progress. With height 800, direction +1 and an eased
// progress of 0.75, the offset is 200: the new page sits at 200 and the leaving one at 200 - 800 =
// -600, so they stay edge to edge. With no move, progress counts as 1 and the page fills the
// screen.
void ReelsFeedScreen::layoutPages()
{
    const double t = m_moveDirection ? Curves::easeOutCubic.transform(m_motion->value()) : 1.0;
    const int offset = int((1.0 - t) * height()) * m_moveDirection;
    if (m_page)
        m_page->setGeometry(rect().translated(0, offset));
    if (m_leaving)
        m_leaving->setGeometry(rect().translated(0, offset - m_moveDirection * height()));
    m_empty->setGeometry(rect());
    m_spinner->move(width() / 2 - m_spinner->width() / 2, height() / 2 - m_spinner->height() / 2);
    m_moreSpinner->move(width() / 2 - m_moreSpinner->width() / 2, height() - 40 - m_moreSpinner->height());
    m_moreSpinner->raise();
}

void ReelsFeedScreen::resizeEvent(QResizeEvent*)
{
    layoutPages();
}

void ReelsFeedScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ReelsStyle::current().page);
}

void ReelsFeedScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Down && event->key() != Qt::Key_Up) {
        // The base class ignores keys it has no use for, which passes them on to the parent
        // widget.
        QWidget::keyPressEvent(event);
        return;
    }
    // Handled at the ends too, so the keys never reach the shell there.
    if (!m_controller->clips().isEmpty())
        moveBy(event->key() == Qt::Key_Down ? 1 : -1);
    event->accept();
}

void ReelsFeedScreen::wheelEvent(QWheelEvent* event)
{
    // Small deltas add up until they reach 120, one notch of a usual wheel, so three steps of 40
    // move one clip. The sum is then cleared whole: a single delta of -240 also moves one clip,
    // and turns made during a slide are not saved up.
    m_wheel += event->angleDelta().y();
    if (std::abs(m_wheel) >= 120) {
        moveBy(m_wheel < 0 ? 1 : -1);
        m_wheel = 0;
    }
    event->accept();
}

void ReelsFeedScreen::mousePressEvent(QMouseEvent* event)
{
    if (!hasFocus())
        setFocus();
    // The right button opens the menu on press and leaves the gesture flags alone, as it takes no
    // part in taps or drags.
    if (event->button() == Qt::RightButton) {
        if (!m_controller->clips().isEmpty())
            showClipMenu(m_controller->currentIndex());
        return;
    }
    // A new press is a new gesture; the double click that may follow it marks it again.
    m_doubleTapped = false;
    m_pressAt = event->position();
    m_pressed = true;
    m_dragMoved = false;
    m_longPressed = false;
    if (!m_controller->clips().isEmpty())
        m_longPress->start(kLongPressMs);
}

void ReelsFeedScreen::mouseMoveEvent(QMouseEvent* event)
{
    // One press moves one clip at most: once m_dragMoved is set, the rest of the drag is ignored.
    if (!m_pressed || m_dragMoved)
        return;
    const double dy = event->position().y() - m_pressAt.y();
    // A few pixels of jitter do not end a long press. From 400 to 390 the timer stops; from 400 to
    // 335, dy is -65, which passes the threshold and moves to the next clip.
    if (std::abs(dy) > 8)
        m_longPress->stop();
    if (std::abs(dy) >= kDragThreshold) {
        m_dragMoved = true;
        moveBy(dy < 0 ? 1 : -1);
    }
}

void ReelsFeedScreen::mouseReleaseEvent(QMouseEvent* event)
{
    m_longPress->stop();
    // Worked out before m_pressed is cleared. A release without a press recorded here, or after a
    // drag move or long press, is no tap.
    const bool tap = m_pressed && !m_dragMoved && !m_longPressed;
    m_pressed = false;
    // The release that ends a double tap is no tap of its own.
    if (std::exchange(m_doubleTapped, false))
        return;
    if (!tap || !m_page || event->button() != Qt::LeftButton)
        return;
    // likeRect and shareRect are in the page's own coordinates, which differ from the screen's
    // while the page is sliding.
    const QPointF at = m_page->mapFrom(this, event->position());
    if (m_page->likeRect().contains(at)) {
        m_controller->toggleLike(m_page->index);
        return;
    }
    if (m_page->shareRect().contains(at)) {
        shareClip(m_page->index);
        return;
    }
    // The second tap of a double tap cancels the first one's pause.
    if (m_pendingTap->isActive())
        m_pendingTap->stop();
    else
        m_pendingTap->start(kDoubleTapMs);
}

// Qt sends this event in place of the second press, so m_pressed stays false and the flag set here
// is what the next release consumes.
void ReelsFeedScreen::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_page)
        return;
    m_pendingTap->stop();
    m_doubleTapped = true;
    m_controller->likeIfNotLiked(m_page->index);
}

void ReelsFeedScreen::showClipMenu(int index)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator || index < 0 || index >= m_controller->clips().size())
        return;
    // The reference serves only to build the menu. The callback keeps a copy of the id, because
    // the list may be replaced before the user chooses.
    const ClipItem& clip = m_controller->clips().at(index);
    const QString clipId = clip.clipId;
    QPointer<ReelsFeedScreen> self(this);
    // The callback must know the sheet it closes, but it is created before the sheet exists. The
    // shared holder is filled after construction, and its QPointer turns null if the sheet is
    // deleted first.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto* menu
        = new ReelsClipMenu(clip.creatorName.value_or(QStringLiteral("this user")), [self, sheet, clipId](bool hide) {
              if (*sheet) {
                  if (Navigator* owner = Navigator::of(*sheet))
                      owner->removeRoute(*sheet);
              }
              // The sheet is closed even when the screen is gone; only the feed change needs the
              // screen.
              if (!self)
                  return;
              // The clip is looked up again: the feed may have changed while the sheet was open.
              const QList<ClipItem>& clips = self->m_controller->clips();
              for (int i = 0; i < clips.size(); ++i) {
                  if (clips.at(i).clipId != clipId)
                      continue;
                  if (hide)
                      self->m_controller->hideCreator(i);
                  else
                      self->m_controller->markNotInterested(i);
                  return;
              }
          });
    *sheet = menu;
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    navigator->pushPopup(menu, options);
}

// Downloads the clip, tries the share sheet, then falls back to saving. The screen can be
// destroyed during each wait, so self is tested before members are used again.
QCoro::Task<> ReelsFeedScreen::shareClip(int index)
{
    QPointer<ReelsFeedScreen> self(this);
    if (index < 0 || index >= m_controller->clips().size())
        co_return;
    // Copied before the first wait, after which the index may stand for another clip or none.
    const QString clipId = m_controller->clips().at(index).clipId;
    const QString caption = m_controller->clips().at(index).captionText;
    // Failures are logged by the download; nothing is shown.
    const std::optional<QByteArray> file = co_await m_controller->downloadClip(index);
    if (!self || !file)
        co_return;
    const QString fileName = QStringLiteral("talvio_clip_") + clipId + QStringLiteral(".mp4");
    // Named first: GCC 12 mishandles braced temporaries inside a co_await.
    const QList<SharePlugin::File> files { { fileName, QStringLiteral("video/mp4"), *file } };
    const QString text = caption.isEmpty() ? QStringLiteral("Check out this moment on Talvio!")
                                           : caption + QStringLiteral(" - via Talvio");
    const bool shared = co_await AppShare::files(files, text);
    if (!self || shared)
        co_return;
    // No share sheet for files on this desktop: the clip is offered for saving instead.
    const QString path = m_chooseSaveLocation(fileName);
    // The default chooser runs a dialog with its own event loop, in which the screen can be
    // destroyed. An empty path means the user cancelled.
    if (!self || path.isEmpty())
        co_return;
    // Up to the export's size limit: written off the UI thread, which keeps drawing meanwhile.
    const bool saved = co_await OffThread::writeFile(path, *file);
    if (!saved)
        qDebug().noquote() << QStringLiteral("Failed to share clip: could not write ") + path;
}
