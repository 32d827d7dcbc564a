#pragma once

#include <QColor>

// The look of the app's modal dialog: a white card over a dark barrier, its primary action in
// the brand's magenta (red when it destroys), its other actions in pale grey.
struct DialogStyle {
    QColor card;
    int cardRadius;
    QColor barrier;
    QColor title;
    int titleFontSize;
    QColor message;
    int messageFontSize;
    QColor accent;
    QColor destructive;
    QColor secondary;
    QColor onAccent;
    int actionFontSize;
    int actionRadius;
    int textActionFontSize;

    static const DialogStyle& standard();
};
