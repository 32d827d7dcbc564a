#include "app/features/reels/reels_feed_screen.h"

#include "app/core/design/styled_text.h"
#include "app/core/design/typography.h"
#include "app/core/navigation/navigator.h"
#include "app/features/history/clip_glyphs.h"
#include "app/features/history/session_detail_views.h"
#include "app/features/reels/reels_feed_controller.h"
#include "app/platform/network_video_player_plugin.h"
#include "app/widgets/network_image_loader.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {

TextStyle reelsText(double size, int weight, const QColor& color)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = color };
}

// The look of the reels page: white on black over the video.
struct ReelsLook {
    QColor page = argb(AppColors::black);
    QColor ink = argb(AppColors::white);
    QColor dimInk = argb(AppColors::white70);
    QColor faint = argb(AppColors::white30);
    QColor liked = argb(AppColors::reelsLikePink);
    QColor scrim = argb(AppColors::black70);
    QColor chip = argb(AppColors::white20);
    QColor playMark = argb(AppColors::white60);
    QColor sheet = argb(AppColors::midnightNavy);
    QColor accent = argb(BrandColors::magenta);
    TextStyle names = reelsText(15, 700, argb(AppColors::white));
    TextStyle caption = reelsText(14, 400, argb(AppColors::white));
    TextStyle chipText = reelsText(12, 600, argb(AppColors::white));
    TextStyle label = reelsText(12, 600, argb(AppColors::white));
    TextStyle title = reelsText(20, 700, argb(AppColors::white));
    TextStyle body = reelsText(14, 400, argb(AppColors::white70));
    TextStyle rowTitle = reelsText(16, 600, argb(AppColors::white));
    TextStyle rowText = reelsText(13, 400, argb(AppColors::white60));
};

const ReelsLook& reelsLook()
{
    static const ReelsLook look;
    return look;
}

// The overlay over the video: painted by its page.
class ReelsOverlay : public QWidget {
public:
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

// A row of the clip's menu: a title over a smaller line.
class ReelsMenuRow : public QPushButton {
public:
    ReelsMenuRow(const QString& title, const QString& subtitle, QWidget* parent)
        : QPushButton(parent)
        , m_subtitle(subtitle)
    {
        setText(title);
        setAccessibleName(title);
        setFixedHeight(64);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ReelsLook& look = reelsLook();
        QPainter p(this);
        if (underMouse())
            p.fillRect(rect(), look.chip);
        p.setFont(look.rowTitle.font());
        p.setPen(look.rowTitle.color);
        p.drawText(QRect(24, 10, width() - 48, 24), Qt::AlignLeft | Qt::AlignVCenter, text());
        p.setFont(look.rowText.font());
        p.setPen(look.rowText.color);
        p.drawText(QRect(24, 34, width() - 48, 20), Qt::AlignLeft | Qt::AlignVCenter, m_subtitle);
    }

private:
    QString m_subtitle;
};

// The long-press sheet of a clip.
class ReelsClipMenu : public QWidget {
public:
    ReelsClipMenu(const QString& creatorName, std::function<void(bool hideCreator)> picked, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 24, 0, 24);
        column->setSpacing(0);
        auto* notInterested
            = new ReelsMenuRow(QStringLiteral("Not Interested"), QStringLiteral("See fewer clips like this"), this);
        auto* hide = new ReelsMenuRow(
            QStringLiteral("Hide This Creator"), QStringLiteral("Stop seeing clips from @") + creatorName, this);
        column->addWidget(notInterested);
        column->addWidget(hide);
        connect(
            notInterested, &QPushButton::clicked, this, [picked] { picked(false); }, Qt::QueuedConnection);
        connect(
            hide, &QPushButton::clicked, this, [picked] { picked(true); }, Qt::QueuedConnection);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ReelsLook& look = reelsLook();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath sheet;
        sheet.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 20), 20, 20);
        p.fillPath(sheet, look.sheet);
        p.setPen(Qt::NoPen);
        p.setBrush(look.faint);
        p.drawRoundedRect(QRectF(width() / 2.0 - 20, 8, 40, 4), 2, 2);
    }
};

} // namespace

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
            const ReelsLook& look = reelsLook();
            if (this->index >= m_controller->clips().size())
                return;
            const ClipItem& clip = m_controller->clips().at(this->index);
            NetworkVideoPlayer* player = m_controller->player(this->index);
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
            const double right = width() - 84;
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
                box.setHeight(std::min(needed.height(), lineHeight * 3));
                box.moveBottom(y);
                QString shown = clip.captionText;
                while (metrics.boundingRect(QRectF(0, 0, box.width(), 1e4), Qt::TextWordWrap, shown).height()
                        > lineHeight * 3 + 1
                    && shown.size() > 1)
                    shown = shown.left(shown.size() - 2) + QChar(0x2026);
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
                paintClipGlyph(p, QRectF(box.center().x() - 16, box.top(), 32, 32), glyph, colour);
                p.setFont(look.label.font());
                p.setPen(look.label.color);
                p.drawText(QRectF(box.left(), box.top() + 36, box.width(), 18), Qt::AlignCenter, label);
            };
            action(likeRect(), clip.userLiked ? ClipGlyph::heart : ClipGlyph::heartOutline,
                clip.userLiked ? look.liked : look.ink, formatCount(clip.likeCount));
            action(likeRect().translated(0, 72), ClipGlyph::eye, look.ink, formatCount(clip.viewCount));
            action(shareRect(), ClipGlyph::share, look.ink, QStringLiteral("Share"));
        },
        this);
    refresh();
}

QRectF ReelsClipPage::likeRect() const
{
    return QRectF(width() - 72, height() - 250, 60, 56);
}

QRectF ReelsClipPage::shareRect() const
{
    return likeRect().translated(0, 144);
}

void ReelsClipPage::refresh()
{
    placeVideo();
    m_overlay->raise();
    m_overlay->update();
    update();
}

void ReelsClipPage::placeVideo()
{
    NetworkVideoPlayer* player = m_controller->player(index);
    QWidget* view = player && player->isInitialized() ? player->view() : nullptr;
    if (m_video && m_video != view)
        m_video->hide();
    m_video = view;
    if (!view)
        return;
    if (view->parentWidget() != this)
        view->setParent(this);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Scaled to cover the page; the page crops what overflows.
    const double ratio = player->aspectRatio() > 0 ? player->aspectRatio() : 1.0;
    QSizeF size(width(), width() / ratio);
    if (size.height() < height())
        size = QSizeF(height() * ratio, height());
    view->setGeometry(
        QRect(QPoint(int((width() - size.width()) / 2), int((height() - size.height()) / 2)), size.toSize()));
    view->show();
}

void ReelsClipPage::resizeEvent(QResizeEvent*)
{
    m_overlay->setGeometry(rect());
    placeVideo();
}

void ReelsClipPage::paintEvent(QPaintEvent*)
{
    const ReelsLook& look = reelsLook();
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
    if (m_video)
        return;
    const QString thumbnail = clip.thumbnailUrl.value_or(QString());
    const QImage picture = m_thumbnails->value(thumbnail);
    if (!thumbnail.isEmpty()) {
        if (!picture.isNull()) {
            const QImage fitted = picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawImage(c - QPointF(fitted.width() / 2.0, fitted.height() / 2.0), fitted);
        }
        return;
    }
    p.setPen(QPen(look.faint, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(c.x() - 12, c.y() - 12, 24, 24), 90 * 16, 270 * 16);
}

ReelsFeedScreen::ReelsFeedScreen(bool isActive, QWidget* parent)
    : QWidget(parent)
    , m_controller(new ReelsFeedController(isActive, this))
    , m_motion(new AnimationController(kPageMoveMs, this))
    , m_longPress(new ClockTimer(this))
{
    const ReelsLook& look = reelsLook();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_empty = new QWidget(this);
    auto* column = new QVBoxLayout(m_empty);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new ClipGlyphView(ClipGlyph::play, 72, look.faint), 0, Qt::AlignHCenter);
    auto* title = new StyledText(QStringLiteral("No clips yet"), look.title);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text = new StyledText(QStringLiteral("Have a great conversation and share the highlight!"), look.body);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"));
    refresh->setFlat(true);
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setFont(look.rowTitle.font());
    refresh->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 16px; }").arg(look.accent.name()));
    connect(refresh, &QPushButton::clicked, m_controller, [this] { m_controller->loadFeed(true); });
    column->addWidget(refresh, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_spinner = new CircularProgressIndicator(look.accent, 3.0, 32, this);
    m_moreSpinner = new CircularProgressIndicator(look.ink, 2.0, 20, this);

    m_longPress->setSingleShot(true);
    connect(m_longPress, &ClockTimer::timeout, this, [this] {
        m_longPressed = true;
        showClipMenu(m_controller->currentIndex());
    });
    connect(m_motion, &AnimationController::valueChanged, this, &ReelsFeedScreen::layoutPages);
    connect(m_motion, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status != AnimationController::Status::completed)
            return;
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
    render();
    m_controller->loadFeed();
    if (isActive)
        setFocus();
}

ReelsFeedScreen::~ReelsFeedScreen()
{
    m_controller->dispose();
}

bool ReelsFeedScreen::isActive() const
{
    return m_controller->isActive();
}

void ReelsFeedScreen::setActive(bool active)
{
    if (active == m_controller->isActive())
        return;
    m_controller->setActive(active);
    if (active) {
        QPointer<ReelsFeedScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && !self->hasFocus())
                self->setFocus();
        });
    }
}

void ReelsFeedScreen::setSaveLocationChooser(std::function<QString(const QString&)> chooser)
{
    m_chooseSaveLocation = std::move(chooser);
}

QString ReelsFeedScreen::shownState() const
{
    if (!m_controller->clips().isEmpty())
        return QStringLiteral("clips");
    return m_controller->isLoading() ? QStringLiteral("loading") : QStringLiteral("empty");
}

bool ReelsFeedScreen::isMoving() const
{
    return m_moveDirection != 0;
}

void ReelsFeedScreen::render()
{
    const bool empty = m_controller->clips().isEmpty();
    m_empty->setVisible(empty && !m_controller->isLoading());
    m_spinner->setVisible(empty && m_controller->isLoading());
    m_moreSpinner->setVisible(!empty && m_controller->isLoading());
    if (empty) {
        if (m_page)
            m_page->deleteLater();
        m_page = nullptr;
    } else if (!m_page || m_page->index != m_controller->currentIndex()) {
        showPage(m_controller->currentIndex());
    }
    for (int i = 0; i < m_controller->clips().size(); ++i) {
        if (std::abs(i - m_controller->currentIndex()) <= 1)
            loadThumbnail(i);
    }
    if (m_page)
        m_page->refresh();
    if (m_leaving)
        m_leaving->refresh();
    m_moreSpinner->raise();
    update();
}

void ReelsFeedScreen::loadThumbnail(int index)
{
    const QString url = m_controller->clips().at(index).thumbnailUrl.value_or(QString());
    if (url.isEmpty() || m_thumbnails.contains(url))
        return;
    m_thumbnails.insert(url, QImage());
    NetworkImageLoader::instance().load(url, this, [this, url](const QImage& image) {
        m_thumbnails.insert(url, image);
        if (m_page)
            m_page->update();
    });
}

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

bool ReelsFeedScreen::moveBy(int step)
{
    const int target = m_controller->currentIndex() + step;
    if (m_controller->clips().isEmpty() || target < 0 || target >= m_controller->clips().size() || isMoving())
        return false;
    m_leaving = m_page;
    m_page = new ReelsClipPage(m_controller, target, &m_thumbnails, this);
    m_page->show();
    m_moveDirection = step;
    m_controller->onPageChanged(target);
    m_motion->forward(0.0);
    layoutPages();
    return true;
}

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
    p.fillRect(rect(), reelsLook().page);
}

void ReelsFeedScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Down && event->key() != Qt::Key_Up) {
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
    if (event->button() == Qt::RightButton) {
        if (!m_controller->clips().isEmpty())
            showClipMenu(m_controller->currentIndex());
        return;
    }
    m_pressAt = event->position();
    m_pressed = true;
    m_dragMoved = false;
    m_longPressed = false;
    if (!m_controller->clips().isEmpty())
        m_longPress->start(kLongPressMs);
}

void ReelsFeedScreen::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || m_dragMoved)
        return;
    const double dy = event->position().y() - m_pressAt.y();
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
    const bool tap = m_pressed && !m_dragMoved && !m_longPressed;
    m_pressed = false;
    if (!tap || !m_page || event->button() != Qt::LeftButton)
        return;
    const QPointF at = m_page->mapFrom(this, event->position());
    if (m_page->likeRect().contains(at)) {
        m_controller->toggleLike(m_page->index);
        return;
    }
    if (m_page->shareRect().contains(at)) {
        shareClip(m_page->index);
        return;
    }
    m_controller->togglePlayPause();
}

void ReelsFeedScreen::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_page)
        m_controller->likeIfNotLiked(m_page->index);
}

void ReelsFeedScreen::showClipMenu(int index)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator || index < 0 || index >= m_controller->clips().size())
        return;
    const ClipItem& clip = m_controller->clips().at(index);
    const QString clipId = clip.clipId;
    QPointer<ReelsFeedScreen> self(this);
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto* menu
        = new ReelsClipMenu(clip.creatorName.value_or(QStringLiteral("this user")), [self, sheet, clipId](bool hide) {
              if (*sheet) {
                  if (Navigator* owner = Navigator::of(*sheet))
                      owner->removeRoute(*sheet);
              }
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

QCoro::Task<> ReelsFeedScreen::shareClip(int index)
{
    QPointer<ReelsFeedScreen> self(this);
    if (index < 0 || index >= m_controller->clips().size())
        co_return;
    const QString clipId = m_controller->clips().at(index).clipId;
    const std::optional<QByteArray> file = co_await m_controller->downloadClip(index);
    if (!self)
        co_return;
    if (!file) {
        showHistorySnackBar(this, QStringLiteral("Could not save the clip"), argb(AppColors::red));
        co_return;
    }
    const QString path = m_chooseSaveLocation(QStringLiteral("talvio_clip_") + clipId + QStringLiteral(".mp4"));
    if (!self || path.isEmpty())
        co_return;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(*file) != file->size() || !out.commit()) {
        showHistorySnackBar(this, QStringLiteral("Could not save the clip"), argb(AppColors::red));
        co_return;
    }
}
