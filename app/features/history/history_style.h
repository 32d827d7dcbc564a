#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the match history, the session detail and its clips tab, read from the theme for
// the current palette.
struct HistoryStyle {
    QColor brand;
    QColor brandEnd; // the far end of the brand gradient
    QColor green;
    QColor orange;
    QColor red;
    QColor lightRed; // the menu's report and block rows
    QColor onAccent;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor cardBg;
    QColor cardBorder;
    QColor avatarFill;
    QColor icon;
    QColor faintFill;
    QColor strongFill;
    QColor modalBg;
    QColor veil; // over the glow in the dark palette
    QColor mediaPlaceholder;
    QColor playBadge;
    int cardRadius;
    int rowHeight;
    int rowAvatar;
    int detailAvatar;
    int ringWidth;
    int headerHeight;
    int pillHeight;
    int gap;
    TextStyle title;
    TextStyle name;
    TextStyle meta;
    TextStyle chip;
    TextStyle badge;
    TextStyle partnerName;
    TextStyle partnerMeta;
    TextStyle button;
    TextStyle tab;
    TextStyle stateTitle;
    TextStyle stateText;
    TextStyle caption;
    TextStyle menuRow;

    static HistoryStyle standard();
};
