#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

// An instant read from or written as ISO-8601 text, to the microsecond, that remembers how its
// text named the zone: local time (no designator), UTC ("Z") or a fixed offset ("+05:30").
// QDateTime alone keeps only milliseconds.
class IsoDateTime {
public:
    enum class Zone { Local, Utc, Offset };

    IsoDateTime() = default;

    // Accepts the extended and the basic forms ("2024-01-02T03:04:05.123456+05:30",
    // "20240102T030405Z"), a space instead of "T", a date alone, "," as the decimal mark, and any
    // number of fraction digits (those past the microsecond are dropped). None for anything else,
    // and for an instant beyond about 292,277 years either side of 1970.
    static std::optional<IsoDateTime> parse(const QString& text);

    static IsoDateTime fromMicrosecondsSinceEpoch(qint64 us, Zone zone = Zone::Utc, int offsetSeconds = 0);
    // The instant of dateTime, in its own zone (UTC, local time or its fixed offset); invalid
    // beyond the range parse() accepts.
    static IsoDateTime fromDateTime(const QDateTime& dateTime, int extraMicroseconds = 0);
    // Now on the app's clock, in local time.
    static IsoDateTime now();

    bool isValid() const { return m_valid; }
    qint64 microsecondsSinceEpoch() const { return m_us; }
    qint64 millisecondsSinceEpoch() const;
    Zone zone() const { return m_zone; }
    // Seconds east of UTC that the text named (0 for UTC; the zone's offset at that instant for local).
    int offsetSeconds() const;
    // The microseconds past the whole millisecond (0 to 999).
    int microsecondRemainder() const;

    // The same instant shown in another zone.
    IsoDateTime toUtc() const;
    IsoDateTime toLocalTime() const;

    // Millisecond precision, in the zone the text named.
    QDateTime toDateTime() const;

    // "2024-01-02T03:04:05.123456+05:30": the fraction has three digits, six when the
    // microseconds are not a whole millisecond; then "Z", the offset, or nothing for local time.
    QString toString() const;

    bool operator==(const IsoDateTime& other) const { return m_valid == other.m_valid && m_us == other.m_us; }
    std::strong_ordering operator<=>(const IsoDateTime& other) const { return m_us <=> other.m_us; }

private:
    bool m_valid = false;
    qint64 m_us = 0; // since the epoch, UTC
    Zone m_zone = Zone::Utc;
    int m_offsetSeconds = 0; // for Zone::Offset
};
