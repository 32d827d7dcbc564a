#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of voice notes and pictures in a conversation, for the palette of the hour: the
// recording bar with its meter, the voice-note and picture bubbles, the attachment sheet and the
// full-screen viewer.
struct DmMediaStyle {
    QColor accent;
    QColor accentLight;
    QColor onAccent;

    // The recording bar.
    QColor barFill;
    QColor barLine;
    QColor closeFill;
    QColor closeIcon;
    QColor recordingDot;
    TextStyle elapsed;
    QColor meterBar;
    QColor sendDisabled;
    int barButtonSize;

    // The voice-note bubble.
    int noteMaxWidth;
    int notePadH;
    int notePadV;
    int noteRadius;
    int playSize;
    int waveformHeight;
    QColor otherNoteFill;
    QColor otherNoteBorder;
    QColor ownPlayFill;
    QColor otherPlayFill;
    QColor otherPlayIcon;
    QColor ownActiveBar;
    QColor ownInactiveBar;
    QColor otherActiveBar;
    QColor otherInactiveBar;
    TextStyle ownTime;
    TextStyle otherTime;
    TextStyle ownTranscript;
    TextStyle otherTranscript;
    TextStyle ownFold;
    TextStyle otherFold;

    // The picture bubble and the viewer.
    int imageRadius;
    double imageFrame;
    QColor ownImageFrame;
    QColor otherImageFrame;
    QColor imagePlaceholder;
    QColor imageBrokenIcon;
    TextStyle imageUnavailable;
    QColor viewerBarrier;
    QColor viewerIcon;

    // The attachment sheet.
    QColor sheetFill;
    QColor sheetHandle;
    TextStyle sheetTitle;
    TextStyle optionLabel;
    QColor fileOption;
    QColor fileOptionTint;
    QColor cameraOption;
    QColor cameraOptionTint;
    int optionCircle;

    // Built for the palette of the hour.
    static DmMediaStyle current();
};
