#pragma once

#include "packages/chat/domain/entities/chat_enums.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The text form, equality and hash of the chat module's records: "Name(field: value, ...)" with
// absent values as null; times compare by instant and by kind (local or UTC).
class RecordText {
public:
    explicit RecordText(QString name)
        : m_name(std::move(name))
    {
    }

    RecordText& field(const char* name, const QString& value);
    RecordText& field(const char* name, const std::optional<QString>& value);
    RecordText& field(const char* name, bool value);
    RecordText& field(const char* name, const std::optional<bool>& value);
    RecordText& field(const char* name, const std::optional<double>& value);
    RecordText& field(const char* name, const QDateTime& value);
    RecordText& field(const char* name, const std::optional<QDateTime>& value);
    RecordText& field(const char* name, const QVariant& value);
    // A value already in its text form (an enumeration value, a record, a list).
    RecordText& text(const char* name, const QString& value);

    QString toString() const;

    // "2026-01-15 12:00:00.000" for local time, with "Z" after it for UTC.
    static QString dateTime(const QDateTime& value);
    // The same instant and the same kind of time.
    static bool sameDateTime(const QDateTime& a, const QDateTime& b);
    static bool sameDateTime(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);
    static size_t hashDateTime(const QDateTime& value, size_t seed);

private:
    QString m_name;
    QStringList m_fields;
};
