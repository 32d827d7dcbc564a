#include "app/widgets/avatar_face.h"

#include "app/utils/text_cut.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QImage>
#include <QPainter>

QString AvatarFace::initialOf(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("?") : TextCut::firstCharacter(name).toUpper();
}

void paintAvatarCircle(
    QPainter& painter, const QRectF& circle, const QImage& photo, const AvatarFace& face, const AvatarLook& look)
{
    if (!photo.isNull()) {
        painter.drawImage(circle.topLeft(), photo);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawEllipse(circle);
    if (!face.initials.isEmpty()) {
        painter.setFont(look.initials.font());
        painter.setPen(look.initials.color);
        painter.drawText(circle, Qt::AlignCenter, face.initials);
    } else {
        const double side = circle.width() * look.markShare;
        MaterialIcons::paint(painter, QRectF(circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
            face.mark == AvatarFace::Mark::group ? MaterialIcon::people_outline : MaterialIcon::person_outline,
            look.mark);
    }
    painter.restore();
}
