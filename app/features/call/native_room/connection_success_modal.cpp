/*
 * Gives a heavy haptic tap, builds a two-button dialog around the animated heart and waits until
 * it has closed. Both buttons go through CallModal::closing() with the same handle and an empty
 * result, so the choice reaches the caller through onContinue or onSendMessage and not through the
 * awaited task.
 */
#include "app/features/call/native_room/connection_success_modal.h"

#include "app/features/call/native_room/call_modal.h"
#include "app/features/call/native_room/connection_success_icon.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/widgets/modals/base_dialog.h"
#include "app/widgets/modals/dialog_style.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

QIcon connectionSuccessChatIcon(const QColor& colour)
{
    // Drawn into a transparent pixmap, because DialogAction is given a QIcon and not a paint
    // function.
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    MaterialIcons::paint(painter, QRectF(0, 0, 40, 40), MaterialIcon::chat_bubble_outline, colour);
    return QIcon(pixmap);
}

} // namespace

QCoro::Task<> ConnectionSuccessModal::show(
    QWidget* context, std::function<void()> onContinue, std::function<void()> onSendMessage)
{
    HapticFeedback::heavyImpact();
    const CallModal::Handle handle = CallModal::handle();
    // Runs as each button's feedback, before the dialog closes.
    const auto light = [] { HapticFeedback::lightImpact(); };
    const QString name = QString::fromLatin1(VideoRoomScreenV2::kSampleFirstName);
    const QList<DialogAction> actions {
        CallModal::closing(handle, DialogAction(QStringLiteral("Continue chatting"), light, true), {}, onContinue),
        CallModal::closing(handle,
            DialogAction(QStringLiteral("Send a message"), light, false, false,
                connectionSuccessChatIcon(DialogStyle::standard().title)),
            {}, onSendMessage),
    };
    // Built without a parent: open() takes it over, and deletes it if there is no navigator to
    // show it.
    auto* dialog = new BaseDialog(new ConnectionSuccessIcon, QStringLiteral("You're connected!"),
        QStringLiteral("You and ") + name + QStringLiteral(" can now chat anytime"), actions);
    co_await CallModal::open(context, dialog, handle);
}
