/*
 * Compares, prints and hashes a message over the same nine fields. A new field has to be added to
 * all three by hand, and equality and hash must agree for messages to work as hash keys.
 */
#include "packages/chat/domain/entities/message.h"

#include "packages/chat/domain/entities/record_text.h"

#include <QHash>
#include <QStringList>

bool Message::operator==(const Message& other) const
{
    return id == other.id && sessionId == other.sessionId && content == other.content && sender == other.sender
        && RecordText::sameDateTime(timestamp, other.timestamp) && thinkingContent == other.thinkingContent
        && agentPhases == other.agentPhases && isSaved == other.isSaved && status == other.status;
}

QString Message::toString() const
{
    // An absent list prints as null and an empty one as [], so the two stay distinct in the text.
    QString phases = QStringLiteral("null");
    if (agentPhases) {
        QStringList items;
        for (const AgentPhase& phase : *agentPhases)
            items << phase.toString();
        phases = QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // The leading :: reaches the free toString functions, which this member would otherwise hide.
    return RecordText(QStringLiteral("Message"))
        .field("id", id)
        .field("sessionId", sessionId)
        .field("content", content)
        .text("sender", ::toString(sender))
        .field("timestamp", timestamp)
        .field("thinkingContent", thinkingContent)
        .text("agentPhases", phases)
        .field("isSaved", isSaved)
        .text("status", status ? ::toString(*status) : QStringLiteral("null"))
        .toString();
}

size_t qHash(const Message& message, size_t seed)
{
    seed = qHash(QStringLiteral("Message"), seed);
    seed = qHash(message.id, seed);
    seed = qHash(message.sessionId, seed);
    seed = qHash(message.content, seed);
    seed = qHash(static_cast<int>(message.sender), seed);
    seed = RecordText::hashDateTime(message.timestamp, seed);
    seed = message.thinkingContent ? qHash(*message.thinkingContent, seed) : qHash(0, seed);
    // An empty list leaves the seed as it is, while an absent one mixes in a 0, because equality
    // tells the two apart.
    if (message.agentPhases) {
        for (const AgentPhase& phase : *message.agentPhases)
            seed = qHash(phase, seed);
    } else {
        seed = qHash(0, seed);
    }
    seed = message.isSaved ? qHash(*message.isSaved, seed) : qHash(-1, seed);
    // -1 stands for an absent status, since streaming, the first value, is already 0.
    return message.status ? qHash(static_cast<int>(*message.status), seed) : qHash(-1, seed);
}
