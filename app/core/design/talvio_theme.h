#pragma once

#include "packages/design_system/foundation/box_shadow.h"

#include <QColor>
#include <QList>
#include <QMargins>

class QWidget;

// The app's theme tokens. The palette follows the local time of day, not the system's
// appearance: dark from 20:00 to 06:59. Every getter reads the clock anew; nothing is cached,
// and nothing watches the clock: a view takes the other palette when it is built again.
class TalvioTheme {
public:
    TalvioTheme() = delete;

    static bool isDark();

    static QColor textPrimary();
    static QColor headerIcon();
    static QColor textSecondary();
    static QColor textTertiary();
    static QColor textHint();
    static QColor iconSecondary();
    static QColor chevronColor();
    static QColor cursorColor();
    static QColor scaffoldBg();
    static QColor cardBg();
    static QColor cardBorder();
    static QColor outlineBorder();
    static QColor divider();
    static QColor modalBg();
    static QColor inputFill();
    static QColor inputBorder();
    static QColor avatarFallbackBg();
    static QColor readabilityScrim();
    static QColor faintFill();
    static QColor strongFill();
    static QColor drawerBg();
    static QColor drawerActiveItemText();
    static QColor drawerInactiveItemBorder();
    static QColor drawerInactiveItemBg();
    static QColor drawerSearchBorder();
    static QColor drawerSearchFill();
    // The sessions drawer draws inactive titles like primary text and time stamps like
    // secondary text.
    static QColor drawerInactiveItemText();
    static QColor drawerTimestampText();
    // Secondary text on a surface that stays light at every hour (the dictation field).
    static QColor textSecondaryOnLight();

    static double glowOpacityTopRight();
    static double glowOpacityBottomLeft();

    // No shadow in the dark palette; two soft ones in the light palette.
    static QList<BoxShadow> cardShadow();

    // child in the theme's translucent card (see GlassCard); the card takes ownership of child.
    static QWidget* glassCard(
        QWidget* child, const QMargins& padding = {}, const QMargins& margin = {}, double borderRadius = 20.0);

private:
    static QColor pick(QRgb dark, QRgb light);
};
