/*
 * Lays out and paints a room card by hand inside a list row, with no child widgets. A row is an
 * 84-pixel card plus a 10-pixel gap below it, and sizeHint, joinRect and paint must agree on that
 * split. paint works out the avatar at the left and the button at the right first, because the
 * name, chip and member count have to fit between them. Texts come through the index's
 * RoomListModel roles, colours and fonts from the style copied at construction.
 */
#include "app/features/connect/rooms/room_card_delegate.h"

#include "app/features/connect/map/map_glyphs.h"
#include "app/features/connect/rooms/room_list_model.h"

#include <QPainter>

namespace {

constexpr double kAvatar = 48;
constexpr double kRoomCardPadding = 14;
constexpr double kJoinWidth = 64;
constexpr double kJoinHeight = 34;

} // namespace

RoomCardDelegate::RoomCardDelegate(RoomsStyle style, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_style(std::move(style))
{
}

QRectF RoomCardDelegate::joinRect(const QRect& rect)
{
    // The gap belongs to the row but not to the card. For a 360 by 94 row at the origin the card
    // is 84 high, so the button is at x 282, y 25. paint takes the button from here too, so a hit
    // test against this rectangle matches what is drawn.
    const QRectF card = QRectF(rect).adjusted(0, 0, 0, -kSpacing);
    return { card.right() - kRoomCardPadding - kJoinWidth, card.center().y() - kJoinHeight / 2, kJoinWidth,
        kJoinHeight };
}

QSize RoomCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return { option.rect.width(), kCardHeight + kSpacing };
}

void RoomCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const RoomsStyle& s = m_style;
    // The view's painter is shared between rows, so pen, brush, font and hints are put back at the
    // end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on whole pixels, which keeps its straight edges
    // sharp.
    const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -kSpacing - 0.5);
    painter->setPen(QPen(s.browserCardBorder, 1));
    painter->setBrush(s.browserCard);
    painter->drawRoundedRect(card, 16, 16);

    const QRectF avatar(card.left() + kRoomCardPadding, card.center().y() - kAvatar / 2, kAvatar, kAvatar);
    QLinearGradient fill(avatar.topLeft(), avatar.bottomRight());
    fill.setColorAt(0, s.accent);
    fill.setColorAt(1, s.accent.darker(140));
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawEllipse(avatar);
    painter->setFont(s.avatarLetter.font());
    painter->setPen(s.avatarLetter.color);
    painter->drawText(avatar, Qt::AlignCenter, index.data(RoomListModel::LetterRole).toString());

    const QRectF join = joinRect(option.rect);
    const double textLeft = avatar.right() + 12;
    // In that 360-pixel row the text runs from 74.5 to 270, which leaves 195.5 pixels.
    const double textWidth = join.left() - 12 - textLeft;
    const QFont nameFont = s.cardName.font();
    painter->setFont(nameFont);
    painter->setPen(s.cardName.color);
    const QString name = QFontMetrics(nameFont).elidedText(
        index.data(RoomListModel::NameRole).toString(), Qt::ElideRight, int(textWidth));
    painter->drawText(QRectF(textLeft, card.top() + 14, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, name);

    // The type chip, then the member count.
    const QFont chipFont = s.chipText.font();
    const QString type = index.data(RoomListModel::TypeRole).toString();
    // The chip is its text plus 14 pixels, capped at half the text width so that the member count
    // keeps some room. The text is elided against the width less 8, so an uncapped chip shows it
    // whole.
    const double chipWidth = std::min(textWidth * 0.5, QFontMetricsF(chipFont).horizontalAdvance(type) + 14);
    const QRectF chip(textLeft, card.top() + 44, chipWidth, 20);
    painter->setPen(Qt::NoPen);
    painter->setBrush(s.browserChip);
    painter->drawRoundedRect(chip, 6, 6);
    painter->setFont(chipFont);
    painter->setPen(s.chipText.color);
    painter->drawText(
        chip, Qt::AlignCenter, QFontMetrics(chipFont).elidedText(type, Qt::ElideRight, int(chipWidth - 8)));
    const QRectF people(chip.right() + 10, chip.center().y() - 7, 14, 14);
    paintMapGlyph(*painter, people, MapGlyph::group, s.cardMeta.color);
    painter->setFont(s.cardMeta.font());
    painter->setPen(s.cardMeta.color);
    painter->drawText(QRectF(people.right() + 4, chip.top(), join.left() - people.right() - 8, chip.height()),
        Qt::AlignLeft | Qt::AlignVCenter, index.data(RoomListModel::MembersRole).toString());

    // Every card offers "Join" in the accent colour, a full group's too: joining it says it is full.
    painter->setPen(Qt::NoPen);
    painter->setBrush(s.accent);
    painter->drawRoundedRect(join, kJoinHeight / 2, kJoinHeight / 2);
    painter->setFont(s.pillLabel.font());
    painter->setPen(s.onAccent);
    painter->drawText(join, Qt::AlignCenter, QStringLiteral("Join"));
    painter->restore();
}
