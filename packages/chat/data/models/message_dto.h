#pragma once

#include "app/utils/wire_json.h"
#include "packages/chat/domain/entities/message.h"

#include <optional>

// A message as the backend's JSON carries it; every field may be absent.
struct MessageDTO {
    std::optional<QString> messageId;
    std::optional<QString> assistantMessageId;
    std::optional<QString> sessionId;
    std::optional<QString> messageText;
    std::optional<QString> responseText;
    std::optional<QString> thinkingText;
    std::optional<QString> fullText;
    std::optional<QString> sender;
    // Seconds since the epoch, with a fraction.
    std::optional<double> timestamp;
    std::optional<bool> isSaved;
    std::optional<QString> status;

    // A missing key or null gives none; a value of another kind raises JsonFormatError.
    static MessageDTO fromJson(const Json& json);
    // All eleven keys in order, absent values as null.
    Json toJson() const;
    // Raises JsonFormatError when the timestamp is outside the range a date can hold.
    Message toDomain() const;

    bool operator==(const MessageDTO&) const = default;
    QString toString() const;

private:
    static std::optional<MessageStatus> mapStatus(const std::optional<QString>& status);
};

size_t qHash(const MessageDTO& dto, size_t seed = 0);
