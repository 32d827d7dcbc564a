/*
 * Gathers the colours, text styles, sizes and durations of the matchmaking screens into one value,
 * so that the views hold no design numbers of their own for these. Two local helpers build the
 * text and button styles, and current() combines them with the theme's colours and the fixed brand
 * colours. Nothing is cached: each call builds a new style from what the theme returns at that
 * moment, and a copy that a caller keeps does not follow later changes.
 */
#include "app/features/connect/matchmaking_waiting_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Shortens the many text entries below. A caller that gives no height passes 0.0 on to TextStyle,
// as the chip, button and caption texts do.
TextStyle waitingStyleText(const QString& family, double size, int weight, const QColor& color, double height = 0.0)
{
    return TextStyle { .fontFamily = family, .fontSize = size, .fontWeight = weight, .height = height, .color = color };
}

// The shape shared by the buttons of these screens, which differ in fill and foreground. Callers
// that want another shape change the returned copy, as the pill button does.
FilledButton::Style waitingButton(const QColor& fill, const QColor& foreground)
{
    FilledButton::Style style;
    style.fill = fill;
    // The disabled colours equal the enabled ones, so a button does not change its colours when it
    // is disabled. A view that wants the difference to show has to express it in some other way.
    style.disabledFill = fill;
    style.foreground = foreground;
    style.disabledForeground = foreground;
    style.height = 52;
    // Half of the height of 52, which makes the ends full half circles. The two values have to
    // change together to keep that shape.
    style.radius = 26;
    style.horizontalPadding = 24;
    // The label carries its own colour besides style.foreground. Both come from the same argument
    // here, so code that recolours a finished style should set both.
    style.label = waitingStyleText(FontFamilies::poppins, 16, 600, foreground);
    // The button takes the width it is given, not that of its label, so stacked buttons line up.
    style.fullWidth = true;
    style.haptic = true;
    return style;
}

} // namespace

// Safe values to copy are returned, not references, so a caller may hold the result for as long as
// it likes. Code that should follow the theme has to call this again, as the waiting screen's
// paintEvent() does on each paint.
MatchmakingWaitingStyle MatchmakingWaitingStyle::current()
{
    // Designated initialisers must keep the order in which the struct declares its fields.
    // glowStrength is the upper right glow's opacity relative to 0.25: 0.25 gives 1.0 and 0.125
    // gives 0.5. The mask in avatarRing keeps the colour bits and only the top bit of alpha, so an
    // alpha of FF becomes 80, about half opaque. The cancel, gradient and text buttons get a
    // transparent fill, so what lies behind them shows through unless the view paints something
    // there.
    return {
        .page = TalvioTheme::scaffoldBg(),
        .pagePadding = QMargins(24, 48, 24, 40),
        .columnWidth = 340,
        .spacing = 14,
        .buttonGap = 12,
        .headline = waitingStyleText(FontFamilies::chillax, 28, 700, TalvioTheme::textPrimary(), 1.2),
        .detail = waitingStyleText(FontFamilies::poppins, 15, 500, TalvioTheme::textSecondary(), 1.4),
        .primaryButton = waitingButton(argb(BrandColors::magenta), argb(AppColors::white)),
        .secondaryButton = waitingButton(TalvioTheme::cardBg(), TalvioTheme::textPrimary()),
        .noticeCard = TalvioTheme::modalBg(),
        .noticeBorder = TalvioTheme::cardBorder(),
        .noticeRadius = 20,
        .noticePadding = QMargins(20, 22, 20, 22),
        .noticeWidth = 340,
        .noticeLift = 80,
        .noticeIcon = argb(BrandColors::magenta),
        .noticeIconSize = 36,
        .noticeGap = 12,
        .noticeText = waitingStyleText(FontFamilies::poppins, 15, 600, TalvioTheme::textPrimary(), 1.4),
        .noticeEnterMs = 300,
        .noticeSlide = 0.3,
        .brand = argb(BrandColors::magenta),
        .brandLight = argb(AppColors::rose),
        .darkMagenta = argb(AppColors::darkMagenta),
        .particleTint = argb(AppColors::raspberry),
        .particleLight = argb(AppColors::white),
        .scrim = TalvioTheme::readabilityScrim(),
        .glowTopRight = TalvioTheme::glowOpacityTopRight(),
        .glowBottomLeft = TalvioTheme::glowOpacityBottomLeft(),
        .glowStrength = TalvioTheme::glowOpacityTopRight() / 0.25,
        .radarSize = 220,
        .radarDisc = 130,
        .tip = waitingStyleText(FontFamilies::chillax, 26, 700, TalvioTheme::textPrimary(), 1.25),
        .tipSlideMs = 500,
        .tipSlide = 0.2,
        .chipFill = TalvioTheme::faintFill(),
        .chipBorder = TalvioTheme::cardBorder(),
        .chipText = waitingStyleText(FontFamilies::poppins, 13, 500, TalvioTheme::textSecondary()),
        .chipHeight = 32,
        .statCount = waitingStyleText(FontFamilies::poppins, 14, 700, argb(BrandColors::magenta)),
        .statLabel = waitingStyleText(FontFamilies::poppins, 13, 500, TalvioTheme::textSecondary()),
        .avatarRing = argb(BrandColors::magenta & 0x80FFFFFF),
        .countFadeMs = 200,
        .closeDiameter = 40,
        .closeFill = TalvioTheme::faintFill(),
        .closeIcon = TalvioTheme::textPrimary(),
        .cancelButton = waitingButton(QColor(Qt::transparent), TalvioTheme::textPrimary()),
        .cancelBorder = TalvioTheme::outlineBorder(),
        .alarm = argb(AppColors::error),
        .promptDisc = 96,
        .gradientButton = waitingButton(QColor(Qt::transparent), argb(AppColors::white)),
        .textButton = waitingButton(QColor(Qt::transparent), TalvioTheme::textSecondary()),
        .crossFadeMs = 400,
        .white = argb(AppColors::white),
        .black = argb(AppColors::black),
        .frostedPill = argb(AppColors::white25),
        .frostedBorder = argb(AppColors::white30),
        .onPhoto = argb(AppColors::white),
        .previewName = waitingStyleText(FontFamilies::chillax, 16, 600, argb(AppColors::white)),
        .previewChip = waitingStyleText(FontFamilies::chillax, 14, 700, argb(AppColors::white)),
        .previewPill = waitingStyleText(FontFamilies::chillax, 14, 600, argb(AppColors::white)),
        .cardLabel = waitingStyleText(FontFamilies::chillax, 14, 600, argb(AppColors::nearBlack)),
        .cardShadow = argb(AppColors::black26),
        .peepCard = argb(AppColors::peepPink),
        .deepMagenta = argb(AppColors::deepMagenta),
        .pink = argb(AppColors::pink),
        .pinkAccent = argb(AppColors::pinkAccent),
        .skipGrey = argb(AppColors::skipGrey),
        .skipGreyLight = argb(AppColors::skipGreyLight),
        .accept = argb(AppColors::leafGreen),
        .urgent = argb(AppColors::materialRed),
        .photoPlaceholderTop = argb(AppColors::matchNight),
        .photoPlaceholderBottom = argb(AppColors::nearBlack),
        .peepAmber = argb(AppColors::peepAmber),
        .studyPurple = argb(AppColors::studyPurple),
        .studyPurpleDeep = argb(AppColors::studyPurpleDeep),
        .coral = argb(AppColors::partyCoral),
        .crimson = argb(AppColors::crimson),
        .groupTeal = argb(AppColors::groupTeal),
        .cardFill = TalvioTheme::cardBg(),
        .cardBorder = TalvioTheme::cardBorder(),
        .trackFill = TalvioTheme::faintFill(),
        .viewTitle = waitingStyleText(FontFamilies::chillax, 26, 700, TalvioTheme::textPrimary(), 1.25),
        .viewBody = waitingStyleText(FontFamilies::poppins, 15, 500, TalvioTheme::textSecondary(), 1.4),
        .viewCaption = waitingStyleText(FontFamilies::poppins, 13, 500, TalvioTheme::textTertiary()),
        .pillButton =
            [] {
                // The function is called on the spot, which allows a shared style to be adjusted
                // inside the initialiser list. It starts from the common button, so the label font
                // and the haptic setting carry over.
                FilledButton::Style pill = waitingButton(TalvioTheme::faintFill(), TalvioTheme::textPrimary());
                // Lets the width follow the label, which is why the side padding below is wider
                // than the usual 24.
                pill.fullWidth = false;
                pill.height = 44;
                // Again half the height, 22 of 44, so the lower button keeps its round ends. The
                // 26 inherited from the common style belongs to a height of 52.
                pill.radius = 22;
                pill.horizontalPadding = 32;
                return pill;
            }(),
    };
}
