/*
 * Ties buttons to a dialog that does not exist yet when they are built. A caller takes an empty
 * handle(), captures it in its button handlers (closing() does this for a DialogAction), builds
 * the dialog, then calls open(), which fills the handle and waits for the popup's result. A press
 * reads the shared handle at that moment, and close() passes the result to the navigator.
 */
#include "app/features/call/native_room/call_modal.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/widgets/modals/dialog_action.h"
#include "app/widgets/modals/dialog_style.h"

#include <QPointer>
#include <QWidget>

CallModal::Handle CallModal::handle()
{
    return std::make_shared<QPointer<QWidget>>();
}

DialogAction CallModal::closing(
    const Handle& dialog, const DialogAction& look, QVariant result, std::function<void()> then)
{
    DialogAction action = look;
    // feedback keeps look's own handler, which this assignment replaces in the copy.
    action.onPressed = [dialog, result, then, feedback = look.onPressed] {
        if (feedback)
            feedback();
        close(dialog, result);
        if (then)
            then();
    };
    return action;
}

void CallModal::close(const Handle& dialog, const QVariant& result)
{
    if (!dialog || !*dialog)
        return;
    QWidget* widget = *dialog;
    if (Navigator* navigator = Navigator::of(widget))
        navigator->removeRoute(widget, result);
}

QCoro::Task<QVariant> CallModal::open(QWidget* context, QWidget* dialog, const Handle& handle)
{
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator) {
        // open() owns the dialog even when there is nowhere to show it; the handle stays null and
        // the result is invalid.
        delete dialog;
        co_return QVariant();
    }
    *handle = dialog;
    PopupRouteOptions options;
    options.barrierColor = DialogStyle::standard().barrier;
    options.barrierDismissible = false;
    const QVariant result = co_await navigator->pushPopup(dialog, options);
    co_return result;
}
