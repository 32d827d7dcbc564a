#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The rules of the date-of-birth answer: a real calendar date typed as month, day and year, of a
// user who is 18 or older.
class DateOfBirth {
public:
    static constexpr int kMinimumAge = 18;
    static constexpr int kEarliestYear = 1900;

    // The date the three texts name, or none: each must be a whole number, the year from 1900 to
    // today's year, and the date must exist (no 31 April, no 29 February of a common year).
    static std::optional<QDate> tryBuild(
        const QString& month, const QString& day, const QString& year, const QDate& today);
    // Whether someone born on dateOfBirth is 18 on today. On 29 February the cut-off in a year
    // without that day is 1 March.
    static bool isAdult(const QDate& dateOfBirth, const QDate& today);
    // The answer as stored: "YYYY-MM-DD".
    static QString answer(const QDate& dateOfBirth);
};
