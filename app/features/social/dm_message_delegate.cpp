/*
 * Turns a message row into a set of rectangles and uses them for measuring, painting and mouse
 * handling alike. layout() picks the row's kind from its content and places its parts; sizeHint
 * and measureRow take the height from it, paint draws into its rectangles, and editorEvent tests
 * the pointer against them. Heights are cached by message id together with what they depend on,
 * and text sizes are cached apart from them. A rectangle left null means that the part is absent,
 * which painting and hit tests both rely on.
 */
#include "app/features/social/dm_message_delegate.h"

#include "app/features/social/dm_conversation_rules.h"
#include "app/features/social/dm_glyphs.h"
#include "app/models/dm_content.h"
#include "app/utils/text_cut.h"
#include "app/widgets/view_pictures.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace {

// layout() reserves room with these sizes and the paint methods place their contents with them, so
// a changed value moves both together.
constexpr int kCallCardHeight = 64;
constexpr int kCallIconCircle = 40;
constexpr int kPillHeight = 40;
constexpr int kTitleHeight = 20;
constexpr int kLineHeight = 18;
constexpr int kNoteHeight = 18;
constexpr int kEditedHeight = 16;
// The progress ring of an own text still sending, and the line it stands on.
constexpr int kRing = 12;
// Six more than the ring, which leaves 3 pixels above and 3 below it.
constexpr int kRingLine = 18;
constexpr int kSmallTimeHeight = 18;
constexpr int kGlyph = 18;

// Voice notes and pictures come out as text here. layout() raises them to media later, when the
// media sizer gives a size for them.
DmRowLayout::Kind dmKindOf(const QString& content)
{
    switch (DMContent::kindOf(content)) {
    case DMContentKind::partyDisbanded:
        return DmRowLayout::Kind::partyDisbanded;
    case DMContentKind::clipRequest:
        return DmRowLayout::Kind::clipRequest;
    case DMContentKind::clipApproved:
    case DMContentKind::clipDeclined:
        return DmRowLayout::Kind::clipStatus;
    case DMContentKind::partyInvite:
        return DmRowLayout::Kind::partyInvite;
    case DMContentKind::callEvent:
        return DmRowLayout::Kind::callEvent;
    case DMContentKind::audio:
    case DMContentKind::image:
    case DMContentKind::text:
        break;
    }
    return DmRowLayout::Kind::text;
}

// What a text bubble shows: the text, or a plain line for a voice note or a picture.
QString dmBubbleText(const QString& content)
{
    switch (DMContent::kindOf(content)) {
    case DMContentKind::audio:
        return QStringLiteral("Voice message");
    case DMContentKind::image:
        return QStringLiteral("Photo");
    default:
        return content;
    }
}

// Runs clockwise from the top left, with a line for each side and a quadratic curve for each
// corner whose control point is the corner itself. Only the bottom corner on the sender's side
// takes the tail radius: the right one for an own bubble, the left one for the other side's.
QPainterPath dmBubblePath(const QRectF& r, double radius, double tail, bool own)
{
    const double tl = radius, tr = radius, bl = own ? radius : tail, br = own ? tail : radius;
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
    path.lineTo(r.right(), r.bottom() - br);
    path.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
    path.lineTo(r.left() + bl, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bl);
    path.lineTo(r.left(), r.top() + tl);
    path.quadTo(r.left(), r.top(), r.left() + tl, r.top());
    path.closeSubpath();
    return path;
}

// A bubble's text laid out within width, line under line as QPainter sets wrapped text, but broken
// anywhere in a run too long for a line (a link, a key), so that every letter is shown. Measured
// and drawn alike. The size taken.
QSizeF dmLayOutBubbleText(QTextLayout& layout, double width)
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const double leading = QFontMetricsF(layout.font()).leading();
    double height = -leading;
    double widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line is broken and measured by this call, so it has to come before the height and
        // the natural width are read.
        line.setLineWidth(width);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(widest, std::max(0.0, height));
}

QSizeF dmBubbleTextSize(const TextStyle& style, const QString& text, double width)
{
    QTextLayout layout(TextPainter::withLineBreaks(text), style.font());
    return dmLayOutBubbleText(layout, width);
}

void dmDrawBubbleText(QPainter& p, const QRect& rect, const TextStyle& style, const QString& text)
{
    QTextLayout layout(TextPainter::withLineBreaks(text), style.font());
    // The text was measured at the widest the row allows but is drawn at the body's width, which
    // can be narrower. That width is the widest line rounded up, or more, so the same line breaks
    // fit again.
    dmLayOutBubbleText(layout, rect.width());
    p.setPen(style.color);
    layout.draw(&p, rect.topLeft());
}

void dmDrawText(QPainter& p, const QRect& rect, const TextStyle& style, const QString& text, int flags)
{
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(rect, flags, text);
}

QFont dmItalic(const TextStyle& style)
{
    QFont font = style.font();
    font.setItalic(true);
    return font;
}

// An own text the outbox holds: sending, or failed.
bool dmIsUnsent(const DMMessage& message)
{
    return message.status == DMMessageStatus::sending || message.status == DMMessageStatus::failed;
}

} // namespace

DmMessageDelegate::DmMessageDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_style(DmChatStyle::current())
    , m_pictures(new ViewPictures(nullptr, this))
{
}

void DmMessageDelegate::setStyle(const DmChatStyle& style)
{
    m_style = style;
    // Fonts and paddings enter the heights and the text sizes, but neither cache records the style
    // it was made with, so both are emptied.
    forgetHeights();
}

void DmMessageDelegate::forgetHeights()
{
    m_heights.clear();
    m_textSizes.clear();
}

void DmMessageDelegate::setContact(const QString& name, const QString& avatarUrl)
{
    // Name and picture do not enter layout(), which reserves the same avatar square for any
    // contact, so the cached heights stay valid.
    m_contactName = name;
    m_contactAvatar = avatarUrl;
}

QDateTime DmMessageDelegate::now() const
{
    // A stored m_now takes the clock's place, which lets the time labels be drawn for a fixed
    // moment.
    return m_now.value_or(Clock::instance().now());
}

int DmMessageDelegate::textHeight(const TextStyle& style, const QString& text, int width, int maxLines) const
{
    const QFontMetricsF metrics(style.font());
    // The box is 1e6 high, so only the width limits the text. A maxLines of 0 sets no limit; with
    // 2 lines and a spacing of 18 the result stops at 36, while a one-line text keeps its own
    // height.
    const double height = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    const double limit = maxLines > 0 ? maxLines * metrics.lineSpacing() : height;
    return int(std::ceil(std::min(height, limit)));
}

// Moves y down the row from half a gap below its top: the time label, the bubble or card, then
// what hangs under it. QRect's right() and bottom() name the last pixel inside, hence the + 1
// where an edge is turned into a position. Measuring passes a rect of height 0, so nothing in here
// may depend on rect.height(). A row without a message returns a default layout.
DmRowLayout DmMessageDelegate::layout(const DmMessageModel& model, int rowIndex, const QRect& rect) const
{
    const DmMessageModel::Row row = model.row(rowIndex);
    DmRowLayout l;
    if (!row.message)
        return l;
    const DmChatStyle& s = m_style;
    l.kind = dmKindOf(row.message->content);
    const int left = rect.left() + s.sideMargin;
    const int right = rect.right() - s.sideMargin;
    const int inner = right - left;
    int y = rect.top() + s.rowGap / 2;
    // A clip request carries its time under the card instead, and a clip status shows none.
    const bool timeAbove
        = row.showTime && l.kind != DmRowLayout::Kind::clipStatus && l.kind != DmRowLayout::Kind::clipRequest;
    if (timeAbove) {
        l.timeRect = QRect(left, y, inner, s.timeLabelHeight);
        y += s.timeLabelHeight;
    }
    const int cardWidth = std::min(s.cardWidth, inner);
    // The height of 0 is a placeholder that each user of the lambda replaces once the contents are
    // placed. It captures y by reference, so a card starts below a time label already laid out.
    const auto alignCard
        = [&](int width, bool own) { return own ? QRect(right - width + 1, y, width, 0) : QRect(left, y, width, 0); };
    // A sizer that is not set, or that returns nothing, leaves the kind at text, and the row falls
    // back to a bubble with the plain line from dmBubbleText.
    if (l.kind == DmRowLayout::Kind::text && m_mediaSizer
        && (row.message->isAudioMessage() || row.message->isImageMessage())) {
        const int avatarColumn = row.own ? 0 : s.avatarSize + s.avatarGap;
        const int available = row.own ? inner : inner - avatarColumn - s.otherSideMargin;
        if (const std::optional<QSize> size = m_mediaSizer(*row.message, available)) {
            l.kind = DmRowLayout::Kind::media;
            const int bx = row.own ? right - size->width() + 1 : left + avatarColumn;
            l.bubbleRect = QRect(QPoint(bx, y), *size);
            if (!row.own && row.showAvatar)
                l.avatarRect = QRect(left, l.bubbleRect.bottom() + 1 - s.avatarSize, s.avatarSize, s.avatarSize);
            y += size->height();
        }
    }
    switch (l.kind) {
    case DmRowLayout::Kind::media:
        break;
    case DmRowLayout::Kind::text: {
        const int avatarColumn = row.own ? 0 : s.avatarSize + s.avatarGap;
        // The other side's bubbles leave a margin free on their right; own ones may take the row.
        const int available = row.own ? inner : inner - avatarColumn - s.otherSideMargin;
        const int maxText = available - 2 * s.bubblePadH;
        const TextStyle& text = row.own ? s.ownText : s.otherText;
        const QString shown = dmBubbleText(row.message->content);
        // The text's own size, measured once per text and width: the rest of a row (its label,
        // avatar, chips) changes with its neighbours and the search, the text does not.
        TextSize& measured = m_textSizes[row.message->messageId];
        // The id alone does not prove the entry right: an edit keeps the id but changes the text,
        // and a resized view changes maxText. Either difference measures again.
        if (measured.maxText != maxText || measured.text != shown) {
            const QSizeF size = dmBubbleTextSize(text, shown, std::max(1, maxText));
            measured = { shown, maxText, int(std::ceil(std::min<double>(maxText, size.width()))),
                int(std::ceil(size.height())) };
        }
        const int textWidth = measured.width;
        const bool edited = row.message->editedAt.has_value() && !model.isLocal();
        const bool sending = row.own && row.message->status == DMMessageStatus::sending;
        // The body is as wide as the widest thing in it. A text 20 wide with an edited mark 45
        // wide gives a body of 45, so the mark is not cut under a short word.
        const int bodyWidth = std::max({ textWidth,
            edited ? int(QFontMetricsF(s.editedMark.font()).horizontalAdvance(QStringLiteral("(edited)"))) : 0,
            sending ? kRing : 0 });
        const int th = measured.height;
        // Never lower than the avatar beside it, with a line added for each mark shown. A text 20
        // high with 10 of padding above and below and an edited mark needs 20 + 20 + 16 = 56.
        const int bh
            = std::max(s.avatarSize, th + 2 * s.bubblePadV + (edited ? kEditedHeight : 0) + (sending ? kRingLine : 0));
        const int bw = bodyWidth + 2 * s.bubblePadH;
        const int bx = row.own ? right - bw + 1 : left + avatarColumn;
        l.bubbleRect = QRect(bx, y, bw, bh);
        l.textRect = QRect(bx + s.bubblePadH, y + s.bubblePadV, bodyWidth, th);
        int below = l.textRect.bottom() + 1;
        if (edited) {
            l.editedRect = QRect(bx + s.bubblePadH, below, bodyWidth, kEditedHeight);
            below += kEditedHeight;
        }
        // At the end of the line under the text, as the last thing in the bubble.
        if (sending)
            l.progressRect = QRect(l.textRect.right() + 1 - kRing, below + (kRingLine - kRing) / 2, kRing, kRing);
        if (!row.own && row.showAvatar)
            l.avatarRect = QRect(left, y + bh - s.avatarSize, s.avatarSize, s.avatarSize);
        y += bh;
        // The retry line stands below the bubble, not in it: it begins 2 pixels down and is 20
        // high, and y moves on by the same 22.
        if (row.own && row.message->status == DMMessageStatus::failed) {
            const QString status = QString::fromUtf8(kFailedText);
            const int w = int(std::ceil(QFontMetricsF(s.editedMark.font()).horizontalAdvance(status))) + 4;
            l.statusRect = QRect(right - w + 1, y + 2, w, kEditedHeight + 4);
            y += kEditedHeight + 6;
        }
        if (row.message->hasReactions() && !model.isLocal()) {
            y += 4;
            const QFontMetricsF countMetrics(s.chipCount.font());
            int x = bx;
            int lineTop = y;
            QList<QPair<QRect, QString>> chips;
            for (const MessageReaction& reaction : *row.message->reactions) {
                // 18 for the emoji and 4 for the gap, then the digits of the count.
                // paintTextBubble starts the count at the same 22, so the two must change
                // together.
                const int w
                    = int(std::ceil(18 + 4 + countMetrics.horizontalAdvance(QString::number(reaction.userIds.size()))))
                    + 2 * s.chipPadH;
                // A chip that would cross the limit starts a new line. The x != bx test lets the
                // first chip of a line stay even when it is too wide, as moving it down would gain
                // no room.
                if (x + w > (row.own ? right : right - s.otherSideMargin) && x != bx) {
                    x = bx;
                    lineTop += s.chipHeight + 4;
                }
                chips.append({ QRect(x, lineTop, w, s.chipHeight), reaction.emoji });
                x += w + s.chipGap;
            }
            if (row.own) {
                // Aligned to the right, line by line.
                for (auto& chip : chips) {
                    int lineEnd = 0;
                    for (const auto& other : chips)
                        if (other.first.top() == chip.first.top())
                            lineEnd = std::max(lineEnd, other.first.right());
                    chip.first.translate(right - lineEnd, 0);
                }
            }
            l.chips = chips;
            y = lineTop + s.chipHeight;
        }
        break;
    }
    case DmRowLayout::Kind::callEvent:
        l.bubbleRect = alignCard(std::min(240, inner), row.own);
        l.bubbleRect.setHeight(kCallCardHeight);
        y += kCallCardHeight;
        break;
    case DmRowLayout::Kind::partyInvite: {
        l.bubbleRect = alignCard(cardWidth, row.own);
        const int x = l.bubbleRect.left() + s.cardPad;
        const int w = cardWidth - 2 * s.cardPad;
        // Room for the title, a gap of 4, one line of detail and a gap of 12, so 54 below the
        // padding. paintGradientCard and paintPartyInvite draw title and detail at these same
        // offsets.
        int cy = y + s.cardPad + kTitleHeight + 4 + kLineHeight + 12;
        const DmPartyInviteState state = model.partyInviteState(*row.message, row.own);
        if (state == DmPartyInviteState::open) {
            // The second button takes what the division leaves over: a width of 259 gives 125 and
            // 126 with 8 between them, so the pair always ends flush with the card's padding.
            const int half = (w - 8) / 2;
            l.primaryButton = QRect(x, cy, half, s.buttonHeight);
            l.secondaryButton = QRect(x + half + 8, cy, w - half - 8, s.buttonHeight);
            cy += s.buttonHeight;
        } else {
            l.footerRect = QRect(x, cy, w, kNoteHeight);
            cy += kNoteHeight;
        }
        // y still holds the card's top here, so the difference is the card's height. Only
        // afterwards does y move to the first pixel below the card.
        l.bubbleRect.setHeight(cy + s.cardPad - y);
        y = l.bubbleRect.bottom() + 1;
        break;
    }
    case DmRowLayout::Kind::partyDisbanded: {
        const int w = std::min(inner, 240);
        l.bubbleRect = QRect(left + (inner - w) / 2, y, w, kPillHeight + 4);
        y += kPillHeight + 4;
        break;
    }
    case DmRowLayout::Kind::clipRequest: {
        // Content that cannot be read gives an empty request, so the row still gets a card,
        // without a thumbnail.
        const DMClipRequest request = DMClipRequest::read(row.message->content).value_or(DMClipRequest {});
        l.bubbleRect = alignCard(cardWidth, row.own);
        const int x = l.bubbleRect.left() + s.cardPad;
        const int w = cardWidth - 2 * s.cardPad;
        int cy = y + s.cardPad + kTitleHeight + 10;
        if (!request.thumbnailUrl.isEmpty()) {
            l.thumbnailRect = QRect(x, cy, w, s.thumbnailHeight);
            cy += s.thumbnailHeight + 10;
        }
        const int ch = textHeight(s.onCardLine, request.caption, w, 2);
        l.captionRect = QRect(x, cy, w, ch);
        cy += ch;
        // An own request ends with its caption. The other side's gets a note once answered and two
        // buttons before that, with the secondary one on the left, the reverse of the order on a
        // party invite.
        if (!row.own) {
            cy += 12;
            if (model.isClipRequestAnswered(*row.message)) {
                l.footerRect = QRect(x, cy, w, kNoteHeight);
                cy += kNoteHeight;
            } else {
                const int half = (w - 8) / 2;
                l.secondaryButton = QRect(x, cy, half, s.buttonHeight);
                l.primaryButton = QRect(x + half + 8, cy, w - half - 8, s.buttonHeight);
                cy += s.buttonHeight;
            }
        }
        l.bubbleRect.setHeight(cy + s.cardPad - y);
        y = l.bubbleRect.bottom() + 1;
        if (row.showTime) {
            l.timeRect = QRect(l.bubbleRect.left(), y + 2, l.bubbleRect.width(), kSmallTimeHeight);
            y += kSmallTimeHeight + 2;
        }
        break;
    }
    case DmRowLayout::Kind::clipStatus: {
        const int w = std::min(inner, 340);
        // This is the room the pill may take, not its final width; paintClipStatus centres a pill
        // fitted to its label inside it.
        l.bubbleRect = QRect(left + (inner - w) / 2, y, w, kPillHeight);
        y += kPillHeight;
        break;
    }
    }
    // Half a gap above and half below make up one whole gap between neighbouring rows.
    l.height = y + s.rowGap / 2 - rect.top();
    return l;
}

QSize DmMessageDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const DmMessageModel*>(index.model());
    if (!model)
        return {};
    const DmMessageModel::Row row = model->row(index.row());
    if (!row.message)
        return {};
    // An option without a width yet is measured as if the row were 400 wide; a real width later
    // makes those entries out of date.
    m_width = option.rect.width() > 0 ? option.rect.width() : 400;
    const auto cached = m_heights.constFind(row.message->messageId);
    if (cached != m_heights.constEnd() && isCurrent(*cached, row))
        return { m_width, cached->height };
    // With measuring on demand no layout is done here. An outdated height of the same message is
    // preferred to the general estimate, and measureRow replaces either one later.
    if (m_measureOnDemand)
        return { m_width, cached != m_heights.constEnd() ? cached->height : kEstimatedHeight };
    return { m_width, measure(*model, index.row(), row) };
}

// Measures a row unless its cached height is current, and returns true only if the height differs
// from the one sizeHint would have given. The caller learns from this whether the rows below have
// to move.
bool DmMessageDelegate::measureRow(const DmMessageModel& model, int rowIndex) const
{
    const DmMessageModel::Row row = model.row(rowIndex);
    if (!row.message)
        return false;
    const auto cached = m_heights.constFind(row.message->messageId);
    if (cached != m_heights.constEnd() && isCurrent(*cached, row))
        return false;
    // Taken before measure(), which overwrites the cache entry. The fallback must match the one in
    // sizeHint, or a row that turns out exactly as high as estimated would be reported as changed.
    const int before = cached != m_heights.constEnd() ? cached->height : kEstimatedHeight;
    return measure(model, rowIndex, row) != before;
}

// Compares the width, the message's revision and the two flags that can change with the
// neighbouring rows. A height that changes for another reason, such as an unfolded transcript, is
// not noticed here and has to be dropped with forgetHeight.
bool DmMessageDelegate::isCurrent(const Cached& cached, const DmMessageModel::Row& row) const
{
    return cached.width == m_width && cached.revision == row.revision && cached.showTime == row.showTime
        && cached.showAvatar == row.showAvatar;
}

int DmMessageDelegate::measure(const DmMessageModel& model, int rowIndex, const DmMessageModel::Row& row) const
{
    const int height = layout(model, rowIndex, QRect(0, 0, m_width, 0)).height;
    m_heights.insert(row.message->messageId, { m_width, row.revision, row.showTime, row.showAvatar, height });
    return height;
}

void DmMessageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const DmMessageModel*>(index.model());
    if (!model)
        return;
    const DmMessageModel::Row row = model->row(index.row());
    if (!row.message)
        return;
    // The height cache holds no rectangles, so they are worked out again at the row's place in the
    // view. The text size cache spares this a new measurement of the text.
    const DmRowLayout l = layout(*model, index.row(), option.rect);
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The picture helper was built without a widget, so it has to learn which one is being painted
    // before any of the methods below asks it for a picture.
    m_pictures->paintingOn(option.widget);
    if (!l.timeRect.isNull())
        paintTimeLabel(p, row, l.timeRect,
            l.kind == DmRowLayout::Kind::clipRequest ? m_style.timeLabel.withSize(10) : m_style.timeLabel);
    switch (l.kind) {
    case DmRowLayout::Kind::text:
        paintTextBubble(p, *model, row, l);
        break;
    case DmRowLayout::Kind::callEvent:
        paintCallEvent(p, row, l);
        break;
    case DmRowLayout::Kind::partyInvite:
        paintPartyInvite(p, *model, row, l);
        break;
    case DmRowLayout::Kind::partyDisbanded:
        paintPartyDisbanded(p, l);
        break;
    case DmRowLayout::Kind::clipRequest:
        paintClipRequest(p, *model, row, l);
        break;
    case DmRowLayout::Kind::clipStatus:
        paintClipStatus(p, row, l);
        break;
    case DmRowLayout::Kind::media:
        // The bubble of a media row is a widget of its own that lies over the list, so only the
        // avatar beside it is drawn here.
        paintAvatar(p, l.avatarRect);
        break;
    }
    p.restore();
}

void DmMessageDelegate::paintAvatar(QPainter& p, const QRect& rect) const
{
    if (rect.isNull())
        return;
    m_pictures->paintAvatar(p, rect,
        { .pictureUrl = m_contactAvatar, .initials = AvatarFace::initialOf(m_contactName) },
        { .fill = m_style.avatarFill, .initials = m_style.avatarInitial, .mark = m_style.avatarInitial.color });
}

void DmMessageDelegate::paintTimeLabel(
    QPainter& p, const DmMessageModel::Row& row, const QRect& rect, const TextStyle& style) const
{
    dmDrawText(p, rect, style, formatTimestamp(row.message->createdAt.toDateTime(), now()), Qt::AlignCenter);
}

void DmMessageDelegate::paintTextBubble(
    QPainter& p, const DmMessageModel& model, const DmMessageModel::Row& row, const DmRowLayout& l) const
{
    const bool local = model.isLocal();
    const std::optional<QString>& me = model.currentUserId();
    const DmChatStyle& s = m_style;
    paintAvatar(p, l.avatarRect);
    const QPainterPath bubble = dmBubblePath(l.bubbleRect, s.bubbleRadius, s.bubbleTailRadius, row.own);
    if (row.own) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.ownShadow);
        // Drawn first and 2 pixels lower, so that the bubble covers all of the shadow but its
        // lower rim.
        p.drawPath(bubble.translated(0, 2));
        QLinearGradient gradient(l.bubbleRect.topLeft(), l.bubbleRect.bottomRight());
        gradient.setColorAt(0, s.accent);
        gradient.setColorAt(1, s.ownBubbleEnd);
        p.setBrush(gradient);
        p.drawPath(bubble);
    } else {
        p.setPen(QPen(s.otherBorder, 1));
        p.setBrush(s.otherFill);
        p.drawPath(bubble);
    }
    const TextStyle& text = row.own ? s.ownText : s.otherText;
    dmDrawBubbleText(p, l.textRect, text, dmBubbleText(row.message->content));
    if (!l.progressRect.isNull()) {
        p.setPen(QPen(s.ownEditedMark, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one
        // starts at the top and runs 270 degrees clockwise, which leaves the upper left quarter
        // open; the waiting ring of an invite is drawn the same way.
        p.drawArc(QRectF(l.progressRect).adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
    }
    if (!l.statusRect.isNull()) {
        p.setFont(s.editedMark.font());
        p.setPen(s.callMissed);
        p.drawText(l.statusRect, Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(kFailedText));
    }
    if (!l.editedRect.isNull()) {
        p.setFont(dmItalic(s.editedMark));
        p.setPen(row.own ? s.ownEditedMark : s.editedMark.color);
        p.drawText(l.editedRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("(edited)"));
    }
    if (local)
        return;
    for (const auto& [rect, emoji] : l.chips) {
        const std::optional<MessageReaction> reaction = row.message->getReaction(emoji);
        const QStringList users = reaction ? reaction->userIds : QStringList();
        // Without a current user id no chip counts as one's own, and all take the plain colours.
        const bool isMine = me && users.contains(*me);
        p.setPen(QPen(isMine ? s.accent : s.chipBorder, 1));
        p.setBrush(isMine ? s.chipMineFill : s.chipFill);
        // A pen 1 wide is centred on its path, so moving the path in by half a pixel puts the
        // stroke on whole pixels and within the chip.
        p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), rect.height() / 2.0, rect.height() / 2.0);
        QFont emojiFont = s.chipCount.font();
        emojiFont.setPixelSize(14);
        p.setFont(emojiFont);
        p.setPen(s.otherText.color);
        p.drawText(QRect(rect.left() + s.chipPadH, rect.top(), 18, rect.height()), Qt::AlignCenter, emoji);
        dmDrawText(p, QRect(rect.left() + s.chipPadH + 22, rect.top(), rect.width(), rect.height()),
            s.chipCount.withColor(isMine ? s.accent : s.chipCount.color), QString::number(users.size()),
            Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// ink colours the label of a filled button only; an outlined one uses onAccent for its border and
// its label whatever is passed.
void DmMessageDelegate::paintButton(
    QPainter& p, const QRect& rect, const QString& label, bool filled, const QColor& ink) const
{
    const DmChatStyle& s = m_style;
    // Half of the 1.5 pen, so the outer edge of an outline falls on the edge of rect. The click
    // area in editorEvent remains the full rect.
    const QRectF box = QRectF(rect).adjusted(0.75, 0.75, -0.75, -0.75);
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.onAccent);
    } else {
        p.setPen(QPen(s.onAccent, 1.5));
        p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(box, s.buttonRadius, s.buttonRadius);
    dmDrawText(p, rect, s.buttonLabel.withColor(filled ? ink : s.onAccent), label, Qt::AlignCenter);
}

// Fills the whole card before it draws the glyph and the title, so it has to be called before
// anything else on the card. A title that is too long is elided: a card 260 wide with a padding of
// 14 has 232 inside, and 206 for the title after the glyph and its gap.
void DmMessageDelegate::paintGradientCard(
    QPainter& p, const QRect& card, const QColor& from, const QColor& to, DmGlyph glyph, const QString& title) const
{
    const DmChatStyle& s = m_style;
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(card, s.cardRadius, s.cardRadius);
    const int x = card.left() + s.cardPad;
    const int w = card.width() - 2 * s.cardPad;
    const int y = card.top() + s.cardPad;
    paintDmGlyph(p, QRectF(x, y + 1, kGlyph, kGlyph), glyph, s.onAccent);
    dmDrawText(p, QRect(x + kGlyph + 8, y, w - kGlyph - 8, kTitleHeight), s.onCardTitle,
        QFontMetricsF(s.onCardTitle.font()).elidedText(title, Qt::ElideRight, w - kGlyph - 8),
        Qt::AlignLeft | Qt::AlignVCenter);
}

void DmMessageDelegate::paintCallEvent(QPainter& p, const DmMessageModel::Row& row, const DmRowLayout& l) const
{
    const DmChatStyle& s = m_style;
    // An event that cannot be read is shown as a default one, so the card that layout() reserved
    // is not left blank.
    const DmCallEventText text
        = dmCallEventText(DMCallEvent::read(row.message->content).value_or(DMCallEvent {}), row.own);
    const QColor tint = text.missed ? s.callMissed : s.callAnswered;
    p.setPen(QPen(s.cardBorder, 1));
    p.setBrush(s.cardFill);
    p.drawRoundedRect(QRectF(l.bubbleRect).adjusted(0.5, 0.5, -0.5, -0.5), s.cardRadius, s.cardRadius);
    // QRect::center() rounds down: in a card 64 high it lies at 31, and 31 - 20 + 1 puts the
    // circle at 12, with 12 pixels left below it too.
    const QRect circle(l.bubbleRect.left() + 12, l.bubbleRect.center().y() - kCallIconCircle / 2 + 1, kCallIconCircle,
        kCallIconCircle);
    QColor circleFill = tint;
    circleFill.setAlphaF(0.15f);
    p.setPen(Qt::NoPen);
    p.setBrush(circleFill);
    p.drawEllipse(circle);
    const DmGlyph glyph = text.audio ? (text.missed ? DmGlyph::phoneMissed : DmGlyph::phone)
                                     : (text.missed ? DmGlyph::videocamOff : DmGlyph::videocam);
    paintDmGlyph(p, QRectF(circle.center().x() - 10 + 1, circle.center().y() - 10 + 1, 20, 20), glyph, tint);
    const int tx = circle.right() + 12;
    // The text ends before the arrow, which takes 16 plus a margin of 12 and a gap of 8. In a card
    // 240 wide that starts at 0 the text begins at 63 and gets 239 - 36 - 63 = 140.
    const int tw = l.bubbleRect.right() - 12 - 16 - 8 - tx;
    // Centres the title and the line as one block: (64 - 20 - 18) / 2 leaves 13 above it.
    const int top = l.bubbleRect.top() + (kCallCardHeight - kTitleHeight - kLineHeight) / 2;
    dmDrawText(p, QRect(tx, top, tw, kTitleHeight), s.cardTitle, text.title, Qt::AlignLeft | Qt::AlignVCenter);
    dmDrawText(p, QRect(tx, top + kTitleHeight, tw, kLineHeight),
        text.missed ? s.cardLine.withColor(s.callMissed) : s.cardLine, text.line, Qt::AlignLeft | Qt::AlignVCenter);
    paintDmGlyph(p, QRectF(l.bubbleRect.right() - 12 - 16, l.bubbleRect.center().y() - 7, 16, 16),
        row.own ? DmGlyph::arrowOut : DmGlyph::arrowIn, s.cardLine.color);
}

void DmMessageDelegate::paintPartyInvite(
    QPainter& p, const DmMessageModel& model, const DmMessageModel::Row& row, const DmRowLayout& l) const
{
    const DmChatStyle& s = m_style;
    const DMPartyInvite invite = DMPartyInvite::read(row.message->content).value_or(DMPartyInvite {});
    const DmPartyInviteText text = dmPartyInviteText(invite, row.own);
    // layout() chose between buttons and footer with this same call, so the rectangles used below
    // fit the state.
    const DmPartyInviteState state = model.partyInviteState(*row.message, row.own);
    const bool open = state == DmPartyInviteState::open;
    // Only an open invite has the party colours; waiting, sent, declined and ended ones all take
    // the muted pair.
    paintGradientCard(p, l.bubbleRect, open ? s.partyFrom : s.endedFrom, open ? s.partyTo : s.endedTo,
        DmGlyph::celebration, text.title);
    const int x = l.bubbleRect.left() + s.cardPad;
    const int w = l.bubbleRect.width() - 2 * s.cardPad;
    const int y = l.bubbleRect.top() + s.cardPad;
    dmDrawText(
        p, QRect(x, y + kTitleHeight + 4, w, kLineHeight), s.onCardLine, text.detail, Qt::AlignLeft | Qt::AlignVCenter);
    switch (state) {
    case DmPartyInviteState::open:
        paintButton(p, l.primaryButton, QStringLiteral("Accept"), true, s.partyFrom);
        paintButton(p, l.secondaryButton, QStringLiteral("Decline"), false, s.onAccent);
        break;
    case DmPartyInviteState::waiting: {
        const QRectF ring(l.footerRect.left() + 1, l.footerRect.top() + 1, kNoteHeight - 2, kNoteHeight - 2);
        p.setPen(QPen(s.onAccent, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(ring, 90 * 16, -270 * 16);
        break;
    }
    case DmPartyInviteState::sent:
    case DmPartyInviteState::declined:
    case DmPartyInviteState::ended: {
        p.setFont(dmItalic(s.onCardNote));
        p.setPen(s.onCardNote.color);
        const QString note = state == DmPartyInviteState::sent ? QStringLiteral("Invite sent")
            : state == DmPartyInviteState::declined            ? QStringLiteral("Invite declined")
                                                               : QStringLiteral("Party ended");
        p.drawText(l.footerRect, Qt::AlignLeft | Qt::AlignVCenter, note);
        break;
    }
    }
}

void DmMessageDelegate::paintPartyDisbanded(QPainter& p, const DmRowLayout& l) const
{
    const DmChatStyle& s = m_style;
    p.setPen(QPen(s.cardBorder, 1));
    p.setBrush(s.cardFill);
    p.drawRoundedRect(QRectF(l.bubbleRect).adjusted(0.5, 0.5, -0.5, -0.5), s.cardRadius, s.cardRadius);
    const QString label = QStringLiteral("Party has been disbanded");
    const int textWidth = int(std::ceil(QFontMetricsF(s.cardNote.font()).horizontalAdvance(label)));
    // Glyph, gap and label are centred as one group: a label 174 wide makes a group of 200, which
    // starts 100 to the left of the centre.
    const int start = l.bubbleRect.center().x() - (kGlyph + 8 + textWidth) / 2;
    paintDmGlyph(p, QRectF(start, l.bubbleRect.center().y() - kGlyph / 2 + 1, kGlyph, kGlyph), DmGlyph::celebration,
        s.cardNote.color);
    dmDrawText(p, QRect(start + kGlyph + 8, l.bubbleRect.top(), textWidth + 2, l.bubbleRect.height()), s.cardNote,
        label, Qt::AlignLeft | Qt::AlignVCenter);
}

void DmMessageDelegate::paintClipRequest(
    QPainter& p, const DmMessageModel& model, const DmMessageModel::Row& row, const DmRowLayout& l) const
{
    const DmChatStyle& s = m_style;
    const DMClipRequest request = DMClipRequest::read(row.message->content).value_or(DMClipRequest {});
    const DmClipRequestText text = dmClipRequestText(request, row.own);
    paintGradientCard(p, l.bubbleRect, s.clipFrom, s.clipTo, DmGlyph::playCircle, text.title);
    const int w = l.bubbleRect.width() - 2 * s.cardPad;
    if (!l.thumbnailRect.isNull()) {
        // The clip's picture, cut to fill; the dark panel with the camera while it loads or when
        // it fails.
        const QImage thumbnail
            = m_pictures->picture(request.thumbnailUrl, ViewPictures::fitFor(p, l.thumbnailRect, s.thumbnailRadius));
        if (!thumbnail.isNull()) {
            p.drawImage(l.thumbnailRect.topLeft(), thumbnail);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(s.thumbnailPanel);
            p.drawRoundedRect(l.thumbnailRect, s.thumbnailRadius, s.thumbnailRadius);
            paintDmGlyph(p, QRectF(l.thumbnailRect.center().x() - 16, l.thumbnailRect.center().y() - 16, 32, 32),
                DmGlyph::camera, s.onCardNote.color);
        }
        p.setPen(Qt::NoPen);
        if (!text.badge.isEmpty()) {
            // The 12 extra give 6 on each side of the text. The badge is drawn after the picture
            // or its panel, as it lies on their lower right corner, 8 pixels in.
            const int bw = int(QFontMetricsF(s.badgeText.font()).horizontalAdvance(text.badge)) + 12;
            const QRect badge(l.thumbnailRect.right() - 8 - bw, l.thumbnailRect.bottom() - 8 - 20, bw, 20);
            p.setBrush(s.badgeFill);
            p.drawRoundedRect(badge, 6, 6);
            dmDrawText(p, badge, s.badgeText, text.badge, Qt::AlignCenter);
        }
    }
    // At most two lines, the second cut with an ellipsis.
    const QFontMetricsF metrics(s.onCardLine.font());
    QString caption = text.caption;
    // captionRect was sized for two lines at most, so a taller text has lost some of its lines.
    // The extra pixel keeps a rounding difference from cutting a caption that fits.
    if (metrics.boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap, caption).height() > l.captionRect.height() + 1) {
        // Shortens the text from its end and measures it with the ellipsis attached, because the
        // ellipsis can itself push a word onto a third line.
        while (!caption.isEmpty()
            && metrics.boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap, caption + QStringLiteral("…")).height()
                > l.captionRect.height() + 1)
            caption = TextCut::leftCharacters(caption, caption.size() - 1);
        caption = caption.trimmed() + QStringLiteral("…");
    }
    dmDrawText(
        p, l.captionRect.adjusted(0, 0, 1, 1), s.onCardLine, caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    // An own request has neither footer nor buttons in its layout, so nothing is drawn for it
    // here.
    if (!l.footerRect.isNull()) {
        p.setFont(dmItalic(s.onCardNote));
        p.setPen(s.onCardNote.color);
        p.drawText(l.footerRect, Qt::AlignCenter, QStringLiteral("Response sent"));
    } else if (!l.primaryButton.isNull()) {
        paintButton(p, l.secondaryButton, QStringLiteral("Decline"), false, s.onAccent);
        paintButton(p, l.primaryButton, QStringLiteral("Approve"), true, s.accent);
    }
    Q_UNUSED(model)
}

void DmMessageDelegate::paintClipStatus(QPainter& p, const DmMessageModel::Row& row, const DmRowLayout& l) const
{
    const DmChatStyle& s = m_style;
    const bool approved = DMContent::kindOf(row.message->content) == DMContentKind::clipApproved;
    const QString label = approved ? QStringLiteral("Clip approved! It will appear in the Reels feed.")
                                   : QStringLiteral("Clip sharing was declined.");
    const int textWidth = int(std::ceil(QFontMetricsF(s.cardNote.font()).horizontalAdvance(label)));
    // Fitted to the label but never wider than the room from layout(). With a padding of 14, a
    // label 300 wide would need 354; in a room of 340 the pill stays at 340 and the label is
    // elided to 286.
    const int pillWidth = std::min(l.bubbleRect.width(), textWidth + kGlyph + 8 + 2 * s.cardPad);
    const QRect pill(l.bubbleRect.center().x() - pillWidth / 2, l.bubbleRect.top() + 2, pillWidth, kPillHeight - 4);
    p.setPen(QPen(s.cardBorder, 1));
    p.setBrush(s.cardFill);
    p.drawRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), pill.height() / 2.0, pill.height() / 2.0);
    const int x = pill.left() + s.cardPad;
    MaterialIcons::paint(p, QRectF(x, pill.center().y() - kGlyph / 2 + 1, kGlyph, kGlyph),
        approved ? MaterialIcon::check_circle_rounded : MaterialIcon::cancel, approved ? s.approved : s.declined);
    dmDrawText(p, QRect(x + kGlyph + 8, pill.top(), pill.right() - s.cardPad - x - kGlyph - 8, pill.height()),
        s.cardNote,
        QFontMetricsF(s.cardNote.font()).elidedText(label, Qt::ElideRight, pill.width() - 2 * s.cardPad - kGlyph - 8),
        Qt::AlignLeft | Qt::AlignVCenter);
}

// Acts on the release, and only if the press was on the same row. The order of the tests matters:
// a local conversation and unsent messages are dealt with first, then chips and buttons, and the
// menu comes last. The return value is false unless an action was triggered, so the view handles
// everything else itself.
bool DmMessageDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* itemModel, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* model = qobject_cast<const DmMessageModel*>(itemModel);
    if (!model || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
        // A persistent index follows its row when others are inserted or removed, so a message
        // that arrives between press and release does not shift the press to a neighbour.
        m_pressedIndex = index;
        m_pressedAtMs = Clock::instance().nowMs();
        return false;
    }
    if (m_pressedIndex != index)
        return false;
    // Cleared before anything is triggered, so one press leads to one action at most.
    m_pressedIndex = QPersistentModelIndex();
    const DmMessageModel::Row row = model->row(index.row());
    if (!row.message)
        return false;
    const QString id = row.message->messageId;
    const DmRowLayout l = layout(*model, index.row(), option.rect);
    const QPoint at = mouse->position().toPoint();
    const auto trigger = [&](Action action, const QString& argument = {}) {
        emit actionTriggered(id, action, argument);
        return true;
    };
    if (model->isLocal())
        return false;
    // A failed send is retried from its status line or its bubble; nothing else acts on a
    // message the backend has not stored.
    if (dmIsUnsent(*row.message)) {
        if (row.message->status == DMMessageStatus::failed && (l.statusRect.contains(at) || l.bubbleRect.contains(at))
            && mouse->button() == Qt::LeftButton)
            return trigger(Action::retrySend);
        return false;
    }
    for (const auto& [rect, emoji] : l.chips) {
        if (rect.contains(at))
            return trigger(Action::toggleReaction, emoji);
    }
    // Only party invites and clip requests lay out buttons, so whatever is not an invite is taken
    // as a clip. A further kind with buttons would need its own actions here.
    if (l.primaryButton.contains(at))
        return trigger(l.kind == DmRowLayout::Kind::partyInvite ? Action::acceptParty : Action::approveClip);
    if (l.secondaryButton.contains(at))
        return trigger(l.kind == DmRowLayout::Kind::partyInvite ? Action::declineParty : Action::declineClip);
    // A long press is recognised on release, by the time since the press, and not while the button
    // is still down. The right button needs no holding. Only text bubbles open the menu from here.
    const bool held = Clock::instance().nowMs() - m_pressedAtMs >= kLongPressMs;
    if (l.kind == DmRowLayout::Kind::text && l.bubbleRect.contains(at) && (held || mouse->button() == Qt::RightButton))
        return trigger(Action::openMenu);
    return false;
}
