/*
 * Builds the dialog shown when the partner's connection drops and waits on it. The handle is made
 * first because both buttons need it before the dialog exists, and the same handle then goes to
 * CallModal::open(), which ties the buttons to the dialog they close.
 */
#include "app/features/call/native_room/partner_disconnected_modal.h"

#include "app/features/call/native_room/call_modal.h"
#include "app/features/call/native_room/call_modal_badge.h"
#include "app/features/call/native_room/call_modal_style.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/widgets/modals/base_dialog.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>

// The two callbacks are taken by value, so they live in the coroutine's frame even when the caller
// has returned while the dialog is still open.
QCoro::Task<> PartnerDisconnectedModal::show(
    QWidget* context, std::function<void()> onEndCall, std::function<void()> onKeepWaiting)
{
    const CallModalStyle& style = CallModalStyle::standard();
    HapticFeedback::mediumImpact();
    const CallModal::Handle handle = CallModal::handle();
    const auto light = [] { HapticFeedback::lightImpact(); };
    const QList<DialogAction> actions {
        CallModal::closing(handle, DialogAction(QStringLiteral("Keep waiting"), light, true), {}, onKeepWaiting),
        CallModal::closing(handle, DialogAction(QStringLiteral("End call"), light), {}, onEndCall),
    };
    // The ring ends up 8 wider than the icon, a gap of 4 on each side. For example, a badge of 64
    // with an icon of 32 gives an inset of 12 and a ring 64 - 24 = 40 across.
    const double inset = (style.badgeSize - style.badgeIconSize) / 2.0 - 4;
    // The colour is copied into the lambda because painting happens later, after this function has
    // moved on.
    auto* badge = new CallModalBadge(style.orangeBadge, [colour = style.orange](QPainter& painter, const QRectF& rect) {
        MaterialIcons::paint(painter, rect.adjusted(6, 6, -6, -6), MaterialIcon::wifi_off, colour);
    });
    // The spinning ring around the icon.
    auto* ring = new CircularProgressIndicator(style.orange, style.ringWidth, style.badgeSize - 2 * inset, badge);
    // The ring is a child of the badge, so these coordinates count from the badge's own corner;
    // fractions are cut off, not rounded.
    ring->setGeometry(
        QRect(int(inset), int(inset), int(style.badgeSize - 2 * inset), int(style.badgeSize - 2 * inset)));
    auto* dialog = new BaseDialog(badge,
        QString::fromLatin1(VideoRoomScreenV2::kSampleFirstName) + QStringLiteral(" lost connection"),
        QStringLiteral("Waiting for them to reconnect..."), actions);
    co_await CallModal::open(context, dialog, handle);
}
