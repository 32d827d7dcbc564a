#pragma once

#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QMargins>
#include <QPoint>
#include <QString>

// The colour arithmetic of AuthStyle and the short names it gives the tokens it reads.
struct AuthPalette {
    // colour with its alpha replaced by opacity (0 to 1), rounded to the nearest of 255 steps.
    static constexpr QRgb withOpacity(QRgb colour, double opacity)
    {
        return (colour & 0x00FFFFFFu) | (static_cast<QRgb>(opacity * 255.0 + 0.5) << 24);
    }
    // colour with its alpha replaced by alpha (0 to 255), as style sheets write it.
    static constexpr QRgb withAlpha(QRgb colour, int alpha)
    {
        return (colour & 0x00FFFFFFu) | (static_cast<QRgb>(alpha) << 24);
    }
    // colour as a style sheet value.
    static QString css(QRgb colour) { return cssColor(argb(colour)); }

    static constexpr QRgb white = AppColors::surface;
    static constexpr QRgb black = AppColors::black;
    // The dark dialogs' card, before its opacity.
    static constexpr QRgb dialogInk = AppColors::dialogInk;
    // The labels of the white sign-in buttons.
    static constexpr QRgb providerInk = AppColors::darkText;
    // The phone step's error box, before its opacities.
    static constexpr QRgb alertRed = AppColors::red;
    // Google's mark.
    static constexpr QRgb googleBlue = AppColors::googleBlue;
    static constexpr QRgb googleGreen = AppColors::googleGreen;
    static constexpr QRgb googleYellow = AppColors::googleYellow;
    static constexpr QRgb googleRed = AppColors::googleRed;
};

// The look of the sign-in area in one place: its screens on the brand magenta, the e-mail flow,
// the phone step, the terms and the dark code dialogs. Colours are ARGB and come from the brand
// and design-system tokens, most of them white at some opacity. Style sheets, where Qt needs them, take their colours through css().
struct AuthStyle : AuthPalette {
    // ---- the magenta page ----
    static constexpr QRgb page = BrandColors::magenta;
    static constexpr QRgb pageGlow = BrandColors::pink;
    static constexpr double pageGlowOpacity = 0.12;
    static constexpr QRgb onPage = white;
    static constexpr QRgb error = AppColors::error;
    // The dimmed layer of a social sign-in, at full strength.
    static constexpr QRgb loadingScrim = withOpacity(black, 0.5);
    // The light texts: subtitles and the fainter captions.
    static constexpr double subtitleOpacity = 0.8;
    static constexpr double titleLetterSpacing = -0.5;
    static constexpr double subtitleLineHeight = 1.4;

    // ---- the initial view ----
    static constexpr QMargins initialPadding { 28, 24, 28, 24 };
    static constexpr QMargins logoGroupPadding { 0, 24, 0, 24 };
    static constexpr int logoGap = 8;
    static constexpr int logoSize = 96;
    static constexpr double wordmarkSize = 34;
    static constexpr double wordmarkNarrowSize = 28;
    static constexpr double wordmarkLetterSpacing = 1.0;
    static constexpr double headingSize = 22;
    static constexpr double headingNarrowSize = 19;
    static constexpr int headingGap = 28;
    static constexpr int providerGap = 14;
    static constexpr int dividerGap = 22;
    static constexpr int cancelGap = 12;
    static constexpr int legalGap = 16;
    static constexpr int dividerSpacing = 16;
    static constexpr QRgb dividerLine = withOpacity(white, 0.3);
    static constexpr QRgb dividerText = withOpacity(white, 0.7);
    static constexpr double dividerTextSize = 13;
    // The legal line: white at this opacity, its links in full white.
    static constexpr double legalTextOpacity = 0.75;
    static constexpr int legalTextSize = 12;

    // ---- the sign-in method buttons ----
    static constexpr int methodButtonHeight = 56;
    static constexpr int methodButtonWidth = 320;
    static constexpr double methodMarkSize = 22;
    static constexpr double methodMarkGap = 12;
    static constexpr double methodLabelSize = 16;
    static constexpr double methodLabelNarrowSize = 14;
    static constexpr double methodBorderWidth = 1.5;
    static constexpr QRgb providerButtonFill = white;
    static constexpr QRgb providerButtonText = providerInk;
    static constexpr QRgb emailButtonFill = withOpacity(white, 0.15);
    static constexpr QRgb emailButtonBorder = withOpacity(white, 0.5);
    static constexpr QRgb appleMark = black;

    // ---- the e-mail flow ----
    static constexpr QMargins flowHeaderPadding { 8, 8, 24, 8 };
    static constexpr int flowHeaderGap = 8;
    // The room above the form in the screen's first view, where no header shows.
    static constexpr int flowInitialGap = 16;
    // The line under the flow's header and on both sides of the fingerprint option's "or".
    static constexpr QRgb flowRule = withOpacity(white, 0.25);
    static constexpr double stepCounterSize = 14;
    static constexpr double stepCounterOpacity = 0.8;
    static constexpr QMargins flowPadding { 24, 0, 24, 24 };
    // The room above the title, as a share of the window's height.
    static constexpr double flowTopShare = 0.08;
    static constexpr double flowTitleSize = 28;
    static constexpr double flowSubtitleSize = 15;
    static constexpr int flowTitleGap = 8;
    static constexpr int flowSubtitleGap = 32;
    static constexpr int formSpacing = 16;
    static constexpr int rowSpacing = 12;
    static constexpr int primaryButtonHeight = 56;
    static constexpr QRgb chipFill = withOpacity(white, 0.15);
    static constexpr QRgb chipBorder = withOpacity(white, 0.25);
    static constexpr int chipRadius = 16;
    static constexpr int chipFontSize = 13;
    static constexpr int chipSpacing = 8;
    static constexpr double orTextOpacity = 0.7;
    static constexpr int biometricTopGap = 8;
    static constexpr int biometricIconSize = 22;
    // The fingerprint button: an outline, 56 high on windows wider than 380, else 48.
    static constexpr QRgb outlineButtonBorder = withOpacity(white, 0.6);
    static constexpr QRgb outlineButtonDisabledText = withAlpha(white, 90);
    static constexpr QRgb outlineButtonDisabledBorder = withAlpha(white, 70);
    static constexpr int outlineButtonRadius = 14;
    static constexpr int outlineButtonFontSize = 15;
    static constexpr int outlineButtonHeight = 56;
    static constexpr int outlineButtonCompactHeight = 48;
    static constexpr int outlineButtonWideFrom = 380;
    static constexpr QRgb rememberedEmailFill = withOpacity(white, 0.12);
    static constexpr QMargins rememberedEmailPadding { 16, 6, 8, 6 };
    static constexpr double bodySize = 15;
    static constexpr QRgb errorCardFill = withOpacity(white, 0.94);
    static constexpr QMargins errorCardPadding { 14, 12, 14, 12 };
    static constexpr int errorCardSpacing = 10;
    static constexpr double errorTextSize = 14;
    static constexpr int cardRadius = 12;
    static constexpr int iconSize = 20;

    // ---- the password checklist ----
    // A grey light enough to read on the card over the magenta page.
    static constexpr QRgb checklistUnmet = AppColors::paleGrey;
    static constexpr QRgb checklistCardFill = withOpacity(white, 0.1);
    static constexpr QRgb checklistCardBorder = withOpacity(white, 0.2);
    static constexpr QRgb checklistHeading = white;
    static constexpr double checklistHeadingSize = 13;
    static constexpr QMargins checklistCardPadding { 16, 14, 16, 14 };
    static constexpr QMargins checklistPlainPadding { 0, 4, 0, 4 };
    static constexpr int checklistSpacing = 6;
    // A met rule's filled circle, and its text: on the magenta card in a green that reads there,
    // in the reset dialog in the circle's own green.
    static constexpr QRgb ruleMet = AppColors::success;
    static constexpr QRgb ruleMetText = AppColors::mintGreen;
    static constexpr QRgb dialogRuleMetText = ruleMet;
    static constexpr QRgb ruleTick = white;
    static constexpr double ruleCircleSize = 16;
    static constexpr double ruleGap = 8;
    static constexpr double ruleTextSize = 13;

    // ---- the code dialogs on the dark card ----
    static constexpr QRgb dialogCard = withOpacity(dialogInk, 0.95);
    static constexpr QRgb dialogCardBorder = withOpacity(white, 0.12);
    static constexpr QRgb dialogBarrier = withOpacity(black, 0.7);
    static constexpr QRgb dialogClose = withOpacity(white, 0.7);
    static constexpr double dialogRadius = 24;
    static constexpr double dialogBlurSigma = 20;
    static constexpr QMargins dialogPadding { 24, 32, 24, 24 };
    static constexpr QRgb dialogButtonDisabledFill = withOpacity(white, 0.12);
    static constexpr QRgb dialogButtonDisabledText = withOpacity(white, 0.4);
    static constexpr QRgb verificationBadge = BrandColors::skyBlue;
    static constexpr QRgb resetBadge = BrandColors::pink;
    static constexpr double badgeSize = 72;
    static constexpr double badgeCompactSize = 56;
    static constexpr double dialogTitleSize = 24;
    static constexpr double dialogTitleCompactSize = 20;
    static constexpr double dialogTextSize = 14;
    static constexpr double dialogEmailSize = 15;
    // The gaps down a code dialog, in a roomy card and a compact one.
    static constexpr int dialogGap = 20;
    static constexpr int dialogCompactGap = 12;
    static constexpr int dialogFieldGap = 14;
    static constexpr int dialogCompactFieldGap = 10;
    static constexpr int dialogTitleGap = 8;
    static constexpr int dialogSentToGap = 4;
    static constexpr int dialogButtonGap = 8;
    static constexpr QRgb dialogFieldFill = withOpacity(white, 0.08);
    static constexpr QRgb dialogFieldText = white;
    static constexpr QRgb dialogFieldHint = withOpacity(white, 0.5);
    static constexpr QRgb dialogFieldLabel = withOpacity(white, 0.7);
    static constexpr QRgb dialogFieldBorder = withOpacity(white, 0.2);
    static constexpr QRgb dialogFieldIcon = withOpacity(white, 0.7);
    static constexpr QRgb dialogChecklistUnmet = withOpacity(white, 0.5);

    // ---- the phone step ----
    static constexpr QMargins phonePadding { 24, 72, 24, 32 };
    static constexpr int phoneBadgeSize = 88;
    static constexpr int phoneBadgeIconSize = 40;
    static constexpr double phoneBadgeRingWidth = 2;
    static constexpr QRgb phoneBadgeRing = withOpacity(white, 0.3);
    static constexpr QRgb phoneBadgeFill = withOpacity(white, 0.15);
    static constexpr QRgb phoneBadgeIcon = white;
    static constexpr double phoneTitleSize = 28;
    static constexpr double phoneSubtitleSize = 15;
    static constexpr double phoneSubtitleLineHeight = 1.5;
    static constexpr QRgb phoneSubtitle = withOpacity(white, 0.85);
    static constexpr int phoneBadgeGap = 28;
    static constexpr int phoneTitleGap = 10;
    static constexpr int phoneSubtitleGap = 32;
    static constexpr int phoneSectionGap = 16;
    static constexpr int phoneButtonGap = 12;
    static constexpr int phoneActionSpacing = 4;
    static constexpr QRgb phoneErrorFill = withOpacity(alertRed, 0.25);
    static constexpr QRgb phoneErrorBorder = withOpacity(alertRed, 0.5);
    static constexpr QRgb phoneErrorText = white;
    static constexpr int phoneErrorPadding = 12;
    static constexpr int phoneErrorFontSize = 14;
    static constexpr QRgb phoneButtonFill = white;
    static constexpr QRgb phoneButtonDisabledFill = withOpacity(white, 0.7);
    static constexpr QRgb phoneButtonText = page;
    static constexpr double phoneButtonLabelSize = 17;
    static constexpr QRgb linkButtonText = white;
    static constexpr QRgb linkButtonDisabled = withOpacity(white, 0.5);
    static constexpr double linkButtonLabelSize = 15;
    static constexpr int linkButtonHeight = 40;
    static constexpr QRgb phoneVeil = withOpacity(black, 0.3);
    static constexpr QRgb backButtonIcon = white;
    static constexpr int backButtonIconSize = 18;
    static constexpr int backButtonSize = 44;
    static constexpr QPoint backButtonAt { 16, 16 };

    // ---- the terms ----
    static constexpr QMargins termsPadding { 20, 16, 20, 20 };
    static constexpr int termsHeaderSpacing = 8;
    static constexpr int termsBackIconSize = 20;
    static constexpr int termsBackButtonSize = 40;
    static constexpr double termsTitleSize = 26;
    static constexpr int termsTitleGap = 4;
    static constexpr double termsSubtitleSize = 15;
    static constexpr int termsSubtitleGap = 16;
    static constexpr QMargins termsListPadding { 0, 8, 0, 8 };
    static constexpr int termsCardSpacing = 12;
    // The height over which the list fades into the page at its ends (at most a quarter of it).
    static constexpr double termsEdgeFade = 24;
    static constexpr int termsLinksGap = 12;
    static constexpr int termsButtonGap = 16;
    static constexpr int termsLinkSpacing = 8;
    static constexpr double termsLinkSize = 13;
    static constexpr double termsButtonLabelSize = 16;
    static constexpr QMargins termsCardPadding { 16, 16, 16, 16 };
    static constexpr int termsCardRowSpacing = 14;
    static constexpr int termsCardTextSpacing = 4;
    static constexpr int termsCardRadius = 16;
    static constexpr int termsBadgeSize = 40;
    static constexpr int termsBadgePadding = 9;
    static constexpr int termsBadgeIconSize = 22;
    static constexpr double termsCardTitleSize = 15;
    static constexpr double termsCardTextSize = 13;
    static constexpr double termsCardTextLineHeight = 1.45;
    struct TermsColors {
        QRgb text;
        QRgb secondaryText;
        QRgb cardFill;
        QRgb cardBorder;
        QRgb icon;
        QRgb iconFill;
        QRgb buttonFill;
        QRgb buttonText;
    };
    // On the magenta page; the dark palette's page is the theme's own background.
    static constexpr TermsColors termsLight { .text = white,
        .secondaryText = withOpacity(white, 0.85),
        .cardFill = withOpacity(white, 0.12),
        .cardBorder = withOpacity(white, 0.2),
        .icon = white,
        .iconFill = withOpacity(white, 0.15),
        .buttonFill = white,
        .buttonText = page };
    static constexpr TermsColors termsDark { .text = white,
        .secondaryText = withOpacity(white, 0.7),
        .cardFill = withOpacity(white, 0.06),
        .cardBorder = withOpacity(white, 0.1),
        .icon = page,
        .iconFill = withOpacity(page, 0.15),
        .buttonFill = page,
        .buttonText = white };

    // ---- shared ----
    static constexpr int filledButtonHeight = 56;
    static constexpr int filledButtonRadius = 16;
};
