/*
 * Draws a round avatar inside a slightly larger fixed square, leaving the picture and its
 * fallbacks to ViewPictures. A blocked avatar bypasses that and draws its sign directly; the "new"
 * dot goes on top of either kind.
 */
#include "app/features/social/friends/friend_avatar.h"

#include "app/features/social/dm_glyphs.h"
#include "app/utils/text_cut.h"
#include "app/widgets/view_pictures.h"

#include <QPainter>

// Holds style by reference, so it must outlive the widget. A blocked avatar drops the picture's
// address at once.
FriendAvatar::FriendAvatar(const FriendsStyle& style, int diameter, const QString& pictureUrl, const QString& letter,
    QWidget* parent, Kind kind)
    : QWidget(parent)
    , m_style(style)
    , m_diameter(diameter)
    , m_pictureUrl(kind == Kind::picture ? pictureUrl : QString())
    , m_letter(letter)
    , m_kind(kind)
    , m_pictures(new ViewPictures(this, this))
{
    // Leaves 2 px around the circle, into which the dot reaches. With a diameter of 48 the widget
    // is 52 px wide and the dot spans x from 40 to 52.
    setFixedSize(diameter + 4, diameter + 4);
}

void FriendAvatar::setNewDot(bool shown)
{
    m_newDot = shown;
    update();
}

void FriendAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(2, 2, m_diameter, m_diameter);
    if (m_kind == Kind::blocked) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_style.divider);
        p.drawEllipse(circle);
        paintDmGlyph(p, circle.adjusted(m_diameter * 0.27, m_diameter * 0.27, -m_diameter * 0.27, -m_diameter * 0.27),
            DmGlyph::blockSign, m_style.muted);
    } else {
        TextStyle letter = m_style.name.withColor(m_style.icon);
        letter.fontSize = int(m_diameter * 0.42);
        m_pictures->paintAvatar(p, circle, { .pictureUrl = m_pictureUrl, .initials = m_letter },
            { .fill = m_style.avatarFill, .initials = letter, .mark = m_style.icon });
    }
    if (m_newDot) {
        const QRectF dot(circle.right() - 10, circle.top() - 1, 12, 12);
        p.setBrush(m_style.newDot);
        // An outline in the page's colour sets the dot apart from the picture.
        p.setPen(QPen(m_style.page, 2));
        p.drawEllipse(dot);
    }
}

// Trims first, so " ana" gives "A" and a name of spaces alone counts as empty.
QString friendAvatarLetter(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : TextCut::firstCharacter(trimmed).toUpper();
}
