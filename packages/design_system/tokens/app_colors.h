#pragma once

#include "packages/design_system/foundation/brand_colors.h"

// The colours of the design-system package and the plain colours that the app's theme, its
// components and its widgets share (ARGB). Each colour is written once; a name that means the
// same colour elsewhere refers to it.
struct AppColors {
    // Sky blue: button fill, text-button text, focused field border, info toast.
    static constexpr QRgb primary = BrandColors::skyBlue;
    // Disabled button fill and text, enabled and disabled field border.
    static constexpr QRgb neutral = 0xFFD0D5DD;
    // Error toast, field error border and text, status-card bar.
    static constexpr QRgb error = 0xFFE73651;
    static constexpr QRgb success = 0xFF2B7554;
    // Success written on the magenta pages and the dark dialogs: a pale green that stays readable
    // there.
    static constexpr QRgb mintGreen = 0xFFD1FAE5;
    static constexpr QRgb warning = 0xFFF8A34D;
    static constexpr QRgb fieldFill = 0xFFF9F9F9;
    static constexpr QRgb fieldLabel = 0xFF555555;
    static constexpr QRgb fieldHint = 0xFF969B9E;
    static constexpr QRgb toastPanel = 0xFF2D2D2D;

    static constexpr QRgb white = 0xFFFFFFFF;
    static constexpr QRgb black = 0xFF000000;
    // The call results' connection blue, indigo and light indigo, and white at 54 %.
    static constexpr QRgb connectionBlue = 0xFF3B82F6;
    static constexpr QRgb indigo = 0xFF6366F1;
    static constexpr QRgb lightIndigo = 0xFF818CF8;
    static constexpr QRgb white54 = 0x8AFFFFFF;
    static constexpr QRgb surface = white;

    // The greys of the light palette.
    // Primary text and icons.
    static constexpr QRgb darkText = 0xFF1F2937;
    // Secondary text and icons.
    static constexpr QRgb greyText = 0xFF6B7280;
    // Tertiary text, hints and chevrons.
    static constexpr QRgb lightGrey = 0xFF9CA3AF;
    // Lines, dividers, outlines and input borders.
    static constexpr QRgb line = 0xFFE5E7EB;
    // Input fills and avatar backgrounds.
    static constexpr QRgb paleGrey = 0xFFF3F4F6;
    // The page background.
    static constexpr QRgb pageBackground = 0xFFF5F5F7;
    // Card borders.
    static constexpr QRgb cardBorder = 0xFFE8E8ED;
    // Titles of dialogs, list rows and placeholders.
    static constexpr QRgb titleText = 0xFF333333;
    // Destructive actions and the dictation timer.
    static constexpr QRgb destructive = 0xFFE53935;
    // Dialog messages and their text actions.
    static constexpr QRgb mediumGrey = 0xFF757575;
    // The dialog's secondary actions.
    static constexpr QRgb whiteSmoke = 0xFFF5F5F5;
    // The spoken reply's text.
    static constexpr QRgb charcoal = 0xFF404446;
    // The idle microphone's gradient.
    static constexpr QRgb slate = 0xFF9AA4B0;
    static constexpr QRgb silver = 0xFFB9C1CA;
    // The recording microphone's gradient and glow.
    static constexpr QRgb coral = 0xFFFF6A6A;
    static constexpr QRgb salmon = 0xFFFF8A80;
    // The support list's panel.
    static constexpr QRgb paleSky = 0xFFE6F7FF;
    // The component snack bars: success, error, warning.
    static constexpr QRgb emerald = 0xFF10B981;
    static constexpr QRgb red = 0xFFEF4444;
    static constexpr QRgb amber = 0xFFF59E0B;
    // The darker amber of a weekly-allowance notice.
    static constexpr QRgb amberDeep = 0xFFD97706;
    // The peep's amber: the frame and line of the user's own peep video.
    static constexpr QRgb peepAmber = 0xFFFFC107;
    // Coins and the page behind a payment's result, dark at any hour.
    static constexpr QRgb coinGold = 0xFFF5B942;
    static constexpr QRgb nightPage = 0xFF0D0D0D;
    // The desktop room's call and connecting views.
    static constexpr QRgb callNight = 0xFF0D0D1A;
    // The native room's stand-in for the own camera before its picture comes.
    static constexpr QRgb cameraPreviewGrey = 0xFF2A2A2A;
    // The signed-in shell's tab track at night.
    static constexpr QRgb midnightNavy = 0xFF1A1A2E;
    // The get-coins sheet's panel and its plain pack cards.
    static constexpr QRgb coinSheet = 0xFF161618;
    static constexpr QRgb coinCard = 0xFF222226;
    // The subscription success dialog's card.
    static constexpr QRgb successCard = 0xFF1F1F1F;
    // The credits wallet's accent and its insufficient-credits box.
    static constexpr QRgb cerulean = 0xFF00719C;
    static constexpr QRgb paleRed = 0xFFFEE2E2;
    // The dark code dialogs' card, before its opacity.
    static constexpr QRgb dialogInk = 0xFF1C1B29;
    // Google's mark on its sign-in button.
    static constexpr QRgb googleBlue = 0xFF4285F4;
    static constexpr QRgb googleGreen = 0xFF34A853;
    static constexpr QRgb googleYellow = 0xFFFBBC05;
    static constexpr QRgb googleRed = 0xFFEA4335;

    // A conversation's event cards: an open party invitation (pink gradient), a clip request
    // (purple into the brand's magenta), an approved clip's snack bar.
    static constexpr QRgb partyPink = 0xFFEC4899;
    static constexpr QRgb partyPinkLight = 0xFFF472B6;
    // The reels feed's liked heart.
    static constexpr QRgb reelsLikePink = 0xFFE91E63;
    static constexpr QRgb clipPurple = 0xFF6B21A8;
    static constexpr QRgb approvedGreen = 0xFF22C55E;

    // White at several opacities: fields and rims on the magenta pages, and the dark palette.
    static constexpr QRgb white8 = 0x14FFFFFF;
    static constexpr QRgb white12 = 0x1FFFFFFF;
    static constexpr QRgb white20 = 0x33FFFFFF;
    static constexpr QRgb white30 = 0x4DFFFFFF;
    static constexpr QRgb white50 = 0x80FFFFFF;
    static constexpr QRgb white60 = 0x99FFFFFF;
    static constexpr QRgb white67 = 0xAAFFFFFF;
    static constexpr QRgb white70 = 0xB3FFFFFF;
    static constexpr QRgb white96 = 0xF5FFFFFF;
    // The dictation field's lower gradient stop: ice blue at 96 %.
    static constexpr QRgb iceBlue96 = 0xF5EAF6FF;
    // The word being spoken: cerulean at 33 %.
    static constexpr QRgb cerulean33 = 0x5500719C;

    // Black at 10 %: under the switch's thumb.
    static constexpr QRgb black10 = 0x1A000000;
    // Black at 26 %: the barrier under the reaction picker.
    static constexpr QRgb black26 = 0x42000000;
    // Black at 54 %: an icon button's own grey.
    static constexpr QRgb black54 = 0x8A000000;
    // Black at 70 %: the barrier under a modal dialog.
    static constexpr QRgb black70 = 0xB3000000;
    // Black at 85 %: the cover over a call while its connection is restored.
    static constexpr QRgb black85 = 0xD9000000;
    // The barrier under popups and drawers.
    static constexpr QRgb barrier = black54;

    // The shadows of raised surfaces: key light close under them, ambient light spread wider.
    static constexpr QRgb shadowUmbra = 0x33000000;
    static constexpr QRgb shadowPenumbra = 0x24000000;
    static constexpr QRgb shadowAmbient = 0x1F000000;

    // The magenta family of the account pages: the confirm button's light end (rose) and the
    // notification page's moving backdrop (raspberry, wine).
    static constexpr QRgb rose = 0xFFD63B78;
    static constexpr QRgb raspberry = 0xFFD4447A;
    static constexpr QRgb wine = 0xFF8B1845;

    // The matchmaking waiting screen: the dark magenta of its lower-left glow and the deep magenta
    // of the preview's countdown border and the match card's ring.
    static constexpr QRgb darkMagenta = 0xFF8B1545;
    static constexpr QRgb deepMagenta = 0xFFC2185B;
    // Its match views: the Peep card's light pink and the border's brighter pinks, the skip arrow's
    // greys, the amber of a running peep, the group discs (purple for a Bible study, coral to
    // crimson otherwise), the group accept's teal and the match card's night plum.
    static constexpr QRgb peepPink = 0xFFFFE0EC;
    static constexpr QRgb pink = 0xFFE91E63;
    static constexpr QRgb pinkAccent = 0xFFFF80AB;
    static constexpr QRgb skipGrey = 0xFF9E9E9E;
    static constexpr QRgb skipGreyLight = 0xFFBDBDBD;
    static constexpr QRgb studyPurple = 0xFF6C63FF;
    static constexpr QRgb studyPurpleDeep = 0xFF4834DF;
    static constexpr QRgb partyCoral = 0xFFE17055;
    static constexpr QRgb crimson = 0xFFD63031;
    static constexpr QRgb groupTeal = 0xFF00B894;
    static constexpr QRgb matchNight = 0xFF2D1520;

    // The intake questionnaire: the veil over a page while it saves (black at 40 %), the snack bar
    // of an uploaded photo, and the camera dialog's near-black.
    static constexpr QRgb black40 = 0x66000000;
    static constexpr QRgb leafGreen = 0xFF4CAF50;
    static constexpr QRgb nearBlack = 0xFF1A1A1A;

    // The call's views: the translucent glass of bars and buttons (white at 15, 18 and 25 %, and
    // its shadow, black at 27 %), the timer pill's quality dot (yellow, orange, material red), the
    // verified seal (light blue).
    static constexpr QRgb white15 = 0x26FFFFFF;
    static constexpr QRgb white18 = 0x2EFFFFFF;
    static constexpr QRgb white25 = 0x40FFFFFF;
    static constexpr QRgb black27 = 0x45000000;
    static constexpr QRgb signalYellow = 0xFFFFEB3B;
    static constexpr QRgb signalOrange = 0xFFFF9800;
    static constexpr QRgb materialRed = 0xFFF44336;
    static constexpr QRgb lightBlue = 0xFF64B5F6;

    // The screen messenger's plain snack bar.
    static constexpr QRgb snackBarBackground = 0xFF2F3033;
    static constexpr QRgb snackBarText = 0xFFF1F0F4;

    // The profile editor's dark sheets and its failed-request red.
    static constexpr QRgb sheetDark = 0xFF1C1C1E;
    static constexpr QRgb lightRed = 0xFFEF5350;

    // The banned screen's night sky and its appeal dialog's grey text (also secondary text on a
    // surface that stays light at every hour).
    static constexpr QRgb bannedNight = 0xFF111116;
    static constexpr QRgb bannedNightPlum = 0xFF1E0C16;
    static constexpr QRgb dialogGreyText = 0xFF4B5563;

    // The companion chat: the user's bubble's light end, the microphone while it transcribes, the
    // companion bubble's pale-blue rim, the loading overlay's lower stop, the report form's barrier
    // (charcoal at 20 %), the microphone's idle glow (magenta at 15 %) and the retry button's ground
    // (deep sky blue at 10 %).
    static constexpr QRgb chatRose = 0xFFC92868;
    static constexpr QRgb transcribingRose = 0xFFD4577A;
    static constexpr QRgb chatPaleBlue = 0xFFD5ECF9;
    static constexpr QRgb iceWhite = 0xFFF8FBFF;
    static constexpr QRgb reportBarrier = 0x33303436;
    static constexpr QRgb magenta15 = 0x26B8205B;
    static constexpr QRgb deepSkyBlue10 = 0x1A00B9FF;
    // The in-call chat's partner bubble and typing pill, and the report dialog's panel.
    static constexpr QRgb bubbleGrey = 0xFF424242;
    static constexpr QRgb typingGrey = 0xFF505050;
    static constexpr QRgb reportPanel = 0xFF1E1E1E;
    // The icebreaker cards' category colours (with pink, leafGreen, signalOrange and the brand
    // magenta).
    static constexpr QRgb purple = 0xFF9C27B0;
    static constexpr QRgb materialBlue = 0xFF2196F3;
    static constexpr QRgb deepPurple = 0xFF673AB7;
    static constexpr QRgb cyan = 0xFF00BCD4;
    // The partner's bubble in the desktop room's chat history.
    static constexpr QRgb duskIndigo = 0xFF2A2A4A;

    // The keyboard focus ring: a dark line along the control inside a light one, so that one of
    // the two stands out on any ground.
    static constexpr QRgb focusRingDark = 0xFF111827;
    static constexpr QRgb focusRingLight = white;
};
