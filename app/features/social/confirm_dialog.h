#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

// Asks with the app's dialog over context: a cancel button ("Cancel" unless named) and a red
// confirm button. True only when the user confirmed (a dialog closed any other way counts as no).
QCoro::Task<bool> confirmWithDialog(QWidget* context, QString title, QString message, QString confirmLabel,
    QString cancelLabel = QStringLiteral("Cancel"));
