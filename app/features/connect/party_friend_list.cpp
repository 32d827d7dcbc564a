/*
 * Paints the friend rows as one widget and maps clicks back to rows with the same row arithmetic.
 * The owner hands over finished rows through setRows(), paintEvent() draws them from m_rows, and a
 * left-button release goes through tapRow() to the invite callback. Nothing here changes a row's
 * state: after an invite the owner passes in new rows.
 */
#include "app/features/connect/party_friend_list.h"

#include "app/widgets/view_pictures.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

PartyFriendList::PartyFriendList(PartyLobbyStyle style, std::function<void(const QString&)> onInvite, QWidget* parent)
    : QWidget(parent)
    , m_style(std::move(style))
    , m_onInvite(std::move(onInvite))
    , m_pictures(new ViewPictures(this, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PartyFriendList::setRows(QList<Row> rows)
{
    m_rows = std::move(rows);
    // The height follows the number of rows, so the layout has to ask for it again; a repaint
    // alone would keep the old size.
    updateGeometry();
    update();
}

void PartyFriendList::tapRow(int index)
{
    // Calling an empty std::function would throw, so an unset callback is ruled out along with bad
    // indexes and rows without the pill.
    if (index < 0 || index >= m_rows.size() || m_rows[index].state != State::invite || !m_onInvite)
        return;
    m_onInvite(m_rows[index].friendInfo.userId);
}

int PartyFriendList::heightForWidth(int) const
{
    // Gaps lie only between rows: 3 rows take 3 * 72 - 8 = 208. Without the check, no rows would
    // give -8.
    return m_rows.isEmpty() ? 0 : int(m_rows.size()) * (kRowHeight + kRowGap) - kRowGap;
}

QSize PartyFriendList::sizeHint() const
{
    return { 320, heightForWidth(320) };
}

void PartyFriendList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        // The half-pixel inset keeps the 1-pixel border inside the row and on whole pixels.
        const QRectF box(0.5, i * (kRowHeight + kRowGap) + 0.5, width() - 1.0, kRowHeight - 1.0);
        const bool invited = row.state == State::invited;
        painter.setPen(QPen(invited ? m_style.invitedBorder : m_style.friendRowBorder, 1));
        painter.setBrush(invited ? m_style.invitedFill : m_style.friendRowFill);
        painter.drawRoundedRect(box, 14, 14);

        const QRectF avatar(box.left() + 12, box.center().y() - 20, 40, 40);
        const QString name = row.friendInfo.displayName();
        m_pictures->paintAvatar(painter, avatar,
            { .pictureUrl = row.friendInfo.avatarUrl.value_or(QString()), .initials = AvatarFace::initialOf(name) },
            { .fill = m_style.avatarFill, .initials = m_style.friendName, .mark = m_style.friendName.color });
        painter.setFont(m_style.friendName.font());
        painter.setPen(m_style.friendName.color);

        const double endWidth = 84;
        const QRectF end(box.right() - 12 - endWidth, box.center().y() - 16, endWidth, 32);
        const QFontMetrics metrics(m_style.friendName.font());
        // At a width of 320 the avatar ends at 52.5 and the end area starts at 223.5, so the name
        // gets 151 from 64.5 on and stops 8 short of the end area.
        const QRectF nameBox(avatar.right() + 12, box.top(), end.left() - avatar.right() - 20, box.height());
        painter.drawText(
            nameBox, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(name, Qt::ElideRight, int(nameBox.width())));

        switch (row.state) {
        case State::inviting: {
            const QRectF spin(end.right() - 40, end.center().y() - 10, 20, 20);
            painter.setPen(QPen(m_style.accent, 2.5, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            // Qt counts arcs in sixteenths of a degree, negative being clockwise: three quarters
            // of a circle from twelve o'clock.
            painter.drawArc(spin, 90 * 16, -270 * 16);
            break;
        }
        case State::invited:
            MaterialIcons::paint(painter, QRectF(end.right() - 44, end.center().y() - 14, 28, 28), MaterialIcon::check,
                m_style.invitedCheck);
            break;
        case State::invite:
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_style.accent);
            painter.drawRoundedRect(end, 16, 16);
            painter.setFont(m_style.pillLabel.font());
            painter.setPen(m_style.pillLabel.color);
            painter.drawText(end, Qt::AlignCenter, QStringLiteral("Invite"));
            break;
        }
    }
}

void PartyFriendList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int y = int(event->position().y());
    const int index = y / (kRowHeight + kRowGap);
    // The remainder tells a row from the gap below it: y = 70 leaves 70 and hits nothing, y = 80
    // leaves 8 and taps row 1.
    if (y % (kRowHeight + kRowGap) < kRowHeight)
        tapRow(index);
}
