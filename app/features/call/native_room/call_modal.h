#pragma once

#include <QList>
#include <QPointer>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class DialogAction;
class QWidget;

// Opens the room's dialogs on the app's base dialog and closes them from their own buttons: each
// button closes its dialog first, then runs its action, so an action never finds its dialog open.
class CallModal {
public:
    CallModal() = delete;

    // Where a dialog's buttons find their dialog once it is built.
    using Handle = std::shared_ptr<QPointer<QWidget>>;
    static Handle handle();

    // A button drawn as look: look's own handler first (its feedback), then the dialog closes with
    // result, then then runs.
    static DialogAction closing(
        const Handle& dialog, const DialogAction& look, QVariant result = {}, std::function<void()> then = {});
    // Takes the dialog off its navigator with result; nothing when it is gone already.
    static void close(const Handle& dialog, const QVariant& result = {});

    // Shows dialog over context's navigator (the app's when context has none); neither a tap
    // outside nor a drag closes it. Completes with the result it was closed with.
    static QCoro::Task<QVariant> open(QWidget* context, QWidget* dialog, const Handle& handle);
};
