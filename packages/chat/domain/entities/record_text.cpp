/*
 * Builds a record's text by collecting "name: value" pieces and joining them at the end, and gives
 * the records one rule for comparing and hashing times. The field overloads turn their value into
 * text and pass it to text(), the one place that appends; it returns the same object, so calls
 * chain and their order is the printed order.
 */
#include "packages/chat/domain/entities/record_text.h"

#include "packages/core/domain/entities/value_text.h"

namespace {

// An absent value and the text "null" print alike.
QString nullable(const std::optional<QString>& value)
{
    return value.value_or(QStringLiteral("null"));
}

} // namespace

RecordText& RecordText::field(const char* name, const QString& value)
{
    return text(name, value);
}

RecordText& RecordText::field(const char* name, const std::optional<QString>& value)
{
    return text(name, nullable(value));
}

RecordText& RecordText::field(const char* name, bool value)
{
    return text(name, ValueText::text(value));
}

RecordText& RecordText::field(const char* name, const std::optional<bool>& value)
{
    return text(name, value ? ValueText::text(*value) : QStringLiteral("null"));
}

RecordText& RecordText::field(const char* name, const std::optional<double>& value)
{
    return text(name, value ? ValueText::text(*value) : QStringLiteral("null"));
}

RecordText& RecordText::field(const char* name, const QDateTime& value)
{
    return text(name, dateTime(value));
}

RecordText& RecordText::field(const char* name, const std::optional<QDateTime>& value)
{
    return text(name, value ? dateTime(*value) : QStringLiteral("null"));
}

RecordText& RecordText::field(const char* name, const QVariant& value)
{
    return text(name, ValueText::variantText(value));
}

RecordText& RecordText::text(const char* name, const QString& value)
{
    // Nothing is quoted or escaped, so a value holding ", " reads like a further field.
    m_fields.append(QLatin1String(name) + QStringLiteral(": ") + value);
    return *this;
}

QString RecordText::toString() const
{
    // With no fields this gives "Name()".
    return m_name + QLatin1Char('(') + m_fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString RecordText::dateTime(const QDateTime& value)
{
    // An invalid time prints like an absent one.
    if (!value.isValid())
        return QStringLiteral("null");
    // Only UTC itself gets the "Z"; a time with a fixed offset or a named zone prints like local
    // time.
    const bool utc = value.timeSpec() == Qt::UTC;
    const QString text = value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return utc ? text + QLatin1Char('Z') : text;
}

bool RecordText::sameDateTime(const QDateTime& a, const QDateTime& b)
{
    // The instant alone is not enough: 12:00 UTC and the same instant held as local time differ,
    // even where the local offset is zero.
    return a == b && (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC);
}

bool RecordText::sameDateTime(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    // Two absent times are equal; one absent and one present are not.
    if (!a || !b)
        return !a && !b;
    return sameDateTime(*a, *b);
}

size_t RecordText::hashDateTime(const QDateTime& value, size_t seed)
{
    // Built from the two properties sameDateTime compares, so times equal there hash equally.
    return qHash(value.toMSecsSinceEpoch(), qHash(value.timeSpec() == Qt::UTC, seed));
}
