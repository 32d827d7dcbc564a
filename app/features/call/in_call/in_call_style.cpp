/*
 * Holds the colours, sizes and text styles of the in-call views in one table, built from the app's
 * colour and font tokens. The table is made once, on the first call to standard(), and shared by
 * reference from then on, so views can read it on each repaint at little cost. Category colours
 * are looked up separately by name, because they depend on the card being shown and not on a fixed
 * role.
 */
#include "app/features/call/in_call/in_call_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QHash>

namespace {

// Shortens the common case of family, size, weight and colour. It has no letter spacing parameter,
// which is why cardCategory fills in a TextStyle directly.
TextStyle inCallText(const QString& family, double size, int weight, QColor colour, double height = 0.0)
{
    return TextStyle {
        .fontFamily = family, .fontSize = size, .fontWeight = weight, .height = height, .color = colour
    };
}

InCallStyle inCallStyle()
{
    // These locals feed several roles at once: white is the sheet fill, the flash and the text on
    // dark panels. Changing one here changes each role that uses it, so give a role its own token
    // if it alone should differ.
    const QColor white = argb(AppColors::white);
    const QColor ink = argb(AppColors::darkText);
    const QString body = FontFamilies::poppins;
    // Designated initialisers must follow the order in which InCallStyle declares its fields, so a
    // new field goes at the same place in both. One that is left out still compiles and gets its
    // default value, for a QColor an invalid colour. Where argb takes a second argument it is the
    // opacity, so 0.4 means 40 %.
    return {
        .accent = argb(BrandColors::magenta),
        .white = white,
        .success = argb(AppColors::emerald),
        .failure = argb(AppColors::red),
        .plainNotice = argb(AppColors::snackBarBackground),
        .sheet = white,
        .sheetText = ink,
        .sheetMuted = argb(AppColors::greyText),
        .sheetHandle = argb(AppColors::line),
        .sheetField = argb(AppColors::paleGrey),
        .sheetRadius = 20,
        .sheetTitle = inCallText(body, 18, 700, ink),
        .sheetBody = inCallText(body, 14, 400, ink),
        .noticeText = inCallText(body, 14, 500, white),

        .panel = argb(AppColors::black85),
        .panelBorder = argb(BrandColors::magenta, 0.4),
        .panelRadius = 16,
        // The header and the input row keep their height; the last two messages scroll between.
        .panelMaxHeight = 200,
        .partnerBubble = argb(AppColors::bubbleGrey),
        .typingPartner = argb(AppColors::typingGrey),
        .typingBorder = argb(AppColors::white, 0.1),
        .dot = argb(AppColors::white, 0.95),
        .dotGlow = argb(AppColors::white, 0.35),
        .chip = argb(AppColors::white15),
        .field = argb(AppColors::white12),
        .fieldHint = argb(AppColors::white50),
        .emptyIcon = argb(AppColors::white30),
        .localSpeaker = argb(AppColors::leafGreen),
        .header = inCallText(body, 12, 700, white),
        .bubbleName = inCallText(body, 10, 700, argb(AppColors::white70)),
        .bubbleText = inCallText(body, 13, 400, white, 1.3),
        .bubbleTime = inCallText(body, 9, 400, argb(AppColors::white60)),
        .emptyTitle = inCallText(body, 13, 600, argb(AppColors::white70)),
        .emptyText = inCallText(body, 11, 400, argb(AppColors::white50)),

        .deckPanel = argb(AppColors::black70),
        .translucent = argb(AppColors::white20),
        .chipOnCard = argb(AppColors::white20),
        .dotInactive = argb(AppColors::white, 0.4),
        .deckTitle = inCallText(FontFamilies::chillax, 18, 700, white),
        .cardCategory
        = TextStyle { .fontFamily = body, .fontSize = 11, .fontWeight = 700, .letterSpacing = 1.2, .color = white },
        .cardQuestion = inCallText(body, 20, 600, white, 1.3),

        .approve = argb(AppColors::leafGreen, 0.9),
        .deny = argb(AppColors::materialRed, 0.9),
        .pendingIcon = argb(AppColors::signalOrange),
        .veil = argb(AppColors::black, 0.3),
        .countdownShadow = argb(AppColors::black54),
        .flash = white,
        .countdown = inCallText(body, 120, 800, white),
        .prompt = inCallText(body, 10, 500, argb(AppColors::white, 0.85)),

        .danger = argb(AppColors::red),
        .dangerTint = argb(AppColors::paleRed),
        .rowBorder = argb(AppColors::line),
        .dialog = argb(AppColors::reportPanel),
        .dialogField = argb(AppColors::white8),
        .dialogText = white,
        .dialogMuted = argb(AppColors::white60),
        .infoTint = argb(AppColors::connectionBlue, 0.15),
        .info = argb(AppColors::lightBlue),
        .errorTint = argb(AppColors::red, 0.15),
        .dialogTitle = inCallText(body, 20, 700, white),
        .dialogLabel = inCallText(body, 14, 500, argb(AppColors::white70)),
    };
}

} // namespace

const InCallStyle& InCallStyle::standard()
{
    // A function-local static is initialised once, even with concurrent first calls, and lives
    // until the program ends, so callers may keep the reference.
    static const InCallStyle style = inCallStyle();
    return style;
}

// The match is exact and case-sensitive: "Dreams" finds its blue, while "dreams" or an empty name
// falls back to magenta.
QColor InCallStyle::categoryColour(const QString& category) const
{
    // Built on the first call and kept, so painting a card costs one lookup and not a new table.
    static const QHash<QString, QRgb> colours {
        { QStringLiteral("Perception"), AppColors::purple },
        { QStringLiteral("Connection"), AppColors::pink },
        { QStringLiteral("Dreams"), AppColors::materialBlue },
        { QStringLiteral("Reflection"), AppColors::leafGreen },
        { QStringLiteral("Fun"), AppColors::signalOrange },
        { QStringLiteral("Deep"), AppColors::deepPurple },
        { QStringLiteral("Curiosity"), AppColors::cyan },
        { QStringLiteral("Vulnerability"), BrandColors::magenta },
    };
    // value() returns the fallback without inserting it. "Vulnerability" is listed with the same
    // magenta, so its colour would stay if the fallback changed.
    return argb(colours.value(category, BrandColors::magenta));
}
