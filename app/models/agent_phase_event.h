#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// One agent progress event of a companion reply stream, built from what onPhase hands over.
struct AgentPhaseEvent {
    QString type;
    QString phase;
    QString status;
    QString title;
    QString description;
    std::optional<qint64> durationMs;
    std::optional<Json> metadata;

    // Raises JsonFormatError when one of the five texts is absent or not text, or duration_ms or
    // metadata is of another kind.
    static AgentPhaseEvent fromJson(const Json& json);
    // All seven keys in their order, absent values as null.
    Json toJson() const;

    bool isRunning() const { return status == QLatin1String("running"); }
    // "AgentPhaseEvent(type: ..., phase: ..., status: ..., title: ...)".
    QString toString() const;

    bool operator==(const AgentPhaseEvent&) const = default;
};
