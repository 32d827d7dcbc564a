#pragma once

#include <QColor>

// The look of the dictation controls: the round microphone button (grey when idle, blue when
// active, red while recording) and the dictation field with its timer.
struct DictationStyle {
    QColor idleStart;
    QColor idleEnd;
    QColor activeStart;
    QColor activeEnd;
    QColor recordingStart;
    QColor recordingEnd;
    // The glow around the button while recording, at its strongest.
    QColor recordingGlow;
    QColor focusRing;
    QColor glyph;

    QColor microphone;
    QColor listening;
    QColor fieldTop;
    QColor fieldBottom;
    QColor fieldBorder;
    double fieldRadius;
    int fieldFontSize;
    int timerFontSize;
    int timerFontWeight;

    static const DictationStyle& standard();
};
