#include "app/features/social/friends/friend_avatar.h"

#include "app/features/social/dm_glyphs.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>
#include <QPainterPath>

FriendAvatar::FriendAvatar(const FriendsStyle& style, int diameter, const QString& pictureUrl, const QString& letter,
    QWidget* parent, Kind kind)
    : QWidget(parent)
    , m_style(style)
    , m_diameter(diameter)
    , m_letter(letter)
    , m_kind(kind)
{
    setFixedSize(diameter + 4, diameter + 4);
    if (kind == Kind::picture && !pictureUrl.isEmpty()) {
        NetworkImageLoader::instance().load(pictureUrl, this, [this](const QImage& picture) {
            m_picture = picture;
            update();
        });
    }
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
    p.setPen(Qt::NoPen);
    p.setBrush(m_kind == Kind::blocked ? m_style.divider : m_style.avatarFill);
    p.drawEllipse(circle);
    if (m_kind == Kind::blocked) {
        paintDmGlyph(p, circle.adjusted(m_diameter * 0.27, m_diameter * 0.27, -m_diameter * 0.27, -m_diameter * 0.27),
            DmGlyph::blockSign, m_style.muted);
    } else if (!m_picture.isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        p.save();
        p.setClipPath(clip);
        const QImage fitted
            = m_picture.scaled(circle.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(circle.center() - QPointF(fitted.width() / 2.0, fitted.height() / 2.0), fitted);
        p.restore();
    } else if (!m_letter.isEmpty()) {
        QFont font = m_style.name.font();
        font.setPixelSize(int(m_diameter * 0.42));
        p.setFont(font);
        p.setPen(m_style.icon);
        p.drawText(circle, Qt::AlignCenter, m_letter);
    } else {
        MaterialIcons::paint(p,
            circle.adjusted(m_diameter * 0.25, m_diameter * 0.25, -m_diameter * 0.25, -m_diameter * 0.25),
            MaterialIcon::person_outline, m_style.icon);
    }
    if (m_newDot) {
        const QRectF dot(circle.right() - 10, circle.top() - 1, 12, 12);
        p.setBrush(m_style.newDot);
        p.setPen(QPen(m_style.page, 2));
        p.drawEllipse(dot);
    }
}

QString friendAvatarLetter(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}
