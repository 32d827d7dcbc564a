/*
 * Prints and hashes a streamed event by letting when() pick the handler for its variant. The
 * handlers are matched by position, in the order done, error, phase, thinking, token, which is not
 * the order of variantIndex. A new variant needs a branch in when() and a handler in both
 * functions here.
 */
#include "packages/chat/domain/entities/stream_event.h"

#include "packages/chat/domain/entities/record_text.h"
#include "packages/core/domain/entities/value_text.h"

#include <QHash>

QString StreamEvent::toString() const
{
    return when(
        [](const QString& fullText, const QString& responseText, const std::optional<QString>& thinkingText,
            const std::optional<QString>& messageId) {
            return RecordText(QStringLiteral("StreamEvent.done"))
                .field("fullText", fullText)
                .field("responseText", responseText)
                .field("thinkingText", thinkingText)
                .field("messageId", messageId)
                .toString();
        },
        [](const QString& message, const QVariant& error) {
            return RecordText(QStringLiteral("StreamEvent.error"))
                .field("message", message)
                .field("error", error)
                .toString();
        },
        [](const AgentPhase& phase) {
            // The phase is passed as ready text, so it prints nested: StreamEvent.phase(phase:
            // AgentPhase(...)).
            return RecordText(QStringLiteral("StreamEvent.phase")).text("phase", phase.toString()).toString();
        },
        [](const QString& content) {
            return RecordText(QStringLiteral("StreamEvent.thinking")).field("content", content).toString();
        },
        [](const QString& token, StreamTokenType type) {
            // The leading :: is needed because the member toString hides the free function for the
            // token type.
            return RecordText(QStringLiteral("StreamEvent.token"))
                .field("token", token)
                .text("type", ::toString(type))
                .toString();
        });
}

size_t qHash(const StreamEvent& event, size_t seed)
{
    // The index goes in first, so that a token "a" and a thinking text "a" start from different
    // seeds. Reordering the variants changes the hashes.
    seed = qHash(static_cast<int>(event.variantIndex()), seed);
    const auto optional
        = [](const std::optional<QString>& text, size_t s) { return text ? qHash(*text, s) : qHash(0, s); };
    return event.when(
        [&](const QString& fullText, const QString& responseText, const std::optional<QString>& thinkingText,
            const std::optional<QString>& messageId) {
            // Reads from the inside out: fullText, responseText, thinkingText, then messageId,
            // each result seeding the next.
            return optional(messageId, optional(thinkingText, qHash(responseText, qHash(fullText, seed))));
        },
        [&](const QString& message, const QVariant& error) {
            // The detail is a QVariant of no fixed type, so its hash is left to ValueText; the
            // message's hash is its seed.
            return ValueText::variantHash(error, qHash(message, seed));
        },
        [&](const AgentPhase& phase) { return qHash(phase, seed); },
        [&](const QString& content) { return qHash(content, seed); },
        [&](const QString& token, StreamTokenType type) { return qHash(static_cast<int>(type), qHash(token, seed)); });
}
