/*
 * Lays out, paints and handles the mouse for a card pager that is steered by a feature object. The
 * feature holds the questions, the current index and the drag offset, while this widget holds only
 * a fractional position. Presses are mapped to a part of the widget, and a release turns into a
 * call on the feature or a glide. Each glide tick goes through setPosition(), which reports a
 * newly reached page back to the feature. Painting and hit testing share the same rect methods, so
 * a change to one of those moves both the picture and its click area.
 */
#include "app/features/call/in_call/icebreaker_overlay.h"

#include "app/features/call/in_call/icebreaker_card.h"
#include "app/features/call/in_call/icebreaker_feature.h"
#include "app/features/call/in_call/in_call_icons.h"
#include "app/features/call/in_call/in_call_style.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Heights of the bands stacked from top to bottom; the rect methods below add them up, so each
// band starts where the one before it ends.
constexpr qreal kHeader = 48;
constexpr qreal kNavRow = 40;
constexpr qreal kShufflePill = 36;
constexpr qreal kGap = 10;
// Net horizontal travel, in pixels, that a press on the pager needs before its release turns a
// page.
constexpr qreal kSwipeToTurn = 50;

} // namespace

IcebreakerOverlay::IcebreakerOverlay(IcebreakerFeature& feature, QWidget* parent)
    : QWidget(parent)
    , m_feature(feature)
    , m_glide(new AnimationController(kStepMs, this))
{
    // Lets whatever lies under the deck show through where nothing is painted.
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(false);
    // Position and last reported page both start at the feature's index, so the first tick of a
    // glide does not report the page that is already in front.
    m_position = feature.currentIndex();
    m_reported = feature.currentIndex();
    // The controller's value runs from 0 to 1 and is eased, then mapped onto the span from m_from
    // to m_to.
    connect(m_glide, &AnimationController::valueChanged, this,
        [this](double t) { setPosition(m_from + (m_to - m_from) * Curves::easeInOut.transform(t)); });
    // m_feature is a reference and cannot be cleared, so the widget schedules its own deletion
    // when the feature goes.
    connect(&feature, &QObject::destroyed, this, &QObject::deleteLater);
}

QSize IcebreakerOverlay::sizeHint() const
{
    // With the current constants the height is 48 + 200 + 10 + 40 + 10 + 36 + 16 = 360.
    return QSize(360, static_cast<int>(kHeader + kPagerHeight + kGap + kNavRow + kGap + kShufflePill + 16));
}

QRectF IcebreakerOverlay::headerRect() const
{
    return QRectF(0, 0, width(), kHeader);
}
QRectF IcebreakerOverlay::closeRect() const
{
    return QRectF(width() - 12 - 32, 8, 32, 32);
}
QRectF IcebreakerOverlay::pagerRect() const
{
    return QRectF(0, kHeader, width(), kPagerHeight);
}
QRectF IcebreakerOverlay::previousRect() const
{
    // Placed from the dots, so the chevrons move inwards or outwards with the number of dots; the
    // same holds for nextRect().
    return QRectF(dotsRect().left() - 12 - 28, pagerRect().bottom() + kGap + (kNavRow - 28) / 2, 28, 28);
}
QRectF IcebreakerOverlay::nextRect() const
{
    return QRectF(dotsRect().right() + 12, pagerRect().bottom() + kGap + (kNavRow - 28) / 2, 28, 28);
}
QRectF IcebreakerOverlay::dotsRect() const
{
    const QList<int> dots
        = IcebreakerFeature::dotWindow(static_cast<int>(m_feature.questions().size()), m_feature.currentIndex());
    // The front dot is 24 wide and every other one takes 8 plus a gap of 6, so five dots need 4 *
    // 14 + 24 = 80. This must agree with the steps in paintEvent().
    const qreal width = dots.isEmpty() ? 0 : (dots.size() - 1) * 14 + 24;
    return QRectF((this->width() - width) / 2, pagerRect().bottom() + kGap + (kNavRow - 8) / 2, width, 8);
}
QRectF IcebreakerOverlay::shuffleRect() const
{
    // Measured with the font paintEvent() uses for the label; the sum is padding, icon, gap, text
    // and padding.
    const QFontMetricsF metrics(InCallStyle::standard().header.font());
    const qreal width = 16 + 18 + 6 + metrics.horizontalAdvance(QStringLiteral("Shuffle")) + 16;
    return QRectF((this->width() - width) / 2, pagerRect().bottom() + kGap + kNavRow + kGap, width, kShufflePill);
}

void IcebreakerOverlay::setPosition(double position)
{
    m_position = position;
    // Every page the pager passes is reported, as a pager's page change would be.
    const int page = static_cast<int>(std::lround(position));
    // Rounding makes the page change halfway: a glide from 1 to 3 reports 2 at position 1.5 and 3
    // at 2.5. Remembering the last report keeps the ticks in between from repeating the click and
    // the call.
    if (page != m_reported) {
        m_reported = page;
        HapticFeedback::selectionClick();
        m_feature.onPageChanged(page);
    }
    update();
}

void IcebreakerOverlay::jumpTo(int page)
{
    // A running glide would overwrite the position on its next tick, so it is stopped first.
    // Setting m_reported as well keeps the jump silent towards the feature.
    m_glide->stop();
    m_position = page;
    m_reported = page;
    update();
}

void IcebreakerOverlay::animateTo(int page, qint64 durationMs)
{
    // Starts from the position shown now, which may be fractional, so a glide begun during another
    // one continues without a visible jump.
    m_from = m_position;
    m_to = page;
    m_glide->setDuration(durationMs);
    m_glide->forward(0.0);
}

void IcebreakerOverlay::shuffle()
{
    HapticFeedback::mediumImpact();
    if (const std::optional<int> index = m_feature.shuffle())
        animateTo(*index, kShuffleMs);
}

IcebreakerOverlay::Part IcebreakerOverlay::partAt(const QPointF& at) const
{
    // The close button lies inside the header, so it has to be tested first or a press on it would
    // start a drag.
    if (closeRect().contains(at))
        return Part::close;
    if (headerRect().contains(at))
        return Part::header;
    if (pagerRect().contains(at))
        return Part::pager;
    // Six pixels on each side widen the 28-pixel chevron to a 40-pixel target.
    if (previousRect().adjusted(-6, -6, 6, 6).contains(at))
        return Part::previous;
    if (nextRect().adjusted(-6, -6, 6, 6).contains(at))
        return Part::next;
    if (shuffleRect().contains(at))
        return Part::shuffle;
    return Part::none;
}

void IcebreakerOverlay::mousePressEvent(QMouseEvent* event)
{
    m_pressed = partAt(event->position());
    // Global coordinates are needed because dragging the header moves this widget, which would
    // shift local coordinates under the pointer.
    m_lastDrag = event->globalPosition();
    m_swipe = 0;
    event->accept();
}

void IcebreakerOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_lastDrag)
        return;
    const QPointF movement = event->globalPosition() - *m_lastDrag;
    m_lastDrag = event->globalPosition();
    if (m_pressed == Part::header)
        m_feature.onDragUpdate(movement);
    else if (m_pressed == Part::pager)
        m_swipe += movement.x();
}

void IcebreakerOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    const Part released = partAt(event->position());
    const Part pressed = m_pressed;
    // The press state is cleared before anything is called, so the early returns below leave no
    // drag behind.
    m_pressed = Part::none;
    m_lastDrag.reset();
    const int current = m_feature.currentIndex();
    // Is -1 for an empty deck, which makes every "current < last" test fail.
    const int last = static_cast<int>(m_feature.questions().size()) - 1;
    // Header and pager gestures count wherever the pointer is released; the buttons further down
    // need the release on the part that was pressed.
    switch (pressed) {
    case Part::header:
        m_feature.onDragEnd();
        HapticFeedback::lightImpact();
        return;
    case Part::pager:
        if (m_swipe <= -kSwipeToTurn && current < last)
            animateTo(current + 1, kStepMs);
        else if (m_swipe >= kSwipeToTurn && current > 0)
            animateTo(current - 1, kStepMs);
        return;
    default:
        break;
    }
    if (released != pressed)
        return;
    if (pressed == Part::close) {
        HapticFeedback::lightImpact();
        m_feature.close();
    } else if (pressed == Part::previous && current > 0) {
        HapticFeedback::lightImpact();
        animateTo(current - 1, kStepMs);
    } else if (pressed == Part::next && current < last) {
        HapticFeedback::lightImpact();
        animateTo(current + 1, kStepMs);
    } else if (pressed == Part::shuffle) {
        shuffle();
    }
}

void IcebreakerOverlay::paintEvent(QPaintEvent*)
{
    const InCallStyle& style = InCallStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Header: grip, title, close.
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.translucent);
    const QRectF grip(12, 8, 32, 32);
    painter.drawEllipse(grip);
    InCallIcons::paint(painter, grip.adjusted(7, 7, -7, -7), InCallIcon::dragGrip, style.white);
    painter.setFont(style.deckTitle.font());
    painter.setPen(style.deckTitle.color);
    painter.drawText(QRectF(grip.right() + 10, 0, width() - 120, kHeader), Qt::AlignVCenter | Qt::AlignLeft,
        QStringLiteral("Icebreaker"));
    painter.setPen(Qt::NoPen);
    // Still filled with the translucent brush set for the grip, since painting the grip icon
    // restores the painter's state.
    painter.drawEllipse(closeRect());
    InCallIcons::paint(painter, closeRect().adjusted(7, 7, -7, -7), InCallIcon::close, style.white);

    // The pager: the cards beside the one in front slide in as the position moves.
    const QList<IcebreakerQuestion>& questions = m_feature.questions();
    const QRectF pager = pagerRect();
    if (!questions.isEmpty()) {
        painter.save();
        painter.setClipRect(pager);
        // At most two cards are visible. At position 1.25 and width 300, card 1 is drawn at -75
        // and card 2 at 225; at a whole position the second card is a full width away and is
        // skipped.
        const int first = static_cast<int>(std::floor(m_position));
        for (int page = first; page <= first + 1; ++page) {
            const qreal offset = (page - m_position) * pager.width();
            if (std::abs(offset) >= pager.width())
                continue;
            // Adding the size before the second modulo keeps the index in range for negative
            // pages: -1 of 5 becomes 4.
            const IcebreakerQuestion& question
                = questions.at(((page % questions.size()) + questions.size()) % questions.size());
            IcebreakerCard::paint(painter, pager.translated(offset, 0), question.category, question.question);
        }
        painter.restore();
    }

    // Navigation: chevrons and dots.
    const int current = m_feature.currentIndex();
    const int last = static_cast<int>(questions.size()) - 1;
    QColor dim = style.white;
    dim.setAlphaF(0.3);
    InCallIcons::paint(painter, previousRect(), InCallIcon::chevronLeft, current < 1 ? dim : style.white);
    InCallIcons::paint(painter, nextRect(), InCallIcon::chevronRight, current >= last ? dim : style.white);
    const QList<int> dots = IcebreakerFeature::dotWindow(static_cast<int>(questions.size()), current);
    qreal x = dotsRect().left();
    painter.setPen(Qt::NoPen);
    for (const int dot : dots) {
        const bool front = dot == current;
        painter.setBrush(front ? style.white : style.dotInactive);
        const qreal w = front ? 24 : 8;
        painter.drawRoundedRect(QRectF(x, dotsRect().top(), w, 8), 4, 4);
        // With the second of five dots in front, the dots start at 0, 14, 44, 58 and 72 and end at
        // 80, the width dotsRect() computed.
        x += w + 6;
    }

    // Shuffle.
    const QRectF pill = shuffleRect();
    painter.setBrush(style.translucent);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    InCallIcons::paint(
        painter, QRectF(pill.left() + 16, pill.center().y() - 9, 18, 18), InCallIcon::shuffle, style.white);
    painter.setFont(style.header.font());
    painter.setPen(style.white);
    painter.drawText(pill.adjusted(16 + 18 + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Shuffle"));
}
