/*
 * Paints the inbox rows and turns mouse and keys into requests to open a row or show its menu. The
 * delegate reads each row straight from the model and lays it out from both edges inwards: avatar
 * on the left, time and badge on the right, title and preview in what remains. The view runs one
 * long-press timer: a left press on a row starts it, and a drag or the release cancels it. Once it
 * has fired, m_longPressed makes the click that follows count for nothing. With no rows, the view
 * paints its empty texts itself.
 */
#include "app/features/social/inbox/dm_inbox_list_view.h"

#include "app/features/social/dm_glyphs.h"
#include "app/features/social/inbox/dm_inbox_list_model.h"
#include "app/features/social/inbox/dm_inbox_style.h"
#include "app/features/social/pull_to_refresh.h"
#include "app/utils/text_cut.h"
#include "app/widgets/view_pictures.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QFontMetricsF>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Kept free at the right of a row for the time and the badge; the title and the preview end 8
// pixels before it.
constexpr int kInboxTimeColumn = 64;
// How far a press may wander and still be a long press.
constexpr int kInboxLongPressSlop = 8;
constexpr int kInboxTextGap = 12;
constexpr int kInboxMarkSize = 16;

// Takes the first character of at most two words, so "anna maria lee" gives "AM"; a title of
// spaces alone gives an empty text.
QString inboxInitials(const QString& title)
{
    QString initials;
    for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 2))
        initials += TextCut::firstCharacter(word).toUpper();
    return initials;
}

// Cuts the text with an ellipsis to the width of rect and centres it vertically. It leaves its
// font and pen set on the painter.
void drawInboxText(
    QPainter& painter, const QRectF& rect, const TextStyle& style, const QString& text, Qt::Alignment align)
{
    const QFont font = style.font();
    painter.setFont(font);
    painter.setPen(style.color);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

} // namespace

DmInboxRowDelegate::DmInboxRowDelegate(DmInboxListModel* model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_pictures(new ViewPictures(nullptr, this))
{
}

QSize DmInboxRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The same height for each row, which setUniformItemSizes in the view relies on.
    return QSize(option.rect.width(), DmInboxStyle::current().rowHeight);
}

void DmInboxRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const DmInboxRow* row = m_model->row(index.row());
    if (!row)
        return;
    const DmInboxStyle s = DmInboxStyle::current();
    QPainter& p = *painter;
    // The view hands the same painter to row after row; without the save and restore, this row's
    // pen, brush and render hint would carry over into the next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = option.rect;
    if (row->highlighted)
        p.fillRect(r, s.highlight);

    // The avatar: the photo once it is here, until then (or without one) the initials, or the
    // person or group mark when there is no photo to wait for.
    const double d = s.avatarRadius * 2.0;
    const QRectF avatar(r.left() + s.rowPadH, r.center().y() - d / 2, d, d);
    m_pictures->paintingOn(option.widget);
    m_pictures->paintAvatar(p, avatar,
        { .pictureUrl = row->avatarUrl,
            .initials = row->avatarUrl.isEmpty() ? QString() : inboxInitials(row->title),
            .mark = row->isGroup ? AvatarFace::Mark::group : AvatarFace::Mark::person },
        { .fill = s.avatarFill, .initials = s.avatarInitials, .mark = s.avatarIcon });

    // The right column: the time, and under it the badge or the dot.
    const QRectF column(r.right() - s.rowPadH - kInboxTimeColumn, r.top(), kInboxTimeColumn, r.height());
    // A copy, so the unread colour and weight stay with this row.
    TextStyle time = s.time;
    if (row->unread) {
        time.color = s.accent;
        time.fontWeight = 600;
    }
    drawInboxText(p, QRectF(column.left(), r.top() + 16, column.width(), 18), time, row->time, Qt::AlignRight);
    if (!row->badge.isEmpty()) {
        const QFont font = s.badgeText.font();
        // Leaves 6 pixels at each side of the text but is never narrower than it is high, so a
        // short count sits in a circle and "99+" in a pill.
        const double w = std::max<double>(s.badgeHeight, QFontMetricsF(font).horizontalAdvance(row->badge) + 12);
        const QRectF badge(column.right() - w, r.top() + 40, w, s.badgeHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(s.accent);
        p.drawRoundedRect(badge, s.badgeHeight / 2.0, s.badgeHeight / 2.0);
        drawInboxText(p, badge, s.badgeText, row->badge, Qt::AlignHCenter);
    } else if (row->dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.accent);
        p.drawEllipse(QRectF(column.right() - s.dotSize, r.top() + 44, s.dotSize, s.dotSize));
    }

    // The title with its marks, and the preview.
    const double left = avatar.right() + kInboxTextGap;
    const double right = column.left() - 8;
    TextStyle title = s.rowTitle;
    if (row->unread)
        title.fontWeight = s.rowTitleUnreadWeight;
    int marks = (row->muted ? 1 : 0) + (row->isGroup ? 1 : 0) + (row->isFavorite ? 1 : 0);
    // Each mark takes 20 pixels from the title, its 16 and a gap of 4, so a muted group gives up
    // 40. The floor of 0 keeps a very narrow row from asking for a negative width.
    const double titleMax = std::max(0.0, right - left - marks * (kInboxMarkSize + 4));
    const QFontMetricsF titleMetrics(title.font());
    const QString shownTitle = titleMetrics.elidedText(row->title, Qt::ElideRight, titleMax);
    // drawInboxText elides once more to this rectangle; the extra pixel keeps rounding from
    // cutting a title that already fits.
    const QRectF titleRect(left, r.top() + 14, titleMetrics.horizontalAdvance(shownTitle) + 1, 22);
    drawInboxText(p, titleRect, title, shownTitle, Qt::AlignLeft);
    // The marks follow the end of the title as shown, not a fixed column; each call of mark moves
    // x on by 20. With a title of full width the last mark ends 1 pixel past right, still inside
    // the gap before the time.
    double x = titleRect.right() + 4;
    const auto mark = [&](MaterialIcon icon, const QColor& colour) {
        MaterialIcons::paint(
            p, QRectF(x, titleRect.center().y() - kInboxMarkSize / 2.0, kInboxMarkSize, kInboxMarkSize), icon, colour);
        x += kInboxMarkSize + 4;
    };
    if (row->isFavorite)
        mark(MaterialIcon::star_rounded, s.favourite);
    if (row->muted)
        mark(MaterialIcon::notifications_off, s.markIcon);
    if (row->isGroup)
        mark(MaterialIcon::people_outline, s.markIcon);
    drawInboxText(p, QRectF(left, r.top() + 40, right - left, 20), row->unread ? s.previewUnread : s.preview,
        row->preview, Qt::AlignLeft);
    p.restore();
}

DmInboxListView::DmInboxListView(DmInboxListModel* model, QWidget* parent)
    : QListView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("dmInboxList"));
    setModel(model);
    // The view does not take ownership of a delegate, so the parent given here is what deletes it.
    setItemDelegate(new DmInboxRowDelegate(model, this));
    setFrameShape(QFrame::NoFrame);
    // The highlight is painted by the delegate from the row's own flag, so Qt's selection is not
    // needed.
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; outline: none; }"));
    const DmInboxStyle s = DmInboxStyle::current();
    m_pull = new PullToRefresh(this, s.pullThreshold, s.accent);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The release after a long press still arrives as a click; it is swallowed once here, or
        // the row would open as well as show its menu.
        if (m_longPressed) {
            m_longPressed = false;
            return;
        }
        emit rowActivated(index.row());
    });
}

// An empty title turns the empty view off, whatever the line says.
void DmInboxListView::setEmptyTexts(const QString& title, const QString& line)
{
    if (title == m_emptyTitle && line == m_emptyLine)
        return;
    m_emptyTitle = title;
    m_emptyLine = line;
    viewport()->update();
}

void DmInboxListView::keyPressEvent(QKeyEvent* event)
{
    // The handler comes first: a key it takes never reaches QListView, which would otherwise move
    // its own current index or scroll on the arrows.
    if (m_keyHandler && m_keyHandler(event->key())) {
        viewport()->update();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void DmInboxListView::mousePressEvent(QMouseEvent* event)
{
    // A tap anywhere on the list gives it the keys.
    setFocus(Qt::MouseFocusReason);
    // A long press may end without a click, for instance when the release lands on another row;
    // the flag left over would swallow the next real tap.
    m_longPressed = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        m_pressAt = event->position().toPoint();
        const int row = index.row();
        m_longPress = Clock::instance().schedule(kLongPressMs, this, [this, row] {
            // Both fields are set before the signal, because a slot that opens a menu can run its
            // own event loop and let the release in before emit returns.
            m_longPress = 0;
            m_longPressed = true;
            emit rowMenuRequested(row);
        });
    }
    QListView::mousePressEvent(event);
}

void DmInboxListView::mouseMoveEvent(QMouseEvent* event)
{
    // A drag (a pull, a scroll) is no long press.
    if (m_longPress && (event->position().toPoint() - m_pressAt).manhattanLength() > kInboxLongPressSlop) {
        // The distance is the sum of both axes: 5 across and 3 down is 8 and keeps the timer, 5
        // and 4 is 9 and cancels it.
        Clock::instance().cancel(m_longPress);
        m_longPress = 0;
    }
    QListView::mouseMoveEvent(event);
}

void DmInboxListView::mouseReleaseEvent(QMouseEvent* event)
{
    // Cancelled before the base class handles the release, since that is where the click is
    // emitted; a slot that takes its time could otherwise see the menu requested too.
    if (m_longPress) {
        Clock::instance().cancel(m_longPress);
        m_longPress = 0;
    }
    QListView::mouseReleaseEvent(event);
}

// Asks for the same menu as a long press, so whoever listens needs one path for both; away from
// the rows it asks for nothing.
void DmInboxListView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(viewport()->mapFrom(this, event->pos()));
    if (!index.isValid())
        return;
    event->accept();
    emit rowMenuRequested(index.row());
}

void DmInboxListView::paintEvent(QPaintEvent* event)
{
    // The base class paints first and is done with its own painter before another one opens on the
    // viewport, as a widget takes one at a time.
    QListView::paintEvent(event);
    if (m_model->rowCount() > 0 || m_emptyTitle.isEmpty())
        return;
    const DmInboxStyle s = DmInboxStyle::current();
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = viewport()->rect();
    // A quarter of the height above, as the empty view of a list that still takes a pull.
    double y = area.height() / 4.0;
    const double icon = 56;
    paintDmGlyph(p, QRectF(area.center().x() - icon / 2, y, icon, icon), DmGlyph::chatBubble, s.emptyIcon);
    // In an area 400 high the glyph spans 100 to 156, the title starts at 172 and the line at 202.
    y += icon + 16;
    drawInboxText(p, QRectF(24, y, area.width() - 48, 24), s.emptyTitle, m_emptyTitle, Qt::AlignHCenter);
    y += 30;
    if (!m_emptyLine.isEmpty())
        drawInboxText(p, QRectF(24, y, area.width() - 48, 20), s.emptyLine, m_emptyLine, Qt::AlignHCenter);
}
