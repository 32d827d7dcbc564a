/*
 * Shows the dialogs of a call, each over the same placeholder page. Every entry makes a fresh
 * Navigator through nativeRoomPage, passes it to the dialog's static show function and returns it,
 * so page and dialog are drawn together. The callbacks are empty lambdas because the gallery has
 * no call to end or resume.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/features/call/native_room/connection_success_modal.h"
#include "app/features/call/native_room/end_call_modal.h"
#include "app/features/call/native_room/grace_period_refund_dialog.h"
#include "app/features/call/native_room/partner_disconnected_modal.h"
#include "app/features/call/native_room/partner_left_modal.h"
#include "app/widgets/placeholder_screen.h"

namespace {

// The dialogs open over a plain page, as they open over the room.
Navigator* nativeRoomPage()
{
    // The page is pushed before the Navigator is returned, so a dialog opened on it has something
    // beneath.
    auto* navigator = new Navigator;
    navigator->push(new PlaceholderScreen(QStringLiteral("Video Call")));
    return navigator;
}

} // namespace

GALLERY_SCREEN("native-room-end-call", QSize(420, 760), [] {
    Navigator* navigator = nativeRoomPage();
    EndCallModal::show(navigator, QStringLiteral("01:24"), QStringLiteral("Maren Holt"));
    return navigator;
});

GALLERY_SCREEN("native-room-partner-left", QSize(420, 760), [] {
    Navigator* navigator = nativeRoomPage();
    PartnerLeftModal::show(
        navigator, [] {}, [] {}, QStringLiteral("Maya"));
    return navigator;
});

GALLERY_SCREEN("native-room-partner-disconnected", QSize(420, 760), [] {
    Navigator* navigator = nativeRoomPage();
    PartnerDisconnectedModal::show(
        navigator, [] {}, [] {});
    return navigator;
});

GALLERY_SCREEN("native-room-connection-success", QSize(420, 760), [] {
    Navigator* navigator = nativeRoomPage();
    ConnectionSuccessModal::show(
        navigator, [] {}, [] {});
    return navigator;
});

GALLERY_SCREEN("native-room-grace-refund", QSize(420, 760), [] {
    Navigator* navigator = nativeRoomPage();
    // Sample figures for the accepted case: 47 seconds elapsed and an amount of 2.5. They are
    // passed in ready-made; nothing here derives one from the other.
    GracePeriodRefundDialog::show(
        navigator, { .partnerName = QStringLiteral("Maya"), .elapsedSeconds = 47, .accepted = true, .amount = 2.5 },
        [] {}, [] {});
    return navigator;
});
