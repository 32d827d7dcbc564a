#pragma once

#include "app/widgets/modals/dialog_action.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

// The app's modal dialog: a centred white card with an icon, a title, a message, optional extra
// content and its actions stacked one under the other, over a 70 % black barrier that a tap does
// not close.
class BaseDialog : public QWidget {
    Q_OBJECT
public:
    BaseDialog(QWidget* icon, const QString& title, const QString& message, const QList<DialogAction>& actions,
        QWidget* content = nullptr, QWidget* parent = nullptr);

    // Shows the dialog on the navigator of context (the app's one when context has none) and
    // completes with the value its route is closed with, or an invalid QVariant.
    static QCoro::Task<QVariant> show(QWidget* context, QString title, QString message, QWidget* icon,
        QList<DialogAction> actions, QWidget* content = nullptr);

    QSize sizeHint() const override;
};
