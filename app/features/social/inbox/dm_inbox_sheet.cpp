/*
 * Paints a bottom sheet of choices and hands back the index of the row tapped. filterSheet() and
 * channelSheet() fill in the rows, show() pushes the sheet and waits, and a release on a row ends
 * the wait through choose(). Painting, hit testing and the height all rest on rowsTop() and one
 * row height, so what is drawn and what can be tapped stay together. The meaning of an index lies
 * with the caller, which must know the order of the rows.
 */
#include "app/features/social/inbox/dm_inbox_sheet.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/widgets/view_pictures.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kInboxSheetHandleTop = 10;
constexpr int kInboxSheetHandleWidth = 40;
constexpr int kInboxSheetHandleHeight = 4;
constexpr int kInboxSheetRowsTop = 28;
constexpr int kInboxSheetHeaderHeight = 60;
constexpr int kInboxSheetBottomPad = 24;
constexpr int kInboxSheetPadH = 20;
constexpr int kInboxSheetIcon = 22;
constexpr int kInboxSheetIconGap = 16;
constexpr int kInboxSheetHeaderAvatar = 40;
constexpr int kInboxSheetBadgeHeight = 20;
constexpr int kPartyBadgeMax = 9;

// An icon is one of two kinds held in a variant; what is not a material icon must be a glyph.
void paintSheetIcon(QPainter& p, const QRectF& rect, const DmIconButton::Icon& icon, const QColor& colour)
{
    if (const auto* material = std::get_if<MaterialIcon>(&icon))
        MaterialIcons::paint(p, rect, *material, colour);
    else
        paintDmGlyph(p, rect, std::get<DmGlyph>(icon), colour);
}

// Text too wide for the rectangle is cut with an ellipsis. The font is set first because the
// measuring uses the painter's font. Vertical centring is added to whatever alignment is given.
void drawSheetText(QPainter& p, const QRectF& rect, const TextStyle& style, const QColor& colour, const QString& text,
    Qt::Alignment alignment = Qt::AlignLeft)
{
    p.setFont(style.font());
    p.setPen(colour);
    p.drawText(rect, int(alignment | Qt::AlignVCenter),
        QFontMetrics(p.font()).elidedText(text, Qt::ElideRight, int(rect.width())));
}

} // namespace

DmInboxSheet::DmInboxSheet(
    QList<DmSheetRow> rows, QString headerName, bool headerIsGroup, QString headerAvatar, QWidget* parent)
    : QWidget(parent)
    , m_style(DmInboxStyle::current())
    , m_rows(std::move(rows))
    , m_headerName(std::move(headerName))
    , m_headerIsGroup(headerIsGroup)
    , m_headerAvatar(std::move(headerAvatar))
    , m_pictures(new ViewPictures(this, this))
{
    setObjectName(QStringLiteral("dmInboxSheet"));
    setCursor(Qt::PointingHandCursor);
}

// Zero or fewer gives an empty text, for which no badge is drawn; 9 gives "9" and 10 gives "9+".
// The "9+" is written out, so it has to change along with the limit.
QString DmInboxSheet::partyInviteBadge(int count)
{
    if (count <= 0)
        return {};
    return count > kPartyBadgeMax ? QStringLiteral("9+") : QString::number(count);
}

// The names serve the sheet's rows, the inbox's filter chip and the value sent to analytics, so a
// new wording changes all three.
QString DmInboxSheet::filterName(DMInboxController::Filter filter)
{
    switch (filter) {
    case DMInboxController::Filter::unread:
        return QStringLiteral("Unread");
    case DMInboxController::Filter::partyInvites:
        return QStringLiteral("Party Invites");
    case DMInboxController::Filter::all:
        break;
    }
    return QStringLiteral("All");
}

DmInboxSheet* DmInboxSheet::filterSheet(DMInboxController::Filter selected, int partyInviteCount)
{
    using Filter = DMInboxController::Filter;
    const DmInboxStyle s = DmInboxStyle::current();
    QList<DmSheetRow> rows;
    // The inbox screen turns the chosen index back into a filter with a list of its own in this
    // same order; change both together.
    const std::pair<Filter, DmIconButton::Icon> filters[] = {
        { Filter::all, DmGlyph::chatBubble },
        { Filter::unread, MaterialIcon::mail_outline },
        { Filter::partyInvites, DmGlyph::celebration },
    };
    for (const auto& [filter, icon] : filters) {
        DmSheetRow row;
        row.icon = icon;
        row.label = filterName(filter);
        row.colour = s.sheetRow.color;
        row.selected = filter == selected;
        if (filter == Filter::partyInvites)
            row.badge = partyInviteBadge(partyInviteCount);
        rows << row;
    }
    return new DmInboxSheet(rows);
}

DmInboxSheet* DmInboxSheet::channelSheet(const DMChannel& channel, bool muted, const QString& avatarUrl)
{
    const DmInboxStyle s = DmInboxStyle::current();
    // The mute row names what a tap will do, the opposite of the present state. It must stay
    // first, as the inbox screen takes index 0 for mute and the other for delete.
    const QList<DmSheetRow> rows {
        DmSheetRow { muted ? MaterialIcon::notifications : MaterialIcon::notifications_off,
            muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"), s.sheetRow.color, false, {} },
        DmSheetRow { MaterialIcon::delete_outline, QStringLiteral("Delete"), s.danger, false, {} },
    };
    return new DmInboxSheet(rows, channel.displayName(), channel.isGroupChat, avatarUrl);
}

// Takes over the sheet: with no navigator to be found it deletes it and answers as if nothing was
// chosen. A null context is allowed and goes straight to the app's own navigator.
QCoro::Task<std::optional<int>> DmInboxSheet::show(QWidget* context, DmInboxSheet* sheet)
{
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator) {
        delete sheet;
        co_return std::nullopt;
    }
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    const QVariant result = co_await navigator->pushPopup(sheet, options);
    // Row 0 is a real choice, so a closed sheet is told from it by the invalid result and not by
    // the number.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toInt();
}

int DmInboxSheet::rowsTop() const
{
    // Rows start at 28 without a header and at 89 with one: 28, plus 60 for the header and 1 for
    // the line under it.
    return kInboxSheetRowsTop + (m_headerName.isEmpty() ? 0 : kInboxSheetHeaderHeight + 1);
}

QRect DmInboxSheet::rowRect(int index) const
{
    return { 0, rowsTop() + index * m_style.sheetRowHeight, width(), m_style.sheetRowHeight };
}

int DmInboxSheet::heightForWidth(int) const
{
    // The width plays no part since labels are cut, not wrapped. Three filters without a header
    // need 28 + 24 plus three row heights.
    return rowsTop() + int(m_rows.size()) * m_style.sheetRowHeight + kInboxSheetBottomPad;
}

QSize DmInboxSheet::sizeHint() const
{
    return { 420, heightForWidth(420) };
}

void DmInboxSheet::choose(int index)
{
    // Removes this sheet's own route, whatever lies on top, and the index becomes the result that
    // show() waits for.
    if (Navigator* navigator = Navigator::of(this))
        navigator->removeRoute(this, index);
}

void DmInboxSheet::mouseReleaseEvent(QMouseEvent* event)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (rowRect(i).contains(event->position().toPoint())) {
            choose(i);
            // Stops at once, since the choice closes the sheet. A release on the handle, the
            // header or the bottom padding matches no row and does nothing.
            return;
        }
    }
}

void DmInboxSheet::paintPanel(QPainter& p, const QRect& rect, const DmInboxStyle& s)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const double r = s.sheetRadius;
    // The shape reaches one radius below the rectangle, so its lower rounded corners fall outside
    // the widget and only the top ones show. This needs a rectangle that ends at the widget's
    // bottom edge.
    panel.addRoundedRect(QRectF(rect).adjusted(0, 0, 0, r), r, r);
    p.fillPath(panel, s.sheetFill);
    p.setPen(Qt::NoPen);
    p.setBrush(s.handle);
    p.drawRoundedRect(QRectF(rect.left() + (rect.width() - kInboxSheetHandleWidth) / 2.0,
                          rect.top() + kInboxSheetHandleTop, kInboxSheetHandleWidth, kInboxSheetHandleHeight),
        2, 2);
}

void DmInboxSheet::paintEvent(QPaintEvent*)
{
    const DmInboxStyle& s = m_style;
    QPainter p(this);
    paintPanel(p, rect(), s);
    if (!m_headerName.isEmpty()) {
        // The avatar is centred in the header's 60: 28 + (60 - 40) / 2 puts its top at 38. The
        // name starts 12 to its right and ends 20 before the edge.
        const QRectF avatar(kInboxSheetPadH, kInboxSheetRowsTop + (kInboxSheetHeaderHeight - kInboxSheetHeaderAvatar) / 2.0,
            kInboxSheetHeaderAvatar, kInboxSheetHeaderAvatar);
        m_pictures->paintAvatar(p, avatar,
            { .pictureUrl = m_headerAvatar,
                .mark = m_headerIsGroup ? AvatarFace::Mark::group : AvatarFace::Mark::person },
            { .fill = s.avatarFill, .initials = s.avatarInitials, .mark = s.avatarIcon, .markShare = 0.55 });
        drawSheetText(p,
            QRectF(avatar.right() + 12, kInboxSheetRowsTop, width() - avatar.right() - 12 - kInboxSheetPadH, kInboxSheetHeaderHeight),
            s.sheetTitle, s.sheetTitle.color, m_headerName);
        p.fillRect(QRectF(0, kInboxSheetRowsTop + kInboxSheetHeaderHeight, width(), 1), s.divider);
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        const DmSheetRow& row = m_rows[i];
        const QRect box = rowRect(i);
        const QColor colour = row.selected ? s.accent : row.colour;
        const QRectF icon(kInboxSheetPadH, box.center().y() - kInboxSheetIcon / 2.0, kInboxSheetIcon, kInboxSheetIcon);
        paintSheetIcon(p, icon, row.icon, colour);
        TextStyle label = s.sheetRow;
        if (row.selected)
            label.fontWeight = 600;
        // The right edge left for the label. The check and then the badge each take their width
        // and a gap of 8 from it, so a row can carry both and the label is cut before them.
        double right = box.right() - kInboxSheetPadH;
        if (row.selected) {
            MaterialIcons::paint(p, QRectF(right - kInboxSheetIcon, icon.top(), kInboxSheetIcon, kInboxSheetIcon), MaterialIcon::check,
                s.accent);
            right -= kInboxSheetIcon + 8;
        }
        if (!row.badge.isEmpty()) {
            p.setFont(s.badgeText.font());
            // At least as wide as it is high, so one digit sits in a circle: text 7 wide would
            // need 19 and gets 20, while text 14 wide gets 26.
            const double w = std::max<double>(kInboxSheetBadgeHeight, QFontMetrics(p.font()).horizontalAdvance(row.badge) + 12);
            const QRectF badge(right - w, box.center().y() - kInboxSheetBadgeHeight / 2.0, w, kInboxSheetBadgeHeight);
            p.setPen(Qt::NoPen);
            p.setBrush(s.partyBadge);
            p.drawRoundedRect(badge, kInboxSheetBadgeHeight / 2.0, kInboxSheetBadgeHeight / 2.0);
            drawSheetText(p, badge, s.badgeText, s.badgeText.color, row.badge, Qt::AlignHCenter);
            right = badge.left() - 8;
        }
        const double left = icon.right() + kInboxSheetIconGap;
        drawSheetText(p, QRectF(left, box.top(), right - left, box.height()), label, colour, row.label);
    }
}
