#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the notification settings page: section headings on the page, the reasons card
// with its magenta bullets, and the device-token dialog's grey monospace box.
struct NotificationSettingsStyle {
    int pagePadding;
    int sectionGap;
    int headingGap;
    TextStyle heading;
    int reasonsPadding;
    int reasonsGap;
    TextStyle reasonsTitle;
    TextStyle bullet;
    QColor bulletMark;
    TextStyle privacyNote;
    TextStyle tokenIntro;
    TextStyle token;
    QColor tokenBox;
    int tokenBoxRadius;
    int tokenBoxPadding;
    int mainIconSize;

    // Built from the theme of the moment (its dark values at night).
    static NotificationSettingsStyle current();
};
