#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the banned-user notice: dark with white text in either palette, a red block sign,
// an orange time notice, the appeal in the brand's magenta.
struct BannedUserStyle {
    QColor backgroundTop;
    QColor backgroundBottom;
    QColor accent; // the block sign
    QColor accentDisc;
    int discSize;
    int iconSize;
    TextStyle title;
    TextStyle message;
    QColor notice; // time remaining
    QColor noticeFill;
    TextStyle noticeText;
    QColor cardFill;
    QColor cardBorder;
    int cardRadius;
    TextStyle cardHeading;
    TextStyle cardText;
    QColor info;
    QColor appealFill;
    QColor outline;
    TextStyle buttonLabel;
    TextStyle signOutLabel;
    int buttonHeight;
    int buttonRadius;
    int maxContentWidth;
    // The appeal dialog's e-mail box.
    QColor emailFill;
    TextStyle emailText;
    TextStyle dialogText;

    static const BannedUserStyle& standard();
};
