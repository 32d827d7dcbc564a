#pragma once

#include "app/utils/wire_json.h"

#include <optional>

// Readers of values that the chat records accept in more than one form: a number or its decimal
// text, a time as ISO-8601 text.
namespace LenientJson {

// A number as a double; text that parses as a decimal number gives that number; anything else
// (null, a boolean, text that is no number, a list, an object) gives none.
std::optional<double> decimal(const Json& value);
// The instant of ISO-8601 text as seconds since the epoch, to the millisecond; none when the text
// is not a date.
std::optional<double> epochSecondsFromText(const QString& text);

} // namespace LenientJson
