#include "packages/chat/data/models/message_dto.h"

#include "packages/chat/domain/entities/record_text.h"
#include "packages/core/clock/clock.h"

#include <QHash>

#include <cmath>

namespace {

// The widest span a date may cover: 100,000,000 days either side of the epoch.
constexpr double kMaxEpochMs = 8.64e15;

// An empty string counts as present and is written as ""; only an absent value becomes null.
Json dtoOrNull(const std::optional<QString>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

} // namespace

MessageDTO MessageDTO::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("MessageDTO"));
    MessageDTO dto;
    dto.messageId = r.optString("message_id");
    dto.assistantMessageId = r.optString("assistant_message_id");
    dto.sessionId = r.optString("session_id");
    dto.messageText = r.optString("message_text");
    dto.responseText = r.optString("response_text");
    dto.thinkingText = r.optString("thinking_text");
    dto.fullText = r.optString("full_text");
    dto.sender = r.optString("sender");
    dto.timestamp = r.optNumber("timestamp");
    dto.isSaved = r.optBoolean("is_saved");
    dto.status = r.optString("status");
    return dto;
}

Json MessageDTO::toJson() const
{
    Json json = Json::object();
    json["message_id"] = dtoOrNull(messageId);
    json["assistant_message_id"] = dtoOrNull(assistantMessageId);
    json["session_id"] = dtoOrNull(sessionId);
    json["message_text"] = dtoOrNull(messageText);
    json["response_text"] = dtoOrNull(responseText);
    json["thinking_text"] = dtoOrNull(thinkingText);
    json["full_text"] = dtoOrNull(fullText);
    json["sender"] = dtoOrNull(sender);
    json["timestamp"] = timestamp ? Json(*timestamp) : Json(nullptr);
    json["is_saved"] = isSaved ? Json(*isSaved) : Json(nullptr);
    json["status"] = dtoOrNull(status);
    return json;
}

Message MessageDTO::toDomain() const
{
    Message message;
    // messageId wins whenever it is present, even if empty; the assistant's id is used only when
    // messageId is absent.
    message.id = messageId.value_or(assistantMessageId.value_or(QString()));
    // The match is exact: "User", an unknown sender and an absent one all give assistant.
    message.sender = sender == QLatin1String("user") ? MessageSender::user : MessageSender::assistant;
    // Reads the sender set just above, so the order matters. The text of the other side is
    // dropped.
    message.content = (message.sender == MessageSender::user ? messageText : responseText).value_or(QString());
    message.sessionId = sessionId.value_or(QString());
    if (timestamp) {
        // Whole milliseconds, cut toward zero: 1.2345 s is 1234.5 ms and becomes 1234.
        const double ms = std::trunc(*timestamp * 1000.0);
        // Must come before the cast, as converting NaN or a too large double to qint64 is
        // undefined. The limit itself passes.
        if (!std::isfinite(ms) || std::abs(ms) > kMaxEpochMs)
            throw JsonFormatError(QStringLiteral("MessageDTO: timestamp %1 is out of range").arg(*timestamp));
        message.timestamp = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::LocalTime);
    } else {
        // Converting the same record twice can therefore give two different times.
        message.timestamp = Clock::instance().now();
    }
    message.thinkingContent = thinkingText;
    // The entity's flag is optional, but a converted message has it set.
    message.isSaved = isSaved.value_or(false);
    message.status = mapStatus(status);
    return message;
}

// Case is ignored, so "SUCCESS" gives completed. Unknown text gives none, just as an absent status
// does, and is not an error.
std::optional<MessageStatus> MessageDTO::mapStatus(const std::optional<QString>& status)
{
    if (!status)
        return std::nullopt;
    const QString lower = status->toLower();
    if (lower == QLatin1String("processing"))
        return MessageStatus::streaming;
    if (lower == QLatin1String("success") || lower == QLatin1String("true"))
        return MessageStatus::completed;
    if (lower == QLatin1String("failed") || lower == QLatin1String("false"))
        return MessageStatus::failed;
    return std::nullopt;
}

QString MessageDTO::toString() const
{
    return RecordText(QStringLiteral("MessageDTO"))
        .field("messageId", messageId)
        .field("assistantMessageId", assistantMessageId)
        .field("sessionId", sessionId)
        .field("messageText", messageText)
        .field("responseText", responseText)
        .field("thinkingText", thinkingText)
        .field("fullText", fullText)
        .field("sender", sender)
        .field("timestamp", timestamp)
        .field("isSaved", isSaved)
        .field("status", status)
        .toString();
}

// Each field's hash seeds the next, so the order of the fields is part of the result.
size_t qHash(const MessageDTO& dto, size_t seed)
{
    const auto text
        = [](const std::optional<QString>& value, size_t s) { return value ? qHash(*value, s) : qHash(0, s); };
    seed = qHash(QStringLiteral("MessageDTO"), seed);
    for (const auto* field : { &dto.messageId, &dto.assistantMessageId, &dto.sessionId, &dto.messageText,
             &dto.responseText, &dto.thinkingText, &dto.fullText, &dto.sender })
        seed = text(*field, seed);
    seed = dto.timestamp ? qHash(*dto.timestamp, seed) : qHash(0, seed);
    // -1 keeps an absent flag apart from false, with which 0 could coincide.
    seed = dto.isSaved ? qHash(*dto.isSaved, seed) : qHash(-1, seed);
    return text(dto.status, seed);
}
