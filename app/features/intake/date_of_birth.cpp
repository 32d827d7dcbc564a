#include "app/features/intake/date_of_birth.h"

namespace {

std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<QDate> DateOfBirth::tryBuild(
    const QString& month, const QString& day, const QString& year, const QDate& today)
{
    const std::optional<int> m = wholeNumber(month);
    const std::optional<int> d = wholeNumber(day);
    const std::optional<int> y = wholeNumber(year);
    if (!m || !d || !y || *y < kEarliestYear || *y > today.year())
        return std::nullopt;
    // QDate refuses a day the month does not have, so an invalid date is exactly a date that
    // would not keep its year, month and day.
    const QDate date(*y, *m, *d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool DateOfBirth::isAdult(const QDate& dateOfBirth, const QDate& today)
{
    const int cutOffYear = today.year() - kMinimumAge;
    QDate cutOff(cutOffYear, today.month(), today.day());
    // QDate has no 29 February in a common year; the day rolls over to 1 March.
    if (!cutOff.isValid())
        cutOff = QDate(cutOffYear, 3, 1);
    return dateOfBirth <= cutOff;
}

QString DateOfBirth::answer(const QDate& dateOfBirth)
{
    return QStringLiteral("%1-%2-%3")
        .arg(dateOfBirth.year(), 4, 10, QLatin1Char('0'))
        .arg(dateOfBirth.month(), 2, 10, QLatin1Char('0'))
        .arg(dateOfBirth.day(), 2, 10, QLatin1Char('0'));
}
