#include "app/models/agent_phase_event.h"

#include "app/utils/json_or_null.h"

AgentPhaseEvent AgentPhaseEvent::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("AgentPhaseEvent"));
    AgentPhaseEvent event;
    event.type = r.string("type");
    event.phase = r.string("phase");
    event.status = r.string("status");
    event.title = r.string("title");
    event.description = r.string("description");
    event.durationMs = r.optInteger("duration_ms");
    if (const Json* metadata = r.optObject("metadata"))
        event.metadata = *metadata;
    return event;
}

Json AgentPhaseEvent::toJson() const
{
    Json json = Json::object();
    json["type"] = type;
    json["phase"] = phase;
    json["status"] = status;
    json["title"] = title;
    json["description"] = description;
    json["duration_ms"] = orNull(durationMs);
    json["metadata"] = metadata ? *metadata : Json(nullptr);
    return json;
}

QString AgentPhaseEvent::toString() const
{
    return QStringLiteral("AgentPhaseEvent(type: %1, phase: %2, status: %3, title: %4)")
        .arg(type, phase, status, title);
}
