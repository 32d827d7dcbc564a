#pragma once

#include <QString>

class QWidget;

// Themed snack bars: each hides the snack bar being shown by the screen messenger above context
// (the app's plain ones too), then shows the message at the bottom for 3 s, after any snack bar
// still waiting its turn.
class CSnackBar {
public:
    CSnackBar() = delete;

    static void success(QWidget* context, const QString& message);
    static void error(QWidget* context, const QString& message);
    static void warning(QWidget* context, const QString& message);
    // The error snack bar, shown durationMs instead.
    static void errorLasting(QWidget* context, const QString& message, qint64 durationMs);

    static constexpr qint64 kDurationMs = 3000;
};
