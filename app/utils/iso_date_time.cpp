#include "app/utils/iso_date_time.h"

#include "packages/core/clock/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

constexpr qint64 kUsPerMs = 1000;
constexpr qint64 kUsPerSecond = 1000 * kUsPerMs;

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Microseconds since the epoch of a millisecond count and a few more microseconds; none beyond
// what a qint64 of microseconds holds (about 292,277 years either side of 1970).
std::optional<qint64> microseconds(qint64 ms, qint64 extraUs)
{
    qint64 us = 0;
    if (__builtin_mul_overflow(ms, kUsPerMs, &us) || __builtin_add_overflow(us, extraUs, &us))
        return std::nullopt;
    return us;
}

const QRegularExpression& isoPattern()
{
    // year, month, day, then optionally hour, minute, second, fraction and zone.
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    return re;
}

} // namespace

std::optional<IsoDateTime> IsoDateTime::parse(const QString& text)
{
    const QRegularExpressionMatch m = isoPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.capturedView(1).toInt();
    const int month = m.capturedView(2).toInt();
    const int day = m.capturedView(3).toInt();
    int hour = m.capturedView(4).isEmpty() ? 0 : m.capturedView(4).toInt();
    const int minute = m.capturedView(5).isEmpty() ? 0 : m.capturedView(5).toInt();
    const int second = m.capturedView(6).isEmpty() ? 0 : m.capturedView(6).toInt();
    qint64 fractionUs = 0;
    const QStringView fraction = m.capturedView(7);
    for (int i = 0; i < 6; ++i)
        fractionUs = fractionUs * 10 + (i < fraction.size() ? fraction[i].digitValue() : 0);

    // 24:00:00 is the end of the day.
    bool endOfDay = false;
    if (hour == 24 && minute == 0 && second == 0 && fractionUs == 0) {
        endOfDay = true;
        hour = 0;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    IsoDateTime out;
    out.m_valid = true;
    QDateTime base;
    if (m.capturedView(8).isEmpty()) {
        out.m_zone = Zone::Local;
        base = QDateTime(date, time, Qt::LocalTime);
    } else if (m.capturedView(9).isEmpty()) {
        out.m_zone = Zone::Utc;
        base = QDateTime(date, time, Qt::UTC);
    } else {
        const int hours = m.capturedView(10).toInt();
        const int minutes = m.capturedView(11).isEmpty() ? 0 : m.capturedView(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int sign = m.capturedView(9) == QLatin1String("-") ? -1 : 1;
        out.m_offsetSeconds = sign * (hours * 3600 + minutes * 60);
        out.m_zone = out.m_offsetSeconds == 0 ? Zone::Utc : Zone::Offset;
        base = QDateTime(date, time, Qt::OffsetFromUTC, out.m_offsetSeconds);
    }
    if (endOfDay)
        base = base.addDays(1);
    const std::optional<qint64> us = microseconds(base.toMSecsSinceEpoch(), fractionUs);
    if (!us)
        return std::nullopt;
    out.m_us = *us;
    return out;
}

IsoDateTime IsoDateTime::fromMicrosecondsSinceEpoch(qint64 us, Zone zone, int offsetSeconds)
{
    IsoDateTime out;
    out.m_valid = true;
    out.m_us = us;
    out.m_zone = zone;
    out.m_offsetSeconds = zone == Zone::Offset ? offsetSeconds : 0;
    return out;
}

IsoDateTime IsoDateTime::fromDateTime(const QDateTime& dateTime, int extraMicroseconds)
{
    if (!dateTime.isValid())
        return {};
    const std::optional<qint64> micro = microseconds(dateTime.toMSecsSinceEpoch(), extraMicroseconds);
    if (!micro)
        return {};
    const qint64 us = *micro;
    switch (dateTime.timeSpec()) {
    case Qt::UTC:
        return fromMicrosecondsSinceEpoch(us, Zone::Utc);
    case Qt::LocalTime:
        return fromMicrosecondsSinceEpoch(us, Zone::Local);
    default:
        return fromMicrosecondsSinceEpoch(
            us, dateTime.offsetFromUtc() == 0 ? Zone::Utc : Zone::Offset, dateTime.offsetFromUtc());
    }
}

IsoDateTime IsoDateTime::now()
{
    return fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * kUsPerMs, Zone::Local);
}

qint64 IsoDateTime::millisecondsSinceEpoch() const
{
    return floorDiv(m_us, kUsPerMs);
}

int IsoDateTime::microsecondRemainder() const
{
    return static_cast<int>(m_us - millisecondsSinceEpoch() * kUsPerMs);
}

int IsoDateTime::offsetSeconds() const
{
    switch (m_zone) {
    case Zone::Utc:
        return 0;
    case Zone::Offset:
        return m_offsetSeconds;
    case Zone::Local:
        return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), Qt::LocalTime).offsetFromUtc();
    }
    return 0;
}

IsoDateTime IsoDateTime::toUtc() const
{
    return m_valid ? fromMicrosecondsSinceEpoch(m_us, Zone::Utc) : IsoDateTime();
}

IsoDateTime IsoDateTime::toLocalTime() const
{
    return m_valid ? fromMicrosecondsSinceEpoch(m_us, Zone::Local) : IsoDateTime();
}

QDateTime IsoDateTime::toDateTime() const
{
    if (!m_valid)
        return {};
    const qint64 ms = millisecondsSinceEpoch();
    switch (m_zone) {
    case Zone::Utc:
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    case Zone::Offset:
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, m_offsetSeconds);
    case Zone::Local:
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    }
    return {};
}

QString IsoDateTime::toString() const
{
    if (!m_valid)
        return {};
    // Wall time in the named zone, to the second, then the fraction by hand.
    const qint64 secondsUs = floorDiv(m_us, kUsPerSecond) * kUsPerSecond;
    const int fractionUs = static_cast<int>(m_us - secondsUs);
    const QDateTime wall = toDateTime();
    const QDate date = wall.date();
    const QTime time = wall.time();
    const int year = date.year();
    QString out = year >= 0 && year <= 9999 ? QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'))
                                            : (year < 0 ? QStringLiteral("-") : QStringLiteral("+"))
            + QStringLiteral("%1").arg(std::abs(year), 6, 10, QLatin1Char('0'));
    out += QStringLiteral("-%1-%2T%3:%4:%5")
               .arg(date.month(), 2, 10, QLatin1Char('0'))
               .arg(date.day(), 2, 10, QLatin1Char('0'))
               .arg(time.hour(), 2, 10, QLatin1Char('0'))
               .arg(time.minute(), 2, 10, QLatin1Char('0'))
               .arg(time.second(), 2, 10, QLatin1Char('0'));
    if (fractionUs % 1000 == 0)
        out += QStringLiteral(".%1").arg(fractionUs / 1000, 3, 10, QLatin1Char('0'));
    else
        out += QStringLiteral(".%1").arg(fractionUs, 6, 10, QLatin1Char('0'));
    switch (m_zone) {
    case Zone::Utc:
        out += QLatin1Char('Z');
        break;
    case Zone::Offset: {
        const int total = std::abs(m_offsetSeconds);
        out += QStringLiteral("%1%2:%3")
                   .arg(m_offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                   .arg(total / 3600, 2, 10, QLatin1Char('0'))
                   .arg((total % 3600) / 60, 2, 10, QLatin1Char('0'));
        break;
    }
    case Zone::Local:
        break;
    }
    return out;
}
