#pragma once

#include <QString>

class QWidget;

// Small operations that many screens and services share.
class CommonFunction {
public:
    // A floating snack bar with message for 2 s through the app's navigator; only logged when
    // there is no navigator or no messenger above it.
    static void showToast(const QString& message);
    // The line a notice with nowhere to show leaves in the log instead.
    static void logUnshownToast(const QString& message);
    // A dialog holding only a spinner in the app's blue, which a tap outside does not close.
    static void showLoadingDialog(QWidget* context);
    // Pops the top route of context's navigator (the loading dialog).
    static void hideLoadingDialog(QWidget* context);

    // Now, in whole milliseconds since the epoch.
    static double getTimeStamp();
    // The local time of the instant as "hh:mm a", lower-cased ("03:07 pm").
    static QString formatTimeFromMilliseconds(double milliseconds);
    // First character upper-cased, the rest lower-cased.
    static QString capitalizeFirstLetter(const QString& text);
    // Takes the focus from the focused widget, which closes any input method.
    static void dismissKeyboard();

    static constexpr int kToastDurationMs = 2000;
};
