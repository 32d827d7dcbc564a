/*
 * Turns a two-button dialog into an awaitable yes or no: each button pops the navigator with its
 * answer, and the awaiting coroutine receives it.
 */
#include "app/features/social/confirm_dialog.h"

#include "app/core/navigation/navigator.h"
#include "app/widgets/modals/base_dialog.h"

#include <QPointer>

QCoro::Task<bool> confirmWithDialog(
    QWidget* context, QString title, QString message, QString confirmLabel, QString cancelLabel, QColor confirmColour)
{
    if (!context)
        co_return false;
    // The context may be destroyed while the dialog is open, so the button handlers check it
    // before looking up the navigator.
    QPointer<QWidget> guard(context);
    auto closeWith = [guard](bool confirmed) {
        if (guard) {
            if (Navigator* navigator = Navigator::of(guard))
                navigator->pop(confirmed);
        }
    };
    QList<DialogAction> actions;
    actions.append(DialogAction(std::move(cancelLabel), [closeWith] { closeWith(false); }));
    DialogAction confirm(
        std::move(confirmLabel), [closeWith] { closeWith(true); }, true, true);
    confirm.fill = confirmColour;
    actions.append(std::move(confirm));
    const QVariant confirmed = co_await BaseDialog::show(context, title, message, nullptr, actions);
    // An invalid QVariant converts to false, so a close without an answer declines.
    co_return confirmed.toBool();
}
