#pragma once

#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the credits wallet: white cards on the theme's page, the options a balance covers in
// the wallet's blue and the others in grey. Built from the theme of the moment (the page is light
// by day, dark by night).
struct CreditsWalletStyle {
    QColor page;
    QColor card;
    QColor cardBorder;
    int cardRadius;
    int padding;
    QColor accent;
    QColor unavailable;
    QColor error;
    QColor warningFill;
    QColor dialogCard;
    QColor onAccent;
    QColor spinner;
    TextStyle balanceLabel;
    TextStyle balance;
    TextStyle totals;
    TextStyle cardTitle;
    TextStyle line;
    TextStyle heading;
    TextStyle optionTitle;
    TextStyle optionSubtitle;
    TextStyle cost;
    TextStyle errorText;
    TextStyle dialogTitle;
    TextStyle dialogBody;
    TextStyle button;

    // A button in the accent colour, grey while disabled.
    FilledButton::Style accentButton(double height, double radius) const;

    static CreditsWalletStyle current();
};
