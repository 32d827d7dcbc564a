#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the native room's plain call view and its notices. The room is dark at any hour.
struct NativeRoomStyle {
    QColor page;
    TextStyle title;
    TextStyle status;
    TextStyle timer;
    QColor pill;
    int pillRadius;
    int buttonSize;
    TextStyle button;
    QColor glass;
    QColor heart;
    QColor endCall;
    TextStyle notice;
    QColor noticeInk;
    QColor plainNotice;
    QColor successNotice;
    QColor failureNotice;
    QColor pinkNotice;

    static const NativeRoomStyle& standard();
};
