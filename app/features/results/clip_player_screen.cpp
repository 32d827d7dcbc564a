/*
 * Puts one clip on a full page: the page holds the controller, a spinner and a see-through
 * overlay, and borrows the player's video view once the clip is ready. Each change the controller
 * signals runs render(), which shows or hides these parts, lays them out again and repaints. Taps
 * land on the overlay, which turns them into controller calls or into a close signal for the page.
 * The overlay has to stay above the video, and the video view has to be detached before the page
 * destroys its children.
 */
#include "app/features/results/clip_player_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/features/results/clip_player_controller.h"
#include "app/features/results/results_style.h"
#include "app/platform/network_video_player_plugin.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kTopBarHeight = 96;
constexpr int kBottomPanelHeight = 150;
constexpr double kRoundButton = 72;

// Leaves its font and pen set on the painter, so shapes drawn after a text have to set their own
// pen, as the chip in the caption panel does.
void drawClipText(QPainter& painter, const QRectF& rect, const QString& text, const TextStyle& style, int flags)
{
    painter.setFont(style.font());
    painter.setPen(style.color);
    painter.drawText(rect, flags, text);
}

} // namespace

ClipPlayerScreen::ClipPlayerScreen(ClipItem clipItem, QWidget* parent)
    : QWidget(parent)
    , clip(std::move(clipItem))
    , m_controller(new ClipPlayerController(clip, this))
    , m_overlay(nullptr)
    , m_spinner(new CircularProgressIndicator(ResultsStyle::standard().brand, 3.0, 36.0, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Created after the spinner, so it is stacked above it and receives the taps over the whole
    // page.
    m_overlay = new ClipPlayerOverlay(m_controller, this);
    connect(m_overlay, &ClipPlayerOverlay::closeTapped, this, &ClipPlayerScreen::close);
    // Connected before start(), so a change signalled while starting already reaches render(). The
    // explicit render() below lays out the first state even when start() has signalled nothing.
    connect(m_controller, &ClipPlayerController::changed, this, &ClipPlayerScreen::render);
    if (clip.thumbnailUrl && !clip.thumbnailUrl->isEmpty()) {
        NetworkImageLoader::instance().load(*clip.thumbnailUrl, this, [this](const QImage& image) {
            // The image may arrive after the video is ready or has failed; paintEvent() then
            // leaves it undrawn.
            m_thumbnail = image;
            update();
        });
    }
    m_controller->start();
    render();
}

ClipPlayerScreen::~ClipPlayerScreen()
{
    // The video view belongs to the player, which the controller lets go.
    if (m_video)
        m_video->setParent(nullptr);
    // Deleting the controller here, rather than leaving it to the parent's cleanup, lets the
    // player go after its view has been detached. Qt drops it from the child list, so it is not
    // deleted twice.
    delete m_controller;
}

void ClipPlayerScreen::close()
{
    // Pops only while this page is the current screen, so a late or repeated close cannot remove
    // another screen.
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
        navigator->pop();
}

void ClipPlayerScreen::render()
{
    NetworkVideoPlayer* player = m_controller->player();
    // Runs once, as m_video stays set afterwards. A newly parented child is stacked on top, hence
    // the raise: without it the video would cover the controls and take their taps.
    if (m_controller->isInitialized() && player && !m_video) {
        m_video = player->view();
        m_video->setParent(this);
        m_video->show();
        m_overlay->raise();
    }
    if (m_video)
        m_video->setVisible(!m_controller->hasError());
    m_spinner->setVisible(!m_controller->hasError() && !m_controller->isInitialized());
    // The handler ignores its event, so null is fine. The call is needed because a video attached
    // just now has no geometry yet, although the page size has not changed.
    resizeEvent(nullptr);
    m_overlay->update();
    update();
}

void ClipPlayerScreen::resizeEvent(QResizeEvent*)
{
    m_overlay->setGeometry(rect());
    const QSize spin = m_spinner->sizeHint();
    m_spinner->setGeometry(QRect(QPoint((width() - spin.width()) / 2, (height() - spin.height()) / 2), spin));
    if (m_video) {
        const double ratio = m_controller->player() ? m_controller->player()->aspectRatio() : 1.0;
        // Fits the whole video in the page: full width first, then full height if that came out
        // too tall. At ratio 0.5 on a 400 by 600 page, 400 by 800 is too tall, so it becomes 300
        // by 600 with 50 free on either side.
        QSizeF size(width(), width() / ratio);
        if (size.height() > height())
            size = QSizeF(height() * ratio, height());
        m_video->setGeometry(
            QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size).toAlignedRect());
    }
}

void ClipPlayerScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The page is marked as opaque, so Qt clears nothing beforehand and each paint has to cover
    // the whole area itself.
    painter.fillRect(rect(), argb(AppColors::black));
    if (!m_controller->hasError() && !m_controller->isInitialized() && !m_thumbnail.isNull()) {
        // Cropped to fill the page.
        const QSizeF scaled = QSizeF(m_thumbnail.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(
            QRectF(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), m_thumbnail);
    }
}

ClipPlayerOverlay::ClipPlayerOverlay(ClipPlayerController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QRectF ClipPlayerOverlay::closeButtonRect() const
{
    // A 44 pixel tap target; the icon is painted 8 pixels inside it, at 28 pixels.
    return QRectF(16, 24, 44, 44);
}

QRectF ClipPlayerOverlay::playPauseRect() const
{
    return QRectF((width() - kRoundButton) / 2, (height() - kRoundButton) / 2, kRoundButton, kRoundButton);
}

QRectF ClipPlayerOverlay::goBackRect() const
{
    // Starts 44 below the middle, which leaves 8 pixels under the play button, whose lower edge is
    // 36 below it.
    return QRectF((width() - 140) / 2.0, height() / 2.0 + 44, 140, 40);
}

// Tests the same rectangles that paintEvent() draws in, in order of priority. "Go back" works even
// with the controls hidden, while the close and play areas count only when shown; otherwise a tap
// there toggles the controls like a tap elsewhere.
void ClipPlayerOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (m_controller->hasError() && goBackRect().contains(at)) {
        emit closeTapped();
        return;
    }
    if (m_controller->showControls() && closeButtonRect().contains(at)) {
        emit closeTapped();
        return;
    }
    if (m_controller->showControls() && m_controller->isInitialized() && playPauseRect().contains(at)) {
        m_controller->togglePlayPause();
        return;
    }
    m_controller->toggleControls();
}

void ClipPlayerOverlay::paintEvent(QPaintEvent*)
{
    const ResultsStyle s = ResultsStyle::standard();
    const ClipItem& clip = m_controller->clip();
    const QColor white = argb(AppColors::white);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Does not return early: with the controls shown, the top bar and caption panel are painted
    // along with the error.
    if (m_controller->hasError()) {
        const QRectF icon((width() - 56) / 2.0, height() / 2.0 - 80, 56, 56);
        MaterialIcons::paint(painter, icon, MaterialIcon::error_outline, s.red);
        drawClipText(painter, QRectF(0, height() / 2.0 - 12, width(), 40), QStringLiteral("Unable to play clip"),
            s.cardTitle.withColor(white), Qt::AlignCenter);
        drawClipText(painter, goBackRect(), QStringLiteral("Go back"), s.pill.withColor(s.brandLight), Qt::AlignCenter);
    }
    if (!m_controller->showControls())
        return;

    QLinearGradient top(0, 0, 0, kTopBarHeight);
    top.setColorAt(0, argb(AppColors::black, 160 / 255.0));
    top.setColorAt(1, argb(AppColors::black, 0.0));
    painter.fillRect(QRectF(0, 0, width(), kTopBarHeight), top);
    MaterialIcons::paint(painter, closeButtonRect().adjusted(8, 8, -8, -8), MaterialIcon::close, white);

    if (m_controller->isInitialized()) {
        const QRectF round = playPauseRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(argb(AppColors::black, 115 / 255.0));
        painter.drawEllipse(round);
        painter.setBrush(white);
        const QPointF c = round.center();
        // The symbol shows what a tap will do: two bars while playing, a triangle while paused.
        if (m_controller->isPlaying()) {
            painter.drawRoundedRect(QRectF(c.x() - 11, c.y() - 14, 7, 28), 2, 2);
            painter.drawRoundedRect(QRectF(c.x() + 4, c.y() - 14, 7, 28), 2, 2);
        } else {
            QPainterPath triangle;
            triangle.moveTo(c.x() - 9, c.y() - 15);
            triangle.lineTo(c.x() + 15, c.y());
            triangle.lineTo(c.x() - 9, c.y() + 15);
            triangle.closeSubpath();
            painter.drawPath(triangle);
        }
    }

    const double panelTop = height() - kBottomPanelHeight;
    QLinearGradient bottom(0, panelTop, 0, height());
    bottom.setColorAt(0, argb(AppColors::black, 0.0));
    bottom.setColorAt(1, argb(AppColors::black, 190 / 255.0));
    painter.fillRect(QRectF(0, panelTop, width(), kBottomPanelHeight), bottom);
    // The caption panel is laid out upwards from the bottom edge. On an 800 high page the chip
    // spans 756 to 782 and the caption box 702 to 750, with its text resting on the lower edge so
    // that a short caption stays close to the chip.
    double y = height() - 40;
    const QString category = QStringLiteral("#") + clip.category;
    const TextStyle chipStyle = s.chip.withColor(white);
    // The measured text plus 10 pixels on either side; the radius of 13 is half the height, which
    // rounds the ends fully.
    const double chipWidth = QFontMetricsF(chipStyle.font()).horizontalAdvance(category) + 20;
    const QRectF chip(20, y - 4, chipWidth, 26);
    painter.setPen(Qt::NoPen);
    painter.setBrush(argb(AppColors::white, 40 / 255.0));
    painter.drawRoundedRect(chip, 13, 13);
    drawClipText(painter, chip, category, chipStyle, Qt::AlignCenter);
    drawClipText(painter, QRectF(chip.right() + 12, y - 4, 120, 26), QStringLiteral("%1s").arg(clip.wholeSeconds()),
        s.secondary.withColor(argb(AppColors::white, 200 / 255.0)), Qt::AlignLeft | Qt::AlignVCenter);
    if (!clip.captionText.isEmpty()) {
        drawClipText(painter, QRectF(20, y - 58, width() - 40, 48), clip.captionText, s.bodyMedium.withColor(white),
            Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap);
    }
}
