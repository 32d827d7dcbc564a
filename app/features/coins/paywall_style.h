/*
 * Gathers the colours, sizes, timings and text styles that the tier cards and the paywall page
 * read through one shared standard() reference, so a changed value reaches both.
 */
#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the subscription paywall: white type and translucent white cards on the brand's
// magenta with its animated backdrop, at any hour.
struct PaywallStyle {
    // Fills the whole view and also colours the check mark inside a selected card's circle.
    QColor page;
    QColor backdropAccent;
    double backdropIntensity;
    int sidePadding;
    int headerHeight;
    int closeButton;
    QColor foreground;
    QColor muted;
    QColor cardFill;
    QColor selectedFill;
    QColor cardBorder;
    QColor selectedBorder;
    int cardRadius;
    // Drawing scale of a card at selection 0; it runs to 1.0 with the selection animation.
    double unselectedScale;
    qint64 selectMs;
    QColor badgeFill;
    QColor badgeText;
    QColor active;
    QColor errorFill;
    QColor errorBorder;
    QColor overlay;
    // Used for the enabled and the disabled button alike, as is buttonText.
    QColor buttonFill;
    QColor buttonText;
    int buttonHeight;
    int buttonRadius;
    QColor successCard;
    int successRadius;
    qint64 fadeMs;
    qint64 fadeDelayMs;
    TextStyle title;
    TextStyle context;
    TextStyle tierName;
    TextStyle price;
    TextStyle perMonth;
    TextStyle benefit;
    TextStyle badge;
    TextStyle detailLabel;
    TextStyle detailValue;
    TextStyle sectionTitle;
    TextStyle note;
    TextStyle button;
    TextStyle link;
    TextStyle errorText;
    TextStyle successTitle;
    TextStyle successBody;

    static const PaywallStyle& standard();
};
