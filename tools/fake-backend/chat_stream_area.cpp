#include "tools/fake-backend/chat_stream_area.h"

#include "tools/fake-backend/daily_session_area.h"
#include "tools/fake-backend/fake_routes.h"

#include "app/utils/iso_date_time.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

FAKE_BACKEND_AREA(ChatStreamArea);

using namespace FakeRoutes;

namespace {

constexpr int kPageSize = 10;

// What the user said, shortened for quoting.
QString snippet(const QString& message)
{
    const QString simple = message.simplified();
    const QStringList words = simple.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() <= 8)
        return simple;
    return words.mid(0, 8).join(QLatin1Char(' ')) + QStringLiteral("...");
}

bool isGreeting(const QString& message)
{
    const QString simple = message.simplified().toLower();
    return simple.size() <= 12
        && (simple.startsWith(QLatin1String("hi")) || simple.startsWith(QLatin1String("hello"))
            || simple.startsWith(QLatin1String("hey")));
}

// The text cut into the pieces a model streams: each word with the space before it.
QStringList tokensOf(const QString& text)
{
    QStringList tokens;
    QString current;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') && !current.trimmed().isEmpty()) {
            tokens.append(current);
            current.clear();
        }
        current += c;
    }
    if (!current.isEmpty())
        tokens.append(current);
    return tokens;
}

QByteArray dataLine(const Json& data)
{
    return "data: " + QByteArray::fromStdString(data.dump()) + "\n\n";
}

QByteArray phaseEvent(const char* status, std::optional<qint64> durationMs)
{
    Json phase = { { "type", "agent_phase" }, { "phase", "thinking" }, { "status", status }, { "title", "Thinking" },
        { "description", "Reading your message" } };
    phase["duration_ms"] = durationMs ? Json(*durationMs) : Json(nullptr);
    return "event: phase\n" + dataLine(phase);
}

double nowSeconds()
{
    return static_cast<double>(IsoDateTime::now().millisecondsSinceEpoch()) / 1000.0;
}

// The break of a cut reply: a line that is no UTF-8. Qt's HTTP stack may take the reset that
// follows, read after the last words, for the quiet end of the answer (the busier the machine, the
// more often), and the half reply for a whole one; the app reads this line as a stream error
// whatever becomes of the connection.
const QByteArray kBreakLine = QByteArrayLiteral("data: \xff\n\n");

// The connection of writer drops afterMs + 100 ms from now, once what it sent has gone out.
void dropLater(ResponseWriter* writer, qint64 afterMs)
{
    QTimer::singleShot(afterMs + 100, writer, [writer = QPointer<ResponseWriter>(writer)] {
        if (writer)
            writer->abort();
    });
}

// How far a client's time of a message (its own clock, taken when it sent) may lie from the time
// stored here for it.
constexpr double kTimeMatchSeconds = 5.0;

} // namespace

void ChatStreamArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    for (const char* path : { "/talkToTalvio/stream", "/talkToTalvio/stream/v2", "/talkToTalvio/stream/v3" }) {
        server.on("POST", QString::fromLatin1(path),
            signedIn(backend,
                [this](const RecordedRequest& r, const CognitoArea::Identity& id) { return stream(r, id.userId); }));
    }
    server.on("POST", "/talkToTalvioPublic/stream", [this](const RecordedRequest& r) {
        const QString message = text(r.json(), "message");
        if (message.trimmed().isEmpty())
            return error(400, QStringLiteral("message is required"));
        return eventStream(message);
    });
    server.on("POST", "/dev/chat/cut", [this](const RecordedRequest&) {
        cutNextReply();
        return FakeResponse::json({ { "success", true } });
    });
    server.on("GET", "/getConversationThread",
        signedIn(backend, [this](const RecordedRequest& r, const CognitoArea::Identity& id) {
            return conversationThread(r, id.userId);
        }));
    server.on("POST", "/setMessageSaved",
        signedIn(backend, [this](const RecordedRequest& r, const CognitoArea::Identity& id) {
            return setMessageSaved(r, id.userId);
        }));
    server.on("DELETE", "/deleteMessage",
        signedIn(backend,
            [this](const RecordedRequest& r, const CognitoArea::Identity& id) { return deleteMessage(r, id.userId); }));
}

QString ChatStreamArea::thinkingFor(const QString& message)
{
    return QStringLiteral("They wrote \"%1\". They may mostly want to be heard first. I should reflect it back "
                          "warmly, keep it short, and ask one gentle question.")
        .arg(snippet(message));
}

QString ChatStreamArea::replyTo(const QString& message)
{
    if (isGreeting(message)) {
        return QStringLiteral("Hi! It's really good to hear from you. How has your day been so far, and is there "
                              "anything on your mind you'd like to talk about?");
    }
    const QStringList replies = {
        QStringLiteral("Thank you for sharing that with me. It sounds like \"%1\" has been weighing on you, and "
                       "that makes a lot of sense. Sometimes just putting it into words is already a small step "
                       "forward. What feels most important to you about it right now?"),
        QStringLiteral("I hear you. When something like \"%1\" is on your mind, it can color the whole day, even "
                       "the quiet moments. You don't have to sort it all out at once. Would it help to talk through "
                       "what happened first, or how you're feeling about it?"),
        QStringLiteral("That's a lot to hold. **You're not alone in this**, and it's okay to take it one piece at "
                       "a time. When you think about \"%1\", what comes up for you first?"),
    };
    // The same message always gets the same reply.
    const QByteArray hash = QCryptographicHash::hash(message.toUtf8(), QCryptographicHash::Sha256);
    return replies.at(static_cast<unsigned char>(hash.at(0)) % replies.size()).arg(snippet(message));
}

QString ChatStreamArea::cutReplyTo(const QString& message)
{
    const QStringList reply = tokensOf(replyTo(message));
    return reply.mid(0, reply.size() / 2).join(QString());
}

void ChatStreamArea::breakHeldReplies()
{
    for (const QPointer<ResponseWriter>& writer : std::exchange(m_heldBreaks, {})) {
        if (!writer)
            continue;
        writer->write(kBreakLine);
        dropLater(writer, 0);
    }
}

FakeResponse ChatStreamArea::eventStream(const QString& message)
{
    // A guest's reply is never cut.
    return eventStream(message, replyTo(message), std::nullopt);
}

FakeResponse ChatStreamArea::eventStream(const QString& message, const QString& replyText, std::optional<Break> cut)
{
    std::vector<FakeResponse::Chunk> chunks;
    const auto add = [&chunks](qint64 delayMs, QByteArray data) { chunks.push_back({ delayMs, std::move(data) }); };
    const int gap = m_tokenGapMs;
    add(0, phaseEvent("running", std::nullopt));
    add(gap, dataLine({ { "token", "<thinking>" } }));
    const QStringList thinking = tokensOf(thinkingFor(message));
    for (qsizetype i = 0; i < thinking.size(); ++i)
        add(gap / 2, dataLine({ { "token", thinking.at(i).toStdString() } }));
    add(gap, dataLine({ { "token", "</thinking>" } }));
    add(0, phaseEvent("completed", qint64(gap) * (thinking.size() + 2)));
    const QStringList reply = tokensOf(replyText);
    const qsizetype sent = cut ? reply.size() / 2 : reply.size();
    for (qsizetype i = 0; i < sent; ++i) {
        // A little unevenness, as a model's pace has.
        const qint64 delay = gap == 0 ? 0 : gap - 15 + (i * 17) % 30;
        add(delay, dataLine({ { "token", reply.at(i).toStdString() } }));
    }
    if (cut) {
        FakeResponse response;
        if (*cut == Break::whenAsked) {
            response = FakeResponse::eventStream(std::move(chunks), false);
            response.onOpen = [this](ResponseWriter* writer) { m_heldBreaks.append(writer); };
            return response;
        }
        add(0, kBreakLine);
        qint64 total = 0;
        for (const FakeResponse::Chunk& chunk : chunks)
            total += chunk.delayMs;
        response = FakeResponse::eventStream(std::move(chunks), false);
        response.onOpen = [total](ResponseWriter* writer) { dropLater(writer, total); };
        return response;
    }
    add(gap, "data: [DONE]\n\n");
    FakeResponse response = FakeResponse::eventStream(std::move(chunks));
    return response;
}

FakeResponse ChatStreamArea::stream(const RecordedRequest& request, const QString& userId)
{
    const Json body = request.json();
    const QString message = text(body, "message");
    const QString sessionId = text(body, "session_id");
    if (message.trimmed().isEmpty())
        return error(400, QStringLiteral("message is required"));
    if (sessionId.isEmpty())
        return error(400, QStringLiteral("session_id is required"));

    const QString reply = m_nextReply ? *std::exchange(m_nextReply, std::nullopt) : replyTo(message);
    std::optional<Break> cut;
    if (!m_cutsPending.isEmpty())
        cut = m_cutsPending.takeFirst();
    // As the service does: the message is kept as it arrives, the reply only once it has gone out
    // whole. A broken reply leaves the message unanswered, and the same message sent again (the
    // retry) is answered there rather than kept a second time.
    keepUserMessage(userId, sessionId, message);
    if (!cut)
        keepReply(userId, sessionId, message, reply);
    return eventStream(message, reply, cut);
}

void ChatStreamArea::addExchange(const QString& userId, const QString& sessionId, const QString& message)
{
    keepExchange(userId, sessionId, message, replyTo(message));
}

void ChatStreamArea::addExchangeAt(const QString& userId, const QString& sessionId, const QString& message, double at)
{
    QList<Message>& conversation = m_conversations[userId];
    // In time order among what is kept already.
    const auto later
        = std::find_if(conversation.begin(), conversation.end(), [at](const Message& m) { return m.timestamp > at; });
    const qsizetype index = later - conversation.begin();
    conversation.insert(index, { newId("msg"), QStringLiteral("user"), message, at, sessionId, false, {} });
    conversation.insert(index + 1,
        { newId("msg"), QStringLiteral("assistant"), replyTo(message), at + 60, sessionId, false,
            thinkingFor(message) });
}

void ChatStreamArea::keepExchange(
    const QString& userId, const QString& sessionId, const QString& message, const QString& reply)
{
    keepUserMessage(userId, sessionId, message);
    keepReply(userId, sessionId, message, reply);
}

qsizetype ChatStreamArea::unansweredMessage(
    const QList<Message>& conversation, const QString& sessionId, const QString& message)
{
    // The session's last message, when it is the user's and no reply followed it.
    for (qsizetype i = conversation.size() - 1; i >= 0; --i) {
        const Message& m = conversation.at(i);
        if (m.sessionId != sessionId)
            continue;
        return m.sender == QLatin1String("user") && m.text == message ? i : -1;
    }
    return -1;
}

double ChatStreamArea::nextStamp(const QList<Message>& conversation)
{
    // Each message is stamped after the one before, also when exchanges come in the same second.
    return conversation.isEmpty() ? nowSeconds() : std::max(nowSeconds(), conversation.last().timestamp + 0.001);
}

void ChatStreamArea::keepUserMessage(const QString& userId, const QString& sessionId, const QString& message)
{
    QList<Message>& conversation = m_conversations[userId];
    if (unansweredMessage(conversation, sessionId, message) < 0)
        conversation.append(
            { newId("msg"), QStringLiteral("user"), message, nextStamp(conversation), sessionId, false, {} });
    m_backend->area<DailySessionArea>().recordMessage(userId, sessionId, message);
}

void ChatStreamArea::keepReply(
    const QString& userId, const QString& sessionId, const QString& message, const QString& reply)
{
    QList<Message>& conversation = m_conversations[userId];
    if (unansweredMessage(conversation, sessionId, message) < 0)
        return;
    const double at = std::max(conversation.last().timestamp + 1, nextStamp(conversation));
    conversation.append(
        { newId("msg"), QStringLiteral("assistant"), reply, at, sessionId, false, thinkingFor(message) });
}

Json ChatStreamArea::messageJson(const Message& m)
{
    Json item = { { "message_text", m.text.toStdString() }, { "sender", m.sender.toStdString() },
        { "timestamp", m.timestamp }, { "session_id", m.sessionId.toStdString() },
        { "message_id", m.messageId.toStdString() } };
    if (m.sender == QLatin1String("assistant"))
        item["assistant_message_id"] = m.messageId.toStdString();
    item["is_saved"] = m.saved;
    return item;
}

Json ChatStreamArea::messagesOf(const QString& userId, const QString& sessionId) const
{
    Json messages = Json::array();
    for (const Message& m : m_conversations.value(userId)) {
        if (sessionId.isEmpty() || m.sessionId == sessionId)
            messages.push_back(messageJson(m));
    }
    return messages;
}

FakeResponse ChatStreamArea::conversationThread(const RecordedRequest& request, const QString& userId) const
{
    if (request.queryValue(QStringLiteral("user_id")) != userId)
        return error(403, QStringLiteral("Not your conversation"));
    const QList<Message> conversation = m_conversations.value(userId);
    bool sizeOk = false;
    int pageSize = request.queryValue(QStringLiteral("page_size")).toInt(&sizeOk);
    if (!sizeOk || pageSize <= 0)
        pageSize = kPageSize;
    qsizetype end = conversation.size();
    const QString cursor = request.queryValue(QStringLiteral("cursor"));
    if (!cursor.isEmpty()) {
        bool ok = false;
        end = cursor.toLongLong(&ok);
        if (!ok || end < 0 || end > conversation.size())
            return error(400, QStringLiteral("Invalid cursor"));
    }
    const qsizetype start = std::max<qsizetype>(0, end - pageSize);

    Json messages = Json::array();
    Json segments = Json::array();
    for (qsizetype i = start; i < end; ++i) {
        const Message& m = conversation.at(i);
        messages.push_back(messageJson(m));
        if (segments.empty() || segments.back()["session_id"] != m.sessionId.toStdString()) {
            segments.push_back({ { "session_id", m.sessionId.toStdString() }, { "creation_timestamp", m.timestamp },
                { "end_timestamp", m.timestamp }, { "title", nullptr }, { "summary", nullptr } });
        }
        segments.back()["end_timestamp"] = m.timestamp;
    }
    Json page = { { "status", "success" }, { "messages", std::move(messages) } };
    if (start > 0) {
        const Message& older = conversation.at(start - 1);
        page["next_token"] = { { "session_id", older.sessionId.toStdString() },
            { "timestamp", static_cast<qint64>(std::floor(older.timestamp)) },
            { "cursor", QString::number(start).toStdString() } };
    }
    page["session_segments"] = std::move(segments);
    return FakeResponse::json(page);
}

Json ChatStreamArea::historyItems(const QString& userId, const QString& sessionId) const
{
    Json items = Json::array();
    for (const Message& m : m_conversations.value(userId)) {
        if (m.sessionId != sessionId)
            continue;
        const bool fromUser = m.sender == QLatin1String("user");
        Json item = Json::object();
        item[fromUser ? "message_id" : "assistant_message_id"] = m.messageId.toStdString();
        item["session_id"] = m.sessionId.toStdString();
        item[fromUser ? "message_text" : "response_text"] = m.text.toStdString();
        if (!fromUser)
            item["thinking_text"] = m.thinking.toStdString();
        item["sender"] = m.sender.toStdString();
        item["timestamp"] = m.timestamp;
        item["is_saved"] = m.saved;
        item["status"] = "success";
        items.push_back(std::move(item));
    }
    return items;
}

// The message a request names: by id, else the one of the session and sender (when given) whose
// time lies nearest to the given seconds, within kTimeMatchSeconds. -1 when none.
qsizetype ChatStreamArea::messageAt(const QList<Message>& conversation, const QString& messageId,
    std::optional<double> seconds, const QString& sessionId, const QString& sender)
{
    qsizetype found = -1;
    double nearest = kTimeMatchSeconds;
    for (qsizetype i = 0; i < conversation.size(); ++i) {
        const Message& m = conversation.at(i);
        if (!messageId.isEmpty()) {
            if (m.messageId == messageId)
                return i;
            continue;
        }
        if (!seconds || m.sessionId != sessionId || (!sender.isEmpty() && m.sender != sender))
            continue;
        const double gap = std::abs(m.timestamp - *seconds);
        if (gap <= nearest) {
            nearest = gap;
            found = i;
        }
    }
    return found;
}

FakeResponse ChatStreamArea::setMessageSaved(const RecordedRequest& request, const QString& userId)
{
    const Json body = request.json();
    if (text(body, "user_id") != userId)
        return error(403, QStringLiteral("Not your conversation"));
    const QString messageId = text(body, "message_id");
    const auto timestamp = body.is_object() ? body.find("timestamp") : body.end();
    const bool hasTime = timestamp != body.end() && timestamp->is_number();
    const auto saved = body.is_object() ? body.find("saved") : body.end();
    if (saved == body.end() || !saved->is_boolean())
        return error(400, QStringLiteral("saved is required"));
    QList<Message>& conversation = m_conversations[userId];
    const qsizetype at
        = messageAt(conversation, messageId, hasTime ? std::optional(timestamp->get<double>()) : std::nullopt,
            text(body, "session_id"), text(body, "message_type"));
    if (at < 0)
        return error(404, QStringLiteral("Message not found"));
    Message& m = conversation[at];
    m.saved = saved->get<bool>();
    return FakeResponse::json({ { "success", true }, { "is_saved", m.saved } });
}

FakeResponse ChatStreamArea::deleteMessage(const RecordedRequest& request, const QString& userId)
{
    const Json body = request.json();
    const QString messageId = text(body, "message_id");
    const QString sender = text(body, "sender");
    bool timeOk = false;
    const double timestamp = text(body, "timestamp").toDouble(&timeOk);
    QList<Message>& conversation = m_conversations[userId];
    const qsizetype at = messageAt(
        conversation, messageId, timeOk ? std::optional(timestamp) : std::nullopt, text(body, "session_id"), sender);
    if (at < 0)
        return error(404, QStringLiteral("Message not found"));
    conversation.removeAt(at);
    return FakeResponse::json({ { "success", true } });
}
