#include "tools/fake-backend/verse_area.h"

#include "packages/core/clock/clock.h"
#include "tools/fake-backend/fake_routes.h"

#include <QCryptographicHash>

FAKE_BACKEND_AREA(VerseArea);

namespace {

using Json = nlohmann::ordered_json;

struct Verse {
    const char* id;
    const char* reference;
    const char* text;
    const char* reason;
    const char* explanation;
};

const Verse kVerses[] = {
    { "v-isa-41-10", "Isaiah 41:10",
        "Fear thou not; for I am with thee: be not dismayed; for I am thy God: I will strengthen thee.",
        "You have been carrying a lot lately; this is a reminder that you do not carry it alone.",
        "Spoken to people in exile, it promises presence before it promises rescue: strength for today." },
    { "v-phil-4-6", "Philippians 4:6",
        "Be careful for nothing; but in every thing by prayer and supplication with thanksgiving let your "
        "requests be made known unto God.",
        "Your recent conversations circled around worry; this verse turns worry into words.",
        "Paul wrote it from prison: the calm it describes comes from naming needs, not from easy times." },
    { "v-ps-46-10", "Psalm 46:10", "Be still, and know that I am God.", "A busy week calls for a moment of stillness.",
        "The psalm pictures a world in upheaval; stillness here is trust, not doing nothing." },
    { "v-prov-17-17", "Proverbs 17:17", "A friend loveth at all times, and a brother is born for adversity.",
        "You have been meeting new people; good friendships are worth the effort.",
        "True friendship shows itself in hard seasons, when it costs something to stay." },
};

const Verse* verseWithId(const QString& id)
{
    for (const Verse& verse : kVerses) {
        if (id == QLatin1String(verse.id))
            return &verse;
    }
    return nullptr;
}

} // namespace

void VerseArea::install(FakeBackend& backend)
{
    FakeHttpServer& server = backend.server();
    server.on("GET", "/verse/personalized",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest&, const Identity& who) { return personalized(who); }));
    server.on("GET", "/verse/explain",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest& r, const Identity&) { return explain(r); }));
    server.on("POST", "/verse/feedback",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return giveFeedback(r, who); }));
}

FakeResponse VerseArea::personalized(const Identity& who) const
{
    // The same verse all day for one user; another one tomorrow.
    const QString day = Clock::instance().now().date().toString(Qt::ISODate);
    const QByteArray hash = QCryptographicHash::hash((who.userId + day).toUtf8(), QCryptographicHash::Sha256);
    const Verse& verse = kVerses[static_cast<unsigned char>(hash.at(0)) % std::size(kVerses)];
    return FakeResponse::json({ { "reference", verse.reference }, { "text", verse.text }, { "reason", verse.reason },
        { "isPersonalized", true }, { "verse_id", verse.id }, { "algorithm_version", "context-v2" },
        { "context_confidence", 0.72 } });
}

FakeResponse VerseArea::explain(const RecordedRequest& request) const
{
    const Verse* verse = verseWithId(request.queryValue(QStringLiteral("verse_id")));
    if (!verse)
        return FakeRoutes::error(404, QStringLiteral("Verse not found"));
    return FakeResponse::json({ { "verse_id", verse->id }, { "explanation", verse->explanation } });
}

FakeResponse VerseArea::giveFeedback(const RecordedRequest& request, const Identity& who)
{
    Json body = request.json();
    const QString type = FakeRoutes::text(body, "feedback_type");
    if (!verseWithId(FakeRoutes::text(body, "verse_id")))
        return FakeRoutes::error(404, QStringLiteral("Verse not found"));
    if (type != QLatin1String("helpful") && type != QLatin1String("not_for_me"))
        return FakeRoutes::error(400, QStringLiteral("feedback_type must be helpful or not_for_me"));
    body["user_id"] = who.userId.toStdString();
    m_feedback.append(body);
    return FakeResponse::json({ { "success", true } });
}
