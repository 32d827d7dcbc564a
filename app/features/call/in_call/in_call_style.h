#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>
#include <QString>

// The look of the in-call features' views: the chat panel and sheets, the icebreaker deck, the
// photo button and overlays, the options sheets and the report dialog. The overlays sit on video
// and the sheets are the call's own white panels, so they are the same in light and dark.
struct InCallStyle {
    // ---- shared ----
    QColor accent; // the local user's magenta
    QColor white;
    QColor success; // notices that went well, the photo pill
    QColor failure; // notices that did not
    QColor plainNotice;
    QColor sheet; // the white sheets
    QColor sheetText;
    QColor sheetMuted;
    QColor sheetHandle;
    QColor sheetField;
    int sheetRadius;
    TextStyle sheetTitle;
    TextStyle sheetBody;
    TextStyle noticeText;

    // ---- chat ----
    QColor panel; // black at 85 %
    QColor panelBorder; // magenta at 40 %
    int panelRadius;
    int panelMaxHeight;
    QColor partnerBubble;
    QColor typingPartner;
    QColor typingBorder;
    QColor dot;
    QColor dotGlow;
    QColor chip;
    QColor field;
    QColor fieldHint;
    QColor emptyIcon;
    QColor localSpeaker;
    TextStyle header;
    TextStyle bubbleName;
    TextStyle bubbleText;
    TextStyle bubbleTime;
    TextStyle emptyTitle;
    TextStyle emptyText;

    // ---- icebreaker ----
    QColor deckPanel;
    QColor translucent;
    QColor chipOnCard;
    QColor dotInactive;
    TextStyle deckTitle;
    TextStyle cardCategory;
    TextStyle cardQuestion;

    // ---- photo ----
    QColor approve; // green at 90 %
    QColor deny; // red at 90 %
    QColor pendingIcon; // orange
    QColor veil; // black at 30 %
    QColor countdownShadow;
    QColor flash;
    TextStyle countdown;
    TextStyle prompt;

    // ---- report and block ----
    QColor danger;
    QColor dangerTint;
    QColor rowBorder;
    QColor dialog; // the report dialog's dark panel
    QColor dialogField;
    QColor dialogText;
    QColor dialogMuted;
    QColor infoTint;
    QColor info;
    QColor errorTint;
    TextStyle dialogTitle;
    TextStyle dialogLabel;

    static const InCallStyle& standard();
    // The colour of an icebreaker category; the brand magenta for any other.
    QColor categoryColour(const QString& category) const;
};
