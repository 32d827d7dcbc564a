/*
 * Builds the complete set of colours and text styles for the room browser and the create screen in
 * one call. The browser's part uses fixed night, white, pink and magenta values, while the create
 * screen's part takes most of its values from TalvioTheme. The result is a plain value: a copy
 * already held, such as the card delegate's, does not follow a later palette change, so a new look
 * needs another call and the new value handed on.
 */
#include "app/features/connect/rooms/rooms_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"
#include "packages/design_system/tokens/place_colors.h"

namespace {

// Fixes the Poppins family, so a style that needs another font has to override it afterwards, as
// the code style does.
TextStyle roomText(double size, int weight, const QColor& color)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = color };
}

} // namespace

RoomsStyle RoomsStyle::current()
{
    const QColor accent = argb(BrandColors::magenta);
    const QColor white = argb(AppColors::white);
    // The three text strengths are read once here and reused below, so headings, body texts and
    // labels of the create screen stay in step with the theme.
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    const QColor tertiary = TalvioTheme::textTertiary();
    // Starts from the common style and then switches to a monospaced font, so that the characters
    // take equal widths, with 6 of extra spacing between them.
    TextStyle code = roomText(26, 700, primary);
    code.fontFamily = QStringLiteral("DejaVu Sans Mono");
    code.letterSpacing = 6;
    // Designated initializers must follow the order of declaration in RoomsStyle. A field left out
    // compiles and silently gets its default, so a new field needs an entry here as well.
    return {
        .accent = accent,
        .onAccent = white,
        .accentTint = argb(BrandColors::magenta, 0.15),
        .snackBar = argb(PlaceColors::red700),

        .browserPage = argb(AppColors::nightPage),
        .browserIcon = white,
        .browserField = argb(AppColors::white, 0.08),
        .browserFieldBorder = argb(AppColors::white, 0.12),
        .browserCard = argb(AppColors::white, 0.06),
        .browserCardBorder = argb(AppColors::white, 0.1),
        .browserMuted = argb(AppColors::white, 0.5),
        .browserChip = argb(BrandColors::magenta, 0.22),
        .browserFaintCircle = argb(AppColors::white, 0.06),
        .browserTitle = roomText(18, 600, white),
        .browserFieldText = roomText(15, 400, white),
        .browserHeadline = roomText(20, 600, white),
        .browserBody = roomText(14, 400, argb(AppColors::white, 0.6)),
        .browserHint = roomText(13, 400, argb(AppColors::white, 0.8)),
        .cardName = roomText(15, 600, white),
        .cardMeta = roomText(12, 400, argb(AppColors::white, 0.55)),
        .chipText = roomText(10, 600, argb(AppColors::pink)),
        .avatarLetter = roomText(18, 700, white),
        .pillLabel = roomText(13, 600, white),

        .page = TalvioTheme::scaffoldBg(),
        .icon = TalvioTheme::headerIcon(),
        .field = TalvioTheme::inputFill(),
        .fieldBorder = TalvioTheme::inputBorder(),
        .card = TalvioTheme::cardBg(),
        .cardBorder = TalvioTheme::cardBorder(),
        .muted = tertiary,
        .createdDot = argb(AppColors::leafGreen),
        .title = roomText(18, 600, primary),
        .headline = roomText(22, 700, primary),
        .body = roomText(14, 400, secondary),
        .label = roomText(12, 600, tertiary),
        .fieldText = roomText(15, 400, primary),
        .button = roomText(16, 600, white),
        .helpRow = roomText(14, 500, primary),
        .helpLine = roomText(13, 400, secondary),
        .link = roomText(13, 600, accent),
        .groupName = roomText(22, 700, primary),
        .createdNote = roomText(13, 500, secondary),
        .codeLabel = roomText(11, 600, tertiary),
        .code = code,
        .bigInitial = roomText(40, 700, white),
        .secondaryButton = roomText(14, 600, primary),
    };
}
