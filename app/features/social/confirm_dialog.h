#pragma once

#include <QColor>
#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

// Asks with the app's dialog over context: a cancel button ("Cancel" unless named) and a confirm
// button, red unless confirmColour is valid. True only when the user confirmed (a dialog closed
// any other way counts as no).
QCoro::Task<bool> confirmWithDialog(QWidget* context, QString title, QString message, QString confirmLabel,
    QString cancelLabel = QStringLiteral("Cancel"), QColor confirmColour = {});
