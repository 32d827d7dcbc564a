#include "app/widgets/dictation_style.h"

#include "packages/design_system/tokens/app_colors.h"

namespace {

DictationStyle build()
{
    const QColor recording = argb(0xFFFF6A6A);
    QColor glow = recording;
    glow.setAlpha(150);
    QColor fieldBorder = argb(BrandColors::skyBlue);
    fieldBorder.setAlpha(70);
    return {
        .idleStart = argb(0xFF9AA4B0),
        .idleEnd = argb(0xFFB9C1CA),
        .activeStart = argb(BrandColors::deepSkyBlue),
        .activeEnd = argb(BrandColors::skyBlue),
        .recordingStart = recording,
        .recordingEnd = argb(0xFFFF8A80),
        .recordingGlow = glow,
        .focusRing = argb(0xAAFFFFFF),
        .glyph = argb(AppColors::white),
        .microphone = argb(BrandColors::skyBlue),
        .listening = argb(AppColors::destructive),
        .fieldTop = argb(0xF5FFFFFF),
        .fieldBottom = argb(0xF5EAF6FF),
        .fieldBorder = fieldBorder,
        .fieldRadius = 16,
        .fieldFontSize = 15,
        .timerFontSize = 14,
        .timerFontWeight = 600,
    };
}

} // namespace

const DictationStyle& DictationStyle::standard()
{
    static const DictationStyle style = build();
    return style;
}
