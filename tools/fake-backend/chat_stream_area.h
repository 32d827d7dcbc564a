#pragma once

#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/fake_routes.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

// The companion chat: POST /talkToTalvio/stream (and its /v2 and /v3 versions) answers a signed-in
// user's message with an event stream: an agent phase, thinking text between think tags, then a
// reply, token by token at a human pace. POST /talkToTalvioPublic/stream does the same for a
// guest, remembering nothing. Each signed-in exchange is kept: GET /getConversationThread pages
// through it, GET /getChatHistory?session_id= lists one session's messages, POST /setMessageSaved bookmarks a message
// and DELETE /deleteMessage removes one.
class ChatStreamArea : public FakeBackendArea {
public:
    // One session's messages as the chat module reads them (GET /getChatHistory is served by the
    // insights area, which answers both readers).
    FakeRoutes::Json historyItems(const QString& userId, const QString& sessionId) const;
    // The pause between two reply tokens; thinking goes faster. Tests set 0.
    static constexpr int kDefaultTokenGapMs = 45;

    void install(FakeBackend& backend) override;

    void setTokenGapMs(int ms) { m_tokenGapMs = ms; }
    // When a cut reply breaks: right after its last word, or only when breakHeldReplies() asks (a
    // test that wants every word on the page before the break).
    enum class Break { byItself, whenAsked };
    // The next signed-in reply breaks off half way, as on a lost network: after half its words the
    // stream breaks (a byte that is no UTF-8) and the connection drops. POST /dev/chat/cut asks for
    // the same by hand.
    void cutNextReply(Break when = Break::byItself) { m_cutsPending.append(when); }
    // Breaks the cut replies that wait for it (Break::whenAsked).
    void breakHeldReplies();
    // The words a cut reply to message sends before it breaks.
    static QString cutReplyTo(const QString& message);

    // Keeps message of userId in sessionId with the companion's reply, as a streamed chat does.
    void addExchange(const QString& userId, const QString& sessionId, const QString& message);
    // The same at a given time (seconds since the epoch), for seeded history; the reply follows a
    // minute later.
    void addExchangeAt(const QString& userId, const QString& sessionId, const QString& message, double at);
    // The next signed-in exchange is answered with reply instead of the usual one (benchmarks).
    void setNextReply(const QString& reply) { m_nextReply = reply; }
    // Forgets every stored message of userId.
    void clearConversation(const QString& userId) { m_conversations.remove(userId); }
    // userId's stored messages, oldest first, as the history endpoints answer them; only those of
    // sessionId when it is given.
    nlohmann::ordered_json messagesOf(const QString& userId, const QString& sessionId = {}) const;

    // The thinking and the reply the companion gives to message.
    static QString thinkingFor(const QString& message);
    static QString replyTo(const QString& message);

private:
    struct Message {
        QString messageId;
        QString sender; // "user" or "assistant"
        QString text;
        double timestamp = 0; // seconds since the epoch
        QString sessionId;
        bool saved = false;
        QString thinking; // the companion's, before its reply
    };

    static nlohmann::ordered_json messageJson(const Message& message);
    // The message a request names: by id, else the one of the session and sender (when given)
    // whose time lies nearest to seconds. -1 when none.
    static qsizetype messageAt(const QList<Message>& conversation, const QString& messageId,
        std::optional<double> seconds, const QString& sessionId, const QString& sender);

    FakeResponse stream(const RecordedRequest& request, const QString& userId);
    FakeResponse conversationThread(const RecordedRequest& request, const QString& userId) const;
    FakeResponse setMessageSaved(const RecordedRequest& request, const QString& userId);
    FakeResponse deleteMessage(const RecordedRequest& request, const QString& userId);
    FakeResponse eventStream(const QString& message);
    // The reply as an event stream; cut half way when cut is given.
    FakeResponse eventStream(const QString& message, const QString& reply, std::optional<Break> cut);
    void keepExchange(const QString& userId, const QString& sessionId, const QString& message, const QString& reply);
    void keepUserMessage(const QString& userId, const QString& sessionId, const QString& message);
    // The reply to the session's unanswered last message; nothing when that is not message.
    void keepReply(const QString& userId, const QString& sessionId, const QString& message, const QString& reply);
    // The index of the session's last message when it is message from the user, unanswered; -1 else.
    static qsizetype unansweredMessage(
        const QList<Message>& conversation, const QString& sessionId, const QString& message);
    static double nextStamp(const QList<Message>& conversation);

    FakeBackend* m_backend = nullptr;
    int m_tokenGapMs = kDefaultTokenGapMs;
    QList<Break> m_cutsPending;
    QList<QPointer<ResponseWriter>> m_heldBreaks; // cut replies whose break waits
    std::optional<QString> m_nextReply;
    QHash<QString, QList<Message>> m_conversations; // by user id, oldest first
};
