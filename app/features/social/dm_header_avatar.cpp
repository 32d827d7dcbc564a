/*
 * Paints a 40 x 40 circle for the other side of a conversation, a face from ViewPictures under an
 * outline, and passes a release inside it to the stored callback.
 */
#include "app/features/social/dm_header_avatar.h"

#include "app/widgets/view_pictures.h"

#include <QMouseEvent>
#include <QPainter>

DmHeaderAvatar::DmHeaderAvatar(
    bool isGroup, const QString& avatar, const QColor& fill, const QColor& outline, const QColor& icon, QWidget* parent)
    : QWidget(parent)
    , m_isGroup(isGroup)
    , m_avatar(isGroup ? QString() : avatar)
    , m_fill(fill)
    , m_outline(outline)
    , m_icon(icon)
    , m_pictures(new ViewPictures(this, this))
{
    setObjectName(QStringLiteral("headerAvatar"));
    setFixedSize(40, 40);
}

void DmHeaderAvatar::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DmHeaderAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel in on each side leaves a circle 38 across, which keeps the outline within the
    // widget; markShare divides by the same 38.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    m_pictures->paintAvatar(p, circle,
        { .pictureUrl = m_avatar, .mark = m_isGroup ? AvatarFace::Mark::group : AvatarFace::Mark::person },
        { .fill = m_fill, .mark = m_icon, .markShare = 22.0 / 38.0 });
    p.setPen(QPen(m_outline, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
}

void DmHeaderAvatar::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the widget is dropped, so a press can be dragged away to cancel it.
    if (m_onTap && rect().contains(event->position().toPoint()))
        m_onTap();
}
