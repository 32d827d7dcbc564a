#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the notification-permission screen: a moving magenta backdrop with white text in
// either palette, the glowing bell, the benefit rows, the white button and the sample banner.
struct NotificationPermissionStyle {
    // The backdrop's two gradient colours at the start and at the end of their blend.
    QColor gradientFirstFrom;
    QColor gradientFirstTo;
    QColor gradientSecondFrom;
    QColor gradientSecondTo;
    QColor particle;
    QColor skipFill;
    TextStyle skipText;
    QColor bellDisc;
    QColor bellGlow;
    QColor bellIcon;
    int bellDiscSize;
    int bellIconSize;
    TextStyle title;
    TextStyle message;
    QColor benefitFill;
    QColor benefitBorder;
    TextStyle benefitEmoji;
    TextStyle benefitTitle;
    TextStyle benefitText;
    QColor buttonFill;
    TextStyle buttonText;
    int buttonHeight;
    int buttonRadius;
    TextStyle laterText;
    QColor bannerFill;
    QColor bannerShadow;
    TextStyle bannerApp;
    TextStyle bannerMessage;
    TextStyle bannerTime;
    QColor badgeFill;
    TextStyle badgeText;
    QColor bannerDot;
    QColor grantedSnack;
    QColor errorSnack;
    int maxContentWidth;

    static const NotificationPermissionStyle& standard();
};
