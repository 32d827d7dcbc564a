#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>
#include <QString>

class QImage;
class QPainter;
class QRectF;

// Who an avatar stands for: the address of their photo (may be empty) and what shows until the
// photo is here, or instead of it: the initials, else the person or group mark.
struct AvatarFace {
    enum class Mark { person, group };

    QString pictureUrl {};
    QString initials {};
    Mark mark = Mark::person;

    // The first character of name in capitals; "?" for an empty name.
    static QString initialOf(const QString& name);
};

// How an avatar's stand-in looks: the circle's fill, the initials' text, the mark's colour and
// its share of the diameter.
struct AvatarLook {
    QColor fill {};
    TextStyle initials {};
    QColor mark {};
    double markShare = 0.5;
};

// The avatar in circle: the photo (already cut to the circle), or the stand-in on the fill.
void paintAvatarCircle(
    QPainter& painter, const QRectF& circle, const QImage& photo, const AvatarFace& face, const AvatarLook& look);
