/*
 * Shows the sign-in, terms and phone verification screens, each built on its own without a
 * navigator. Constructor arguments choose the variant where there is one, and the phone screens
 * are then driven through their own widgets, as a user would do it.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/features/auth/phone_verification_screen.h"
#include "app/features/auth/terms_and_privacy.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/widgets/phone_number_input.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QLineEdit>

GALLERY_SCREEN("sign-in", QSize(420, 860), [] { return new UnifiedAuthScreen; });
// At 380 points and less the texts are smaller.
GALLERY_SCREEN("sign-in-narrow", QSize(360, 640), [] { return new UnifiedAuthScreen; });

GALLERY_SCREEN("terms-and-privacy", QSize(420, 860), [] { return new TermsAndPrivacy({}, false); });
GALLERY_SCREEN("terms-and-privacy-first-time", QSize(420, 860), [] { return new TermsAndPrivacy({}, true); });

GALLERY_SCREEN("phone-verification", QSize(420, 860), [] {
    auto* screen = new PhoneVerificationScreen(QStringLiteral("u-1"), QStringLiteral("token"), [] {});
    screen->phoneInput()->field()->setText(QStringLiteral("(415) 555-0123"));
    return screen;
});

// Sending with an empty field: the error box under the input.
GALLERY_SCREEN("phone-verification-error", QSize(380, 700), [] {
    auto* screen = new PhoneVerificationScreen(QStringLiteral("u-1"), QStringLiteral("token"), [] {});
    // The button is looked up by its object name, so renaming it makes findChild() return null
    // here. The field is left untouched, which is what makes the click show the error.
    screen->findChild<FilledButton*>(QStringLiteral("phoneMainButton"))->click();
    return screen;
});
