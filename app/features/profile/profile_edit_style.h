#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the profile editor and its sheets in the light or dark palette.
struct ProfileEditStyle {
    QColor background;
    QColor scrim;
    QColor headerIcon;
    TextStyle title;
    QColor accent;
    QColor accentDeep;
    QColor accentLight;
    int avatarSize;
    int ringWidth;
    int ringTurnMs;
    QColor avatarFallback;
    QColor avatarIcon;
    QColor veil;
    QColor badgeIcon;
    TextStyle avatarLabel;
    QColor cardFill;
    QColor cardBorder;
    int cardRadius;
    QColor complete;
    QColor completeTint;
    QColor gaugeTrack;
    TextStyle cardTitle;
    TextStyle cardLine;
    TextStyle fieldLabel;
    TextStyle fieldText;
    QColor fieldFill;
    QColor fieldBorder;
    QColor hint;
    QColor iconMuted;
    int fieldHeight;
    int fieldRadius;
    TextStyle chip;
    QColor chipFill;
    TextStyle lockLine;
    TextStyle bioSubtitle;
    TextStyle buttonLabel;
    QColor buttonBusy;
    QColor buttonBusyText;
    TextStyle tip;
    TextStyle counter;
    QColor counterWarning;
    TextStyle status;
    QColor statusIdle;
    QColor statusSaving;
    QColor statusSaved;
    QColor statusLocal;
    QColor sheetBackground;
    QColor sheetHandle;
    TextStyle sheetTitle;
    TextStyle sheetLine;
    TextStyle sheetBody;
    QColor optionFill;
    QColor numberFill;
    QColor numberText;
    QColor removeText;
    QColor currentTint;
    QColor newTint;
    QColor snackFailure;
    QColor snackBioFailure;
    QColor snackSuccess;
    QColor snackText;
    int entryMs;
    // How far below its place the content starts, as a share of the screen's height.
    double entrySlide;
    int contentMaxWidth;

    // The style of the palette in effect now.
    static const ProfileEditStyle& standard();
};
