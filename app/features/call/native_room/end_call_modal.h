#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// The choices of the end-of-round dialog.
enum class EndCallResult { nextMatch, stay, exitHome };

// "End Round?": the round's partner and the time left, then next match, stay, or home.
class EndCallModal {
public:
    EndCallModal() = delete;

    // Completes with the choice, or none when the dialog was closed some other way.
    static QCoro::Task<std::optional<EndCallResult>> show(QWidget* context, QString durationText, QString partnerName);
};
