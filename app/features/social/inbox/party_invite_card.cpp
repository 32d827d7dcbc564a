/*
 * Paints a party invitation by hand and lays one real child widget, the "Join" button, over its
 * bottom row. The constructor decides from the item whether that button exists; resizeEvent places
 * it and paintEvent draws the rest. Both derive the bottom row from the same padding and heights,
 * so a change to one has to be matched in the other. The button and the end note share the
 * right-hand end of that row.
 */
#include "app/features/social/inbox/party_invite_card.h"

#include "app/features/social/inbox/dm_inbox_style.h"
#include "app/features/social/inbox/dm_inbox_texts.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// Holds both rows with the style's padding of 16: the top texts end at 16 + 20 + 20 = 56, and the
// bottom row spans 80 to 108, centred on 94.
constexpr int kInviteCardHeight = 124;
constexpr int kInviteJoinWidth = 84;
constexpr int kInviteBottomRowHeight = 28;

void drawInviteText(QPainter& p, const QRectF& rect, const TextStyle& style, const QString& text, Qt::Alignment align,
    bool italic = false)
{
    QFont font = style.font();
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(style.color);
    // Elided with the metrics of the very font that is painted, italic included, so the measured
    // width matches the drawn one.
    p.drawText(rect, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
        QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width()));
}

// A rounded pill of text, from left; returns its right edge.
double drawInvitePill(QPainter& p, double left, double centreY, const QColor& fill, const TextStyle& style,
    const QString& text, double leading = 0)
{
    // The 20 is 10 of padding at each end; leading adds room for an icon before the text. A text
    // 40 wide with a leading of 20 gives a pill of 80, with the text running from 30 to 70.
    const double w = QFontMetricsF(style.font()).horizontalAdvance(text) + 20 + leading;
    const QRectF pill(left, centreY - kInviteBottomRowHeight / 2.0, w, kInviteBottomRowHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    drawInviteText(p, pill.adjusted(10 + leading, 0, -10, 0), style, text, Qt::AlignLeft);
    return pill.right();
}

} // namespace

// The body reads m_item because item has been moved from. onJoin goes to the button, so it is
// dropped when no button is made.
PartyInviteCard::PartyInviteCard(PartyInviteItem item, bool joining, std::function<void()> onJoin, QWidget* parent)
    : QWidget(parent)
    , m_item(std::move(item))
{
    setObjectName(QStringLiteral("partyInviteCard"));
    setFixedHeight(kInviteCardHeight);
    if (!m_item.isMine && m_item.isActive()) {
        const DmInboxStyle s = DmInboxStyle::current();
        // The disabled colours repeat the enabled ones, so the button does not fade when it is
        // disabled.
        FilledButton::Style style { .fill = s.accent,
            .disabledFill = s.accent,
            .foreground = s.onAccent,
            .disabledForeground = s.onAccent,
            .height = double(s.joinHeight),
            .radius = s.joinHeight / 2.0,
            .horizontalPadding = 16,
            .loaderSize = 16,
            .loaderStroke = 2,
            .loaderColor = s.onAccent,
            .label = s.joinLabel };
        m_join = new FilledButton(QStringLiteral("Join"), std::move(onJoin), style, this);
        m_join->setObjectName(QStringLiteral("partyInviteJoin"));
        // Set once, at construction; a later change has to go through joinButton() or a new card.
        m_join->setLoading(joining);
    }
}

// Ownership is tested first, so your own invite reads "Sent" even after the party has ended. A
// received invite that has not ended gets no note, whether its party is active or still being
// checked.
QString PartyInviteCard::endNote() const
{
    if (m_item.isMine)
        return QStringLiteral("Sent");
    if (m_item.hasEnded())
        return QStringLiteral("Expired");
    return QString();
}

QString PartyInviteCard::fromLine() const
{
    return m_item.isMine ? QStringLiteral("You invited ") + m_item.channel.displayName()
                         : QStringLiteral("From ") + m_item.inviterName;
}

QString PartyInviteCard::timeText() const
{
    // Reads the clock on each call, so the age shown moves on when the card repaints.
    return formatInviteTime(m_item.timestamp, IsoDateTime::now());
}

QString PartyInviteCard::chipText() const
{
    return QString::number(m_item.memberCount) + QLatin1Char('/') + QString::number(m_item.maxSize);
}

QSize PartyInviteCard::sizeHint() const
{
    return QSize(360, kInviteCardHeight);
}

void PartyInviteCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_join) {
        const DmInboxStyle s = DmInboxStyle::current();
        // Centres the taller button on the painted row: at a height of 124 its top is 124 - 16 -
        // 14 - 17 = 77, so with a height of 34 it ends at 111, around the same centre of 94.
        m_join->setGeometry(width() - s.invitePad - kInviteJoinWidth,
            height() - s.invitePad - kInviteBottomRowHeight / 2 - s.joinHeight / 2, kInviteJoinWidth, s.joinHeight);
    }
}

void PartyInviteCard::paintEvent(QPaintEvent*)
{
    const DmInboxStyle s = DmInboxStyle::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on whole pixels and keeps it inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(s.inviteFill);
    p.setPen(QPen(m_item.isActive() ? s.inviteActiveBorder : s.inviteBorder, 1));
    p.drawRoundedRect(card, s.inviteRadius, s.inviteRadius);

    // The top row.
    const double pad = s.invitePad;
    const QRectF emoji(pad, pad, 36, 40);
    drawInviteText(p, emoji, s.inviteEmoji, m_item.emoji(), Qt::AlignLeft);
    const QString time = timeText();
    // The 2 spare pixels keep rounding from making drawInviteText elide the time.
    const double timeWidth = QFontMetricsF(s.inviteTime.font()).horizontalAdvance(time) + 2;
    const QRectF timeRect(width() - pad - timeWidth, pad, timeWidth, 20);
    drawInviteText(p, timeRect, s.inviteTime, time, Qt::AlignRight);
    const double textLeft = emoji.right() + 8;
    // The label and sender get what the time leaves over: at a width of 360 with a time box of 40,
    // that is 304 - 8 - 60 = 236.
    const double textWidth = timeRect.left() - 8 - textLeft;
    drawInviteText(p, QRectF(textLeft, pad - 2, textWidth, 22), s.inviteLabel, m_item.intentLabel(), Qt::AlignLeft);
    drawInviteText(p, QRectF(textLeft, pad + 20, textWidth, 20), s.inviteFrom, fromLine(), Qt::AlignLeft);

    // The bottom row: members, status, and the end note.
    const double centreY = height() - pad - kInviteBottomRowHeight / 2.0;
    const double iconSize = 16;
    // The pill reserves 20 for the icon, which is painted afterwards because the pill's fill would
    // cover it.
    const double chipRight = drawInvitePill(p, pad, centreY, s.chipFill, s.chipText, chipText(), iconSize + 4);
    MaterialIcons::paint(p, QRectF(pad + 10, centreY - iconSize / 2, iconSize, iconSize), MaterialIcon::people_outline,
        s.chipText.color);
    // Active is tested before ended; an invite that is neither takes the checking colour.
    const QColor badge = m_item.isActive() ? s.active : m_item.hasEnded() ? s.ended : s.checking;
    drawInvitePill(p, chipRight + 8, centreY, badge, s.badgeLabel, m_item.statusBadge());
    const QString note = endNote();
    if (!note.isEmpty()) {
        // Takes the button's width and right edge, so the note sits where "Join" would be.
        const QRectF noteRect(width() - pad - kInviteJoinWidth, centreY - 12, kInviteJoinWidth, 24);
        drawInviteText(p, noteRect, m_item.isMine ? s.sent : s.expired, note, Qt::AlignRight, m_item.isMine);
    }
}
