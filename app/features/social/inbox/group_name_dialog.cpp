/*
 * Asks for a group's name in a modal dialog and returns it to the awaiting coroutine. The buttons
 * pop the navigator with a QVariant, which comes back from BaseDialog::show: an invalid one means
 * no name was chosen, a valid one holds the name.
 */
#include "app/features/social/inbox/group_name_dialog.h"

#include "app/core/navigation/navigator.h"
#include "app/features/social/inbox/dm_inbox_style.h"
#include "app/widgets/modals/base_dialog.h"
#include "app/widgets/modals/dialog_style.h"
#include "packages/design_system/foundation/brand_colors.h"

#include <QLineEdit>
#include <QPointer>

QCoro::Task<std::optional<QString>> GroupNameDialog::ask(QWidget* context, QList<ComposeRecipient> recipients)
{
    if (!context)
        co_return std::nullopt;
    const QString fallback = defaultGroupName(recipients);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("groupNameField"));
    field->setPlaceholderText(fallback);
    // The dialog's card is light in either palette: the field takes the dialog's colours.
    const DialogStyle& dialog = DialogStyle::standard();
    field->setFont(DmInboxStyle::current().field.font());
    field->setMinimumHeight(44);
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, dialog.message);
    field->setPalette(palette);
    field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %2; "
                                        "border-radius: 12px; padding: 0 12px; }")
                             .arg(cssColor(dialog.title), cssColor(dialog.secondary)));
    // The button callbacks hold this guard instead of the raw pointer; once the field is destroyed
    // it turns null and a late tap does nothing.
    QPointer<QLineEdit> guard(field);
    auto close = [guard](QVariant value) {
        if (guard) {
            if (Navigator* navigator = Navigator::of(guard))
                navigator->pop(std::move(value));
        }
    };
    QList<DialogAction> actions;
    actions.append(DialogAction(QStringLiteral("Cancel"), [close] { close({}); }));
    // Trimming comes before the empty test, so a name of spaces alone also becomes the default
    // one.
    actions.append(DialogAction(
        QStringLiteral("Create"),
        [close, guard, fallback] {
            const QString typed = guard ? guard->text().trimmed() : QString();
            close(typed.isEmpty() ? fallback : typed);
        },
        true));
    // The field is not in a dialog yet. Queuing delays the focus until the event loop runs again,
    // after the show call below has been made.
    QMetaObject::invokeMethod(field, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    const QVariant name = co_await BaseDialog::show(context, QStringLiteral("Name Your Group"),
        QString::number(recipients.size()) + QStringLiteral(" members"), nullptr, actions, field);
    if (!name.isValid())
        co_return std::nullopt;
    co_return name.toString();
}
