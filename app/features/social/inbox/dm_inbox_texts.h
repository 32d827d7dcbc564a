#pragma once

#include "app/utils/iso_date_time.h"

#include <QString>

#include <optional>

// The texts of the inbox rows and the party invite cards, from the content and times the backend
// sends. Each takes "now" from its caller, so a row reads the same for one render.

// A message's content as one short line: structured kinds by their meaning, anything else as
// written. A payload that is not a JSON object, or a field of the wrong type, gives the kind's
// plain text ("Call", "🎤 Voice message", "🎉 Party invite").
QString formatMessagePreview(const std::optional<QString>& content);

// How long ago: "Just now" under a minute (and for a time ahead of now), then "5m ago", "3h ago",
// "6d ago" and "1w ago"; empty without a time.
QString formatLastActive(const std::optional<IsoDateTime>& time, const IsoDateTime& now);

// The same as formatLastActive under seven days; from seven days on the month and day ("3/5"),
// in UTC when the time was written in UTC and in local time otherwise.
QString formatInviteTime(const std::optional<IsoDateTime>& time, const IsoDateTime& now);
