#pragma once

#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the settings pages, by day and by night: the settings list with its glass cards,
// the support form, the personal data page and the magenta developer options page.
struct SettingsStyle {
    // The settings list.
    int pagePadding;
    int cardGap;
    TextStyle title;
    QColor headerIcon;
    int cardPadding;
    QColor cardFill;
    QColor cardRim;
    double cardRadius;
    int tileSize;
    double tileRadius;
    double tileTint;
    TextStyle cardTitle;
    TextStyle rowTitle;
    TextStyle rowSubtitle;
    QColor rowIcon;
    QColor chevron;
    QColor divider;
    QColor rowPressed;
    QColor aiAccent;
    QColor accountAccent;
    QColor preferencesAccent;
    QColor developerAccent;
    qint64 entryMs;
    double entrySlide;

    // The support form.
    TextStyle heading;
    TextStyle intro;
    int dropdownHeight;
    int dropdownListGap;
    double dropdownRadius;
    TextStyle dropdownText;
    QColor dropdownHint;
    QColor dropdownFill;
    QColor dropdownBorder;
    QColor dropdownOpenBorder;
    QColor fieldHint;

    // The personal data page: white at every hour, with the light palette's ink.
    QColor personalDataPage;
    TextStyle sectionTitle;
    TextStyle sectionLine;
    TextStyle fieldLabel;
    TextStyle fieldText;
    QColor fieldFill;
    QColor fieldBorder;
    QColor fieldFocus;
    int fieldHeight;
    int fieldRadius;
    FilledButton::Style updateButton;
    TextStyle switchTitle;
    TextStyle switchLine;
    QColor rule;
    TextStyle deleteTitle;
    TextStyle deleteLine;
    TextStyle deleteWarning;
    QColor deleteArrow;

    // The developer options page.
    QColor developerPage;
    QColor developerCard;
    QColor developerCardBorder;
    double developerCardRadius;
    TextStyle developerWarning;
    TextStyle developerText;
    TextStyle developerCardTitle;
    TextStyle developerCardLine;
    TextStyle developerNote;
    QColor radioRing;

    // Built from the theme of the moment.
    static SettingsStyle current();
};
