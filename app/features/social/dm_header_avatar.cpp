#include "app/features/social/dm_header_avatar.h"

#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

DmHeaderAvatar::DmHeaderAvatar(
    bool isGroup, const QString& avatar, const QColor& fill, const QColor& outline, const QColor& icon, QWidget* parent)
    : QWidget(parent)
    , m_isGroup(isGroup)
    , m_fill(fill)
    , m_outline(outline)
    , m_icon(icon)
{
    setObjectName(QStringLiteral("headerAvatar"));
    setFixedSize(40, 40);
    if (!isGroup && !avatar.isEmpty()) {
        NetworkImageLoader::instance().load(avatar, this, [this](const QImage& picture) {
            m_picture = picture;
            update();
        });
    }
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
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(m_outline, 1.0));
    p.setBrush(m_fill);
    p.drawEllipse(circle);
    if (!m_picture.isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle.adjusted(1, 1, -1, -1));
        p.setClipPath(clip);
        const QImage fitted = m_picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(circle.center() - QPointF(fitted.width() / 2.0, fitted.height() / 2.0), fitted);
        return;
    }
    const QRectF icon(circle.center().x() - 11, circle.center().y() - 11, 22, 22);
    MaterialIcons::paint(p, icon, m_isGroup ? MaterialIcon::people_outline : MaterialIcon::person_outline, m_icon);
}

void DmHeaderAvatar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_onTap && rect().contains(event->position().toPoint()))
        m_onTap();
}
