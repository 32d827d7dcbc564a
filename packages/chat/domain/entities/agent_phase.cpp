/*
 * Compares, prints and hashes a phase field by field, leaving the timestamp to RecordText in all
 * three.
 */
#include "packages/chat/domain/entities/agent_phase.h"

#include "packages/chat/domain/entities/record_text.h"

#include <QHash>

bool AgentPhase::operator==(const AgentPhase& other) const
{
    return phase == other.phase && RecordText::sameDateTime(timestamp, other.timestamp)
        && description == other.description;
}

QString AgentPhase::toString() const
{
    return RecordText(QStringLiteral("AgentPhase"))
        .field("phase", phase)
        .field("timestamp", timestamp)
        .field("description", description)
        .toString();
}

size_t qHash(const AgentPhase& phase, size_t seed)
{
    seed = qHash(QStringLiteral("AgentPhase"), seed);
    seed = qHash(phase.phase, seed);
    // Hashes instant and kind, the same two things equality compares, so equal phases get equal
    // hashes.
    seed = RecordText::hashDateTime(phase.timestamp, seed);
    return phase.description ? qHash(*phase.description, seed) : qHash(0, seed);
}
