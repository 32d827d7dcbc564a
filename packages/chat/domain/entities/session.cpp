/*
 * Compares, prints and hashes a session over the same six fields, with times going through
 * RecordText so that a UTC and a local time never count as equal. A new field has to be added to
 * all three methods.
 */
#include "packages/chat/domain/entities/session.h"

#include "packages/chat/domain/entities/record_text.h"

#include <QHash>

bool Session::operator==(const Session& other) const
{
    return id == other.id && userId == other.userId && RecordText::sameDateTime(createdAt, other.createdAt)
        && RecordText::sameDateTime(endedAt, other.endedAt) && greeting == other.greeting && isActive == other.isActive;
}

QString Session::toString() const
{
    return RecordText(QStringLiteral("Session"))
        .field("id", id)
        .field("userId", userId)
        .field("createdAt", createdAt)
        .field("endedAt", endedAt)
        .field("greeting", greeting)
        .field("isActive", isActive)
        .toString();
}

size_t qHash(const Session& session, size_t seed)
{
    seed = qHash(QStringLiteral("Session"), seed);
    seed = qHash(session.id, seed);
    seed = qHash(session.userId, seed);
    seed = RecordText::hashDateTime(session.createdAt, seed);
    // An absent end mixes in a 0 instead of being skipped, so every field takes its turn in the
    // chain.
    seed = session.endedAt ? RecordText::hashDateTime(*session.endedAt, seed) : qHash(0, seed);
    seed = session.greeting ? qHash(*session.greeting, seed) : qHash(0, seed);
    return qHash(session.isActive, seed);
}
