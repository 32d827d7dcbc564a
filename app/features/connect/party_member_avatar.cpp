/*
 * Draws the lobby's member cells and free places by hand and arranges them in wrapping rows. The
 * grid asks each child for its sizeHint() and gives it exactly that box, and the cells then paint
 * at fixed offsets inside it. Size hints and paint code therefore have to agree on the same
 * offsets. Input stays in the cells: a member's cell times a press from button down to button up,
 * while a free place reacts to a plain left click.
 */
#include "app/features/connect/party_member_avatar.h"

#include "app/features/connect/party_glyphs.h"
#include "app/widgets/view_pictures.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A press held this long is a long press.
constexpr qint64 kLongPressMs = 500;
// Comes on top of the 4 px under the circle, so the label starts 10 px below it.
constexpr int kLabelGap = 6;

int memberLineHeight(const TextStyle& style)
{
    return QFontMetrics(style.font()).height();
}

// The white outline straddles the edge of rect and so reaches 1 px beyond it. The glyph gets rect
// less 4 px on each side: a 20 px badge leaves it 12 px.
void paintMemberBadge(
    QPainter& painter, const QRectF& rect, const QColor& fill, const std::function<void(const QRectF&)>& glyph)
{
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(fill);
    painter.drawEllipse(rect);
    glyph(rect.adjusted(4, 4, -4, -4));
}

} // namespace

PartyMemberAvatar::PartyMemberAvatar(Look look, PartyLobbyStyle style, QWidget* parent)
    : QWidget(parent)
    , m_look(std::move(look))
    , m_style(std::move(style))
    , m_pictures(new ViewPictures(this, this))
{
    // The label is only painted, so assistive tools learn it from here.
    setAccessibleName(m_look.label);
}

// The 8 is 4 px above the circle and 4 px below it, matching the offsets in paintEvent(). A 64 px
// circle with a 16 px label line gives 64 + 8 + 6 + 16 = 94; a leader's cell adds one caption
// line.
QSize PartyMemberAvatar::sizeHint() const
{
    const int lines = m_look.leader ? 2 : 1;
    return { m_style.avatarCellWidth,
        m_style.avatarSize + 8 + kLabelGap + memberLineHeight(m_style.memberLabel)
            + (lines - 1) * memberLineHeight(m_style.leaderCaption) };
}

void PartyMemberAvatar::longPress()
{
    if (m_onLongPress)
        m_onLongPress();
}

void PartyMemberAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double size = m_style.avatarSize;
    const QRectF circle((width() - size) / 2.0, 4.0, size, size);

    if (m_look.live) {
        // Goes from the largest disc to the smallest: 6 px out at a third of the glow's alpha, 4
        // px at half, 2 px at full. The overlap makes the glow strongest next to the circle.
        for (int i = 3; i >= 1; --i) {
            QColor glow = m_style.liveGlow;
            glow.setAlphaF(glow.alphaF() / float(i));
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawEllipse(circle.adjusted(-2.0 * i, -2.0 * i, 2.0 * i, 2.0 * i));
        }
    }
    // Comes after the glow, which would otherwise tint the photo, and before the ring and badges,
    // which lie on top of it.
    m_pictures->paintAvatar(painter, circle,
        { .pictureUrl = m_look.pictureUrl, .initials = AvatarFace::initialOf(m_look.label) },
        { .fill = m_style.avatarFill, .initials = m_style.avatarInitial, .mark = m_style.avatarInitial.color });

    if (m_look.live || m_look.own) {
        // Live outranks own in both width and colour. The ellipse is inset by half the stroke,
        // 1.75 px for a live ring, so the stroke stays inside the circle.
        const double ring = m_look.live ? 3.5 : 2.5;
        painter.setPen(QPen(m_look.live ? m_style.liveRing : m_style.ownRing, ring));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    }

    const double badge = m_style.badgeSize;
    const QRectF lowerRight(circle.right() - badge + 2, circle.bottom() - badge + 2, badge, badge);
    // Muted is tested first, so a member flagged both muted and live gets the muted badge but
    // keeps the live glow and ring.
    if (m_look.muted) {
        paintMemberBadge(painter, lowerRight, m_style.mutedBadge,
            [&](const QRectF& r) { paintPartyGlyph(painter, r, PartyGlyph::micOff, Qt::white); });
    } else if (m_look.live) {
        paintMemberBadge(painter, lowerRight, m_style.liveBadge,
            [&](const QRectF& r) { MaterialIcons::paint(painter, r, MaterialIcon::mic, Qt::white); });
    }
    if (m_look.leader) {
        const QRectF upperRight(circle.right() - badge + 2, circle.top() - 2, badge, badge);
        paintMemberBadge(painter, upperRight, m_style.leaderBadge,
            [&](const QRectF& r) { MaterialIcons::paint(painter, r, MaterialIcon::star_rounded, Qt::white); });
    }

    // Same sum as in sizeHint(): the circle ends at 4 + avatarSize, then come 4 px and the gap.
    double y = circle.bottom() + 4 + kLabelGap;
    const int labelHeight = memberLineHeight(m_style.memberLabel);
    painter.setFont(m_style.memberLabel.font());
    painter.setPen(m_style.memberLabel.color);
    const QFontMetrics metrics(m_style.memberLabel.font());
    painter.drawText(QRectF(0, y, width(), labelHeight), Qt::AlignHCenter | Qt::AlignTop,
        metrics.elidedText(m_look.label, Qt::ElideRight, width()));
    if (m_look.leader) {
        y += labelHeight;
        painter.setFont(m_style.leaderCaption.font());
        painter.setPen(m_style.leaderCaption.color);
        painter.drawText(QRectF(0, y, width(), memberLineHeight(m_style.leaderCaption)),
            Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Leader"));
    }
}

void PartyMemberAvatar::mousePressEvent(QMouseEvent* event)
{
    // Buttons other than the left store -1, which mouseReleaseEvent() reads as no press under way.
    m_pressedAtMs = event->button() == Qt::LeftButton ? Clock::instance().nowMs() : -1;
}

void PartyMemberAvatar::mouseReleaseEvent(QMouseEvent* event)
{
    // The length is judged on release, with no timer: a press at 1000 ms fires when let go at 1500
    // ms but not at 1499 ms, and nothing happens while the button is still down.
    const bool held = m_pressedAtMs >= 0 && Clock::instance().nowMs() - m_pressedAtMs >= kLongPressMs;
    // Cleared before the callback runs, so a later release cannot measure from this press.
    m_pressedAtMs = -1;
    // The desktop's context click stands in for a long press too.
    if (held || event->button() == Qt::RightButton)
        longPress();
}

PartyEmptyAvatar::PartyEmptyAvatar(PartyLobbyStyle style, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_style(std::move(style))
    , m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Invite"));
}

// Measured with memberLabel, which makes a free place as tall as the cell of a member who is not
// the leader.
QSize PartyEmptyAvatar::sizeHint() const
{
    return { m_style.avatarCellWidth, m_style.avatarSize + 8 + kLabelGap + memberLineHeight(m_style.memberLabel) };
}

void PartyEmptyAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double size = m_style.avatarSize;
    // The same circle position as in PartyMemberAvatar, so free places line up with members in a
    // row.
    const QRectF circle((width() - size) / 2.0, 4.0, size, size);
    painter.setPen(QPen(m_style.emptySlotBorder, 1.5, Qt::DashLine));
    painter.setBrush(m_style.emptySlotFill);
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    paintPartyGlyph(painter, QRectF(circle.center() - QPointF(14, 14), QSizeF(28, 28)), PartyGlyph::add,
        m_style.emptySlotLabel.color);
    painter.setFont(m_style.emptySlotLabel.font());
    painter.setPen(m_style.emptySlotLabel.color);
    painter.drawText(QRectF(0, circle.bottom() + 4 + kLabelGap, width(), memberLineHeight(m_style.emptySlotLabel)),
        Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Invite"));
}

void PartyEmptyAvatar::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the widget cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

PartyMemberGrid::PartyMemberGrid(int spacing, QWidget* parent)
    : QWidget(parent)
    , m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells a surrounding layout that the height follows from the width, as more rows are needed
    // when it is narrow.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int PartyMemberGrid::heightForWidth(int width) const
{
    return place(width, false);
}

QSize PartyMemberGrid::sizeHint() const
{
    // The floor of 300 keeps a grid that is still very narrow from asking for the height of a
    // one-per-row stack.
    const int width = std::max(this->width(), 300);
    return { width, heightForWidth(width) };
}

void PartyMemberGrid::resizeEvent(QResizeEvent*)
{
    place(width(), true);
}

bool PartyMemberGrid::event(QEvent* event)
{
    // The grid has no QLayout, so it must react itself. Qt posts LayoutRequest to such a visible
    // parent when a child is shown, hidden or changes its size hint.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved
        || event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place(width(), true);
    }
    return QWidget::event(event);
}

// Fills rows greedily; with apply false it only measures, so heightForWidth() and the real
// placement share one calculation. At width 300 with 90 px items and a gap of 12, a row grows 90,
// 192, 294; a fourth item would need 396 and wraps.
int PartyMemberGrid::place(int width, bool apply) const
{
    QList<QWidget*> items;
    for (QObject* child : children()) {
        // Hidden children take no room. isHidden() is the child's own state, so children kept off
        // screen only by an ancestor still count.
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isHidden())
            items << widget;
    }
    int y = 0;
    int index = 0;
    while (index < items.size()) {
        // One row: as many as fit.
        int rowWidth = 0;
        int rowHeight = 0;
        int end = index;
        while (end < items.size()) {
            const QSize hint = items[end]->sizeHint();
            const int next = rowWidth + (end > index ? m_spacing : 0) + hint.width();
            // The first item of a row is accepted whatever its width. Otherwise an item wider than
            // the grid would leave end at index and the outer loop would never finish.
            if (end > index && next > width)
                break;
            rowWidth = next;
            rowHeight = std::max(rowHeight, hint.height());
            ++end;
        }
        if (apply) {
            // Centres the row, 3 px in for 294 of 300; a row wider than the grid starts at the
            // left edge.
            int x = std::max(0, (width - rowWidth) / 2);
            for (int i = index; i < end; ++i) {
                const QSize hint = items[i]->sizeHint();
                items[i]->setGeometry(x, y, hint.width(), hint.height());
                x += hint.width() + m_spacing;
            }
        }
        y += rowHeight + m_spacing;
        index = end;
    }
    // Removes the gap added after the last row: two 94 px rows with a gap of 12 give 200. With no
    // items the sum is negative and becomes 0.
    return std::max(0, y - m_spacing);
}
