#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the reels page: white on black over the video, the same in either palette.
struct ReelsStyle {
    QColor page;
    QColor ink;
    QColor dimInk;
    QColor faint;
    QColor liked;
    QColor scrim;
    QColor chip;
    QColor playMark;
    QColor sheet;
    QColor accent;
    TextStyle names;
    TextStyle caption;
    TextStyle chipText;
    TextStyle label;
    TextStyle title;
    TextStyle body;
    TextStyle rowTitle;
    TextStyle rowText;

    static const ReelsStyle& current();
};
