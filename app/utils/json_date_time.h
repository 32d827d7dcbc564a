#pragma once

#include "app/utils/iso_date_time.h"
#include "app/utils/wire_json.h"

#include <optional>

// Times inside backend records: ISO-8601 text. Text that names a zone ("Z", "+02:00") is a UTC
// time, text without one a local time; both are written back with milliseconds (microseconds
// when there are any), UTC times ending in "Z".
class JsonDateTime {
public:
    // Raises JsonFormatError when the key is absent or null, or its value is not a date text.
    static IsoDateTime read(const JsonReader& reader, const char* key);
    // None for an absent key or null; raises JsonFormatError for any other value that is not a
    // date text.
    static std::optional<IsoDateTime> readOptional(const JsonReader& reader, const char* key);
    // The time of text, or none when it is not a date.
    static std::optional<IsoDateTime> fromText(const QString& text);
    // The time of the value's text form, whatever its kind (a number reads as its digits); none
    // for an absent key, null or a text that is not a date. Never raises.
    static std::optional<IsoDateTime> readLenient(const JsonReader& reader, const char* key);

    static Json toJson(const IsoDateTime& time);
    // Null when absent.
    static Json toJson(const std::optional<IsoDateTime>& time);
};
