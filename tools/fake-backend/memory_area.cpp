#include "tools/fake-backend/memory_area.h"

#include "app/utils/iso_date_time.h"
#include "tools/fake-backend/chat_stream_area.h"
#include "tools/fake-backend/fake_routes.h"

#include <QCryptographicHash>

FAKE_BACKEND_AREA(MemoryArea);

namespace {

using Json = nlohmann::ordered_json;

const char* const kSections[] = { "about_you", "current_goals", "open_loops", "people_places" };

QString memoryAreaNow()
{
    return IsoDateTime::now().toUtc().toString();
}

QString keyOf(const QString& summary)
{
    return QStringLiteral("memory_")
        + QString::fromLatin1(QCryptographicHash::hash(summary.toUtf8(), QCryptographicHash::Sha256).toHex().left(10));
}

// The caller's own user id in the body, or the refusal to send.
std::optional<FakeResponse> refuseOtherUser(const Json& body, const CognitoArea::Identity& who)
{
    if (FakeRoutes::text(body, "user_id") != who.userId)
        return FakeRoutes::error(403, QStringLiteral("user_id does not match the token"));
    return std::nullopt;
}

} // namespace

void MemoryArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    server.on("POST", "/extractMemories",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return extract(r, who); }));
    server.on("POST", "/getCanonicalMemories",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return memories(r, who); }));
    server.on("POST", "/memoryFeedback",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return feedback(r, who); }));
    server.on("POST", "/getMemoryGraph",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest& r, const Identity& who) { return graph(r, who); }));
}

void MemoryArea::addMemory(const QString& userId, const QString& summary, const QString& section, const QString& status)
{
    Memory memory;
    memory.key = keyOf(summary);
    memory.summary = summary;
    memory.section = section;
    memory.status = status;
    memory.firstSeenAt = memoryAreaNow();
    memory.lastSeenAt = memory.firstSeenAt;
    m_memories[userId].append(memory);
}

Json MemoryArea::memoryJson(const Memory& m)
{
    return { { "canonical_key", m.key.toStdString() }, { "summary_text", m.summary.toStdString() },
        { "section", m.section.toStdString() }, { "status", m.status.toStdString() },
        { "entity_label", m.entity.isEmpty() ? Json(nullptr) : Json(m.entity.toStdString()) },
        { "confidence", m.status == QLatin1String("active") ? 0.9 : 0.55 }, { "evidence_count", m.evidence },
        { "first_seen_at", m.firstSeenAt.toStdString() }, { "last_seen_at", m.lastSeenAt.toStdString() },
        { "canonical_version", 1 + m.updates } };
}

FakeResponse MemoryArea::extract(const RecordedRequest& request, const Identity& who)
{
    if (const auto refused = refuseOtherUser(request.json(), who))
        return *refused;
    const Json messages = m_backend->area<ChatStreamArea>().messagesOf(who.userId);
    qsizetype& read = m_extracted[who.userId];
    int added = 0;
    for (qsizetype i = read; i < static_cast<qsizetype>(messages.size()); ++i) {
        const Json& message = messages[static_cast<size_t>(i)];
        if (message["sender"] != "user")
            continue;
        const QString text = FakeRoutes::text(message, "message_text").simplified();
        if (text.size() < 8)
            continue;
        const QString summary = QStringLiteral("You shared: \"%1\"").arg(text.left(80));
        QList<Memory>& list = m_memories[who.userId];
        const QString key = keyOf(summary);
        auto same = std::find_if(list.begin(), list.end(), [&](const Memory& m) { return m.key == key; });
        if (same != list.end()) {
            ++same->evidence;
            same->lastSeenAt = memoryAreaNow();
            continue;
        }
        addMemory(who.userId, summary, QString::fromLatin1(kSections[list.size() % 4]), QStringLiteral("possible"));
        ++added;
    }
    read = static_cast<qsizetype>(messages.size());
    return FakeResponse::json({ { "status", "completed" }, { "extracted", added } });
}

FakeResponse MemoryArea::memories(const RecordedRequest& request, const Identity& who) const
{
    const Json body = request.json();
    if (const auto refused = refuseOtherUser(body, who))
        return *refused;
    const bool includePossible = body.value("include_possible", false) == true;
    const qint64 limit = body.value("limit", 50);
    const qint64 offset = body.value("offset", 0);
    Json listed = Json::array();
    Json sections = Json::object();
    int active = 0;
    int possible = 0;
    qint64 index = 0;
    bool more = false;
    for (const Memory& m : m_memories.value(who.userId)) {
        const bool isActive = m.status == QLatin1String("active");
        const bool isPossible = m.status == QLatin1String("possible");
        active += isActive ? 1 : 0;
        possible += isPossible ? 1 : 0;
        if (!isActive && !(isPossible && includePossible))
            continue;
        if (index++ < offset)
            continue;
        if (static_cast<qint64>(listed.size()) >= limit) {
            more = true;
            continue;
        }
        listed.push_back(memoryJson(m));
        sections[m.section.toStdString()].push_back(memoryJson(m));
    }
    return FakeResponse::json({ { "memories", listed },
        { "counts", { { "total", active + possible }, { "active", active }, { "possible", possible } } },
        { "sections", sections }, { "has_more", more } });
}

FakeResponse MemoryArea::feedback(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    if (const auto refused = refuseOtherUser(body, who))
        return *refused;
    const QString verdict = FakeRoutes::text(body, "feedback");
    static const QHash<QString, QString> statusFor = { { QStringLiteral("keep"), QStringLiteral("active") },
        { QStringLiteral("reject"), QStringLiteral("rejected") },
        { QStringLiteral("hide"), QStringLiteral("hidden") } };
    if (!statusFor.contains(verdict))
        return FakeRoutes::error(400, QStringLiteral("feedback must be keep, reject or hide"));
    const QString key = FakeRoutes::text(body, "canonical_key");
    for (Memory& m : m_memories[who.userId]) {
        if (m.key != key)
            continue;
        m.status = statusFor.value(verdict);
        ++m.updates;
        m.lastSeenAt = memoryAreaNow();
        return FakeResponse::json({ { "success", true }, { "feedback", verdict.toStdString() },
            { "update_count", m.updates }, { "flapping", m.updates > 3 } });
    }
    return FakeRoutes::error(404, QStringLiteral("Memory not found"));
}

FakeResponse MemoryArea::graph(const RecordedRequest& request, const Identity& who) const
{
    if (const auto refused = refuseOtherUser(request.json(), who))
        return *refused;
    Json triplets = Json::array();
    for (const Memory& m : m_memories.value(who.userId)) {
        if (m.status != QLatin1String("active"))
            continue;
        triplets.push_back({ { "subject", "You" }, { "predicate", m.section.toStdString() },
            { "object", m.summary.toStdString() }, { "canonical_key", m.key.toStdString() } });
    }
    // Before any memory is kept, the graph holds what the user talked about, so a client sees
    // there is something to extract.
    if (m_memories.value(who.userId).isEmpty()) {
        for (const Json& message : m_backend->area<ChatStreamArea>().messagesOf(who.userId)) {
            if (message["sender"] == "user")
                triplets.push_back(
                    { { "subject", "You" }, { "predicate", "talked_about" }, { "object", message["message_text"] } });
        }
    }
    return FakeResponse::json({ { "triplets", triplets }, { "node_count", triplets.size() + 1 } });
}
