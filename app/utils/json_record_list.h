#pragma once

#include "app/utils/wire_json.h"

#include <QList>

#include <optional>

// A list of records under key: none when the key is absent or null; every entry must be a JSON
// object read by T::fromJson. Raises JsonFormatError for a value that is no list or an entry
// that is no object.
template <class T> std::optional<QList<T>> readRecordList(const JsonReader& r, const char* key)
{
    const Json* entries = r.optArray(key);
    if (!entries)
        return std::nullopt;
    QList<T> list;
    list.reserve(static_cast<qsizetype>(entries->size()));
    for (const Json& entry : *entries) {
        if (!entry.is_object()) {
            r.fail(key,
                QStringLiteral("expected a list of objects, found an element of kind %1")
                    .arg(WireJson::kindName(entry)));
        }
        list.append(T::fromJson(entry));
    }
    return list;
}

// Each record written by its own toJson, in order.
template <class T> Json writeRecordList(const QList<T>& list)
{
    Json array = Json::array();
    for (const T& entry : list)
        array.push_back(entry.toJson());
    return array;
}
