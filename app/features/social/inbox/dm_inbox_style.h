#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the inbox and the party invites screen, for the palette of the hour.
struct DmInboxStyle {
    QColor page;
    // Black at 18 % over the glow in the dark palette; clear in the light one.
    QColor scrim;
    QColor icon;
    QColor accent;
    QColor onAccent;
    TextStyle title;
    int barHeight;
    int sideMargin;

    // The card around the list.
    int cardRadius;
    QColor cardFill;
    QColor cardBorder;
    int cardBlurSigma;

    // Rows.
    int rowHeight;
    int rowPadH;
    int avatarRadius;
    QColor avatarFill;
    QColor avatarIcon;
    TextStyle avatarInitials;
    TextStyle rowTitle;
    int rowTitleUnreadWeight;
    TextStyle preview;
    TextStyle previewUnread;
    TextStyle time;
    QColor markIcon;
    int badgeHeight;
    TextStyle badgeText;
    int dotSize;
    QColor highlight;
    QColor favourite;
    QColor divider;

    // Empty and loading views.
    TextStyle emptyTitle;
    TextStyle emptyLine;
    QColor emptyIcon;
    int pullThreshold;
    qint64 entryMs;

    // Party invite cards.
    int inviteGap;
    int invitePad;
    int inviteRadius;
    QColor inviteFill;
    QColor inviteBorder;
    QColor inviteActiveBorder;
    TextStyle inviteEmoji;
    TextStyle inviteLabel;
    TextStyle inviteFrom;
    TextStyle inviteTime;
    QColor chipFill;
    TextStyle chipText;
    QColor active;
    QColor ended;
    QColor checking;
    TextStyle badgeLabel;
    TextStyle sent;
    TextStyle expired;
    TextStyle joinLabel;
    int joinHeight;

    // The controls: the filter chip, the search bar, the sheets and the compose picker.
    QColor filterChipFill;
    QColor chipBorder;
    TextStyle filterChip;
    QColor fieldFill;
    QColor fieldBorder;
    TextStyle field;
    QColor hint;
    QColor sheetFill;
    QColor handle;
    TextStyle sheetTitle;
    TextStyle sheetRow;
    int sheetRadius;
    int sheetRowHeight;
    QColor danger;
    QColor partyBadge;
    QColor ring;
    int pickerRowHeight;
    int pickerAvatarRadius;
    QColor pickerChipFill;
    TextStyle pickerChip;

    // A mute's snack bar with its Undo.
    static constexpr qint64 kMuteSnackMs = 2000;

    static DmInboxStyle current();
};
