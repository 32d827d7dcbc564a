#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

class QLabel;
class QWidget;

// The look of a party's lobby, its sheets and the join-by-code screen, for the palette of the
// hour (the join screen is dark in either).
struct PartyLobbyStyle {
    QColor page;
    QColor glow; // the dark palette's backdrop
    QColor darkVeil; // over the glow
    QColor icon;
    QColor accent; // the brand's magenta
    QColor onAccent;
    TextStyle title;
    int sidePadding;

    // The context card.
    QColor cardFill;
    QColor cardBorder;
    int cardRadius;
    TextStyle cardText;

    // Members.
    int avatarSize;
    int avatarCellWidth;
    int gridSpacing;
    QColor avatarFill;
    TextStyle avatarInitial;
    TextStyle memberLabel;
    TextStyle leaderCaption;
    QColor liveRing; // a live microphone
    QColor liveGlow;
    QColor ownRing;
    int badgeSize;
    QColor mutedBadge;
    QColor liveBadge;
    QColor leaderBadge;
    QColor emptySlotFill;
    QColor emptySlotBorder;
    TextStyle emptySlotLabel;
    TextStyle emptyStateText;

    // The bottom actions.
    int actionHeight;
    QColor micFill;
    QColor micMutedFill;
    QColor micMuted;
    TextStyle startLabel;
    TextStyle waitingText;
    TextStyle searchingTitle;
    TextStyle searchingNote;

    // Sheets and dialogs.
    QColor sheetFill;
    int sheetRadius;
    QColor handle;
    TextStyle sheetTitle;
    TextStyle rowText;
    QColor mute; // "Mute"
    QColor unmute; // "Unmute"
    QColor danger;
    // What lies behind the leave question is blurred with this sigma.
    double dialogBlurSigma;

    // The invite sheet.
    QColor fieldFill;
    TextStyle fieldText;
    QColor fieldHint;
    TextStyle tabLabel;
    QColor tabInactive;
    QColor friendRowFill;
    QColor friendRowBorder;
    QColor invitedFill;
    QColor invitedBorder;
    QColor invitedCheck;
    TextStyle friendName;
    TextStyle pillLabel;
    TextStyle bodyText;
    TextStyle noteText;
    QColor linkBoxFill;
    TextStyle linkText;
    QColor copied;

    // The join-by-code screen.
    QColor joinPage;
    TextStyle joinText;
    TextStyle joinTitle;
    QColor joinError;

    static PartyLobbyStyle current();
};

// A centred, wrapping label in style, for the party's screens and sheets.
QLabel* partyLabel(const QString& text, const TextStyle& style, QWidget* parent);
