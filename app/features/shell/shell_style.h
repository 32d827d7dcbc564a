#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the signed-in shell and its sessions drawer: the header with its tab track, pill
// and avatar, the drawer's panel, search field, rows and empty state. Magenta header by day,
// near-black from 20:00 (read anew each call).
struct ShellStyle {
    // Header.
    QColor header;
    QColor headerIcon;
    QColor tabTrack;
    QColor pill;
    QColor avatarDisc;
    TextStyle avatarInitials;
    QColor avatarRing;
    int headerHeight;
    int sideSlot;
    int gap;
    int tabBarMaxWidth;
    double cellHeight;
    double tabIconSize;
    double pillRadius;
    double avatarDiameter;
    double menuIconSize;
    QColor blobFrom;
    QColor blobTo;
    QColor page;

    // Drawer.
    QColor scrim;
    QColor drawerBase;
    QColor drawerPanel;
    TextStyle drawerTitle;
    QColor drawerIcon;
    TextStyle searchText;
    QColor searchHint;
    QColor searchIcon;
    QColor searchClear;
    QColor searchFill;
    QColor searchBorder;
    QColor cursor;
    QColor spinner;
    QColor emptyIcon;
    TextStyle emptyTitle;
    TextStyle emptyText;
    QColor activeFill;
    QColor inactiveFill;
    QColor inactiveBorder;
    TextStyle activeTitle;
    TextStyle inactiveTitle;
    TextStyle activeTime;
    TextStyle inactiveTime;
    double itemRadius;
    double itemPadding;
    double itemSpacing;
    double drawerPadding;
    double drawerWidthShare;

    static ShellStyle current();
};
