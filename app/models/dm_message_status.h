#pragma once

#include <QString>

#include <optional>

// Where a direct message stands on its way to the other side.
enum class DMMessageStatus { sending, sent, delivered, read, failed };

namespace DMMessageStatusText {

// The member's name, as the wire carries it ("delivered").
QString name(DMMessageStatus status);
// Compared in lower case: "sending", "delivered", "read" and "failed" give that member; anything
// else, "sent" and none give sent.
DMMessageStatus parse(const std::optional<QString>& text);

} // namespace DMMessageStatusText
