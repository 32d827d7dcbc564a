#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the group rooms: the room browser is dark in either palette; the create screen
// follows the palette. Selected and primary controls use the brand's magenta.
struct RoomsStyle {
    QColor accent;
    QColor onAccent;
    QColor accentTint; // icon circles
    QColor snackBar; // every snack bar of both screens

    // The room browser.
    QColor browserPage;
    QColor browserIcon;
    QColor browserField;
    QColor browserFieldBorder;
    QColor browserCard;
    QColor browserCardBorder;
    QColor browserMuted;
    QColor browserChip;
    QColor browserFaintCircle;
    TextStyle browserTitle;
    TextStyle browserFieldText;
    TextStyle browserHeadline;
    TextStyle browserBody;
    TextStyle browserHint;
    TextStyle cardName;
    TextStyle cardMeta;
    TextStyle chipText;
    TextStyle avatarLetter;
    TextStyle pillLabel;

    // The create screen.
    QColor page;
    QColor icon;
    QColor field;
    QColor fieldBorder;
    QColor card;
    QColor cardBorder;
    QColor muted;
    QColor createdDot;
    TextStyle title;
    TextStyle headline;
    TextStyle body;
    TextStyle label;
    TextStyle fieldText;
    TextStyle button;
    TextStyle helpRow;
    TextStyle helpLine;
    TextStyle link;
    TextStyle groupName;
    TextStyle createdNote;
    TextStyle codeLabel;
    TextStyle code;
    TextStyle bigInitial;
    TextStyle secondaryButton;

    static RoomsStyle current();
};
