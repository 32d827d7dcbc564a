#pragma once

#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class InCallMessenger;

// The text chat of a one-to-one call: the records of this call, both typing states and the
// unread count. Nothing is stored; it lives as long as the room, which hands in what it knows
// through getters and owns the object (its timers go with it).
class ChatFeature : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTypingIdleMs = 2000;
    static constexpr qint64 kMockReplyMs = 2000;

    struct Record {
        QString sender {};
        QString text {};
        // The call's elapsed time when the record was made, as the room formats it ("01:15").
        QString timestamp {};
        bool operator==(const Record&) const = default;
    };

    struct Hooks {
        // None while the room cannot send (mock mode, engine gone): a send then gets a mock reply.
        std::function<std::shared_ptr<InCallMessenger>()> getMessenger;
        std::function<bool()> isMounted;
        std::function<QString()> getLocalName;
        std::function<std::optional<QString>()> getPartnerName;
        // The room's participant records; "name" holds a display name.
        std::function<QList<QVariantMap>()> getParticipants;
        std::function<std::chrono::milliseconds()> getCallElapsed;
        std::function<QString(std::chrono::milliseconds)> formatDuration;
        std::function<void()> onChanged;
    };

    explicit ChatFeature(Hooks hooks, QObject* parent = nullptr);

    const QList<Record>& messages() const { return m_messages; }
    bool isPartnerTyping() const { return m_isPartnerTyping; }
    bool isLocalTyping() const { return m_isLocalTyping; }

    // The chat input, shared by the overlay and the history sheet so unsent text survives.
    const QString& input() const { return m_input; }
    void setInput(const QString& text);

    // Set by the room: the history sheet is open, the overlay is shown, partner messages unseen.
    bool isChatOpen = false;
    bool showMessages = false;
    int unreadCount = 0;

    // Sends the trimmed input; an input of white space only is left as it is.
    void sendChatMessage();
    // A received "chat" / "typing" message's data. Raise JsonFormatError on a value of the
    // wrong kind, leaving the state unchanged.
    void handleChatMessage(const Json& data);
    void handleTypingMessage(const Json& data);
    // The input's raw text after each edit of the overlay's field.
    void handleLocalTypingChanged(const QString& text);

    // The partner's display name, "Partner" when the room knows none.
    QString partnerName() const;

    // The canned answers of a call without a messenger, picked by the local second modulo 6.
    static QString mockReply(int localSecond);

signals:
    void messagesChanged();
    void typingChanged();
    void inputChanged();

private:
    void appendRecord(Record record);
    void setLocalTyping(bool typing);
    void sendTyping(bool typing);
    void cancelTypingTimer();
    QString stamp() const;

    Hooks m_hooks;
    QList<Record> m_messages;
    QString m_input;
    bool m_isPartnerTyping = false;
    bool m_isLocalTyping = false;
    Clock::TimerId m_typingTimer = 0;
};
