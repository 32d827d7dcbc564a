#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>
#include <QMargins>

// The look of the side menu: white entries on the brand's magenta panel.
struct SideMenuStyle {
    QColor panel;
    QColor foreground;
    QColor chevron;
    TextStyle itemTitle;
    double itemIconSize;
    double chevronSize;
    double itemRadius;
    // Between the entry's box and the edge of its row, where its ink shows.
    QMarginsF itemInset;
    double loaderStroke;
    double loaderSize;

    static const SideMenuStyle& standard();
};
