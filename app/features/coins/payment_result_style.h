#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the payment result page: a dark page with one centred column, a round badge in
// the outcome's colour, the balance chip and the full-width "Continue".
struct PaymentResultStyle {
    QColor page;
    int sideMargin;
    QColor spinner;
    QColor success;
    QColor cancelled;
    double badgeTintOpacity;
    int badgeSize;
    int badgeIconSize;
    TextStyle title;
    TextStyle message;
    TextStyle loading;
    QColor chipFill;
    QColor chipBorder;
    QColor coin;
    int chipRadius;
    int chipIconSize;
    TextStyle chipText;
    QColor buttonFill;
    QColor buttonText;
    int buttonHeight;
    int buttonRadius;
    TextStyle buttonLabel;

    static const PaymentResultStyle& standard();
};
