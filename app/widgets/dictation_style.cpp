#include "app/widgets/dictation_style.h"

#include "packages/design_system/tokens/app_colors.h"

namespace {

DictationStyle dictationStyle()
{
    const QColor recording = argb(AppColors::coral);
    QColor glow = recording;
    glow.setAlpha(150);
    QColor fieldBorder = argb(BrandColors::skyBlue);
    fieldBorder.setAlpha(70);
    return {
        .idleStart = argb(AppColors::slate),
        .idleEnd = argb(AppColors::silver),
        .activeStart = argb(BrandColors::deepSkyBlue),
        .activeEnd = argb(BrandColors::skyBlue),
        .recordingStart = recording,
        .recordingEnd = argb(AppColors::salmon),
        .recordingGlow = glow,
        .focusRing = argb(AppColors::white67),
        .glyph = argb(AppColors::white),
        .microphone = argb(BrandColors::skyBlue),
        .listening = argb(AppColors::destructive),
        .fieldTop = argb(AppColors::white96),
        .fieldBottom = argb(AppColors::iceBlue96),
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
    static const DictationStyle style = dictationStyle();
    return style;
}
