#pragma once

#include <QHash>
#include <QString>

// Remembers which intake questions the user put off, and when: a JSON object of question id to
// the time in milliseconds since the epoch, kept under one key of the preferences store. Nothing
// reads it back yet but the service itself.
class DeferralService {
public:
    static constexpr auto kStorageKey = "intake_question_deferrals";

    // Records questionId as put off now, replacing an earlier entry. Reading, changing and
    // writing happen in one go on the UI thread, so two deferrals in a row both stay. Raises
    // what the preferences store raises.
    void defer(const QString& questionId);

    // The stored map; empty when there is none or it is unreadable (not a JSON object, or a value
    // that is not a number). Never raises.
    QHash<QString, qint64> load() const;
};
