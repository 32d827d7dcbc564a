/*
 * Serves what a user sees after a video call: the polled transcript and the highlight clips, with
 * their consent and their feed. Each transcript or room-clips request first asks the room area for
 * the room and checks that the caller took part in it; the first completed transcript of a
 * one-to-one call then adds a clip to the shared clip map. Feed order holds only ids of clips in
 * that map, and consent moves an id in or out of it. Installation must come first, since it stores
 * the backend that room lookups and clip addresses need. State lives in memory and changes as
 * requests are answered, so even some GET requests move it forward.
 */
#include "tools/fake-backend/video_session_area.h"

#include "app/utils/wire_json.h"
#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/video_room_area.h"

#include <QFile>

#include <algorithm>

FAKE_BACKEND_AREA(VideoSessionArea);

namespace {

using Json = nlohmann::ordered_json;

// One clock for the creation times of clips, in UTC whatever the machine's time zone; the seeding
// methods subtract microseconds from it to date a clip in the past.
IsoDateTime videoSessionAreaNow()
{
    return IsoDateTime::now().toUtc();
}

// The type is checked before the conversion, so a missing or null username gives the fallback
// words instead of an exception. The fallback is phrased to fit inside the transcript's sentences
// as well as in a clip's name field.
QString nameIn(const Json& participant)
{
    const auto name = participant.find("username");
    return name != participant.end() && name->is_string() ? name->get<QString>() : QStringLiteral("your partner");
}

} // namespace

// Seeds the feed once and registers the routes. The handlers keep a pointer to this area, so it
// has to outlive the server's use of them. A second call would seed the made-up clips again under
// new ids.
void VideoSessionArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    seedFeed();
    FakeHttpServer& server = backend.server();
    // Wraps a handler so that it runs with the identity of the signed-in user. The lambda borrows
    // the local server and backend by reference, which is fine because it is used only during this
    // call.
    const auto route = [&](const QByteArray& method, const QString& path, FakeRoutes::UserHandler handler) {
        server.on(method, path, FakeRoutes::signedIn(backend, std::move(handler)));
    };
    route("GET", "/video/transcript/{roomId}",
        [this](const RecordedRequest& r, const Identity& who) { return transcript(r, who); });
    route("GET", "/video/clips/room/{roomId}",
        [this](const RecordedRequest& r, const Identity& who) { return roomClips(r, who); });
    route(
        "GET", "/video/clips/feed/v2", [this](const RecordedRequest& r, const Identity& who) { return feed(r, who); });
    // One route takes all the POST actions; the path's last part is handed on as the action's
    // name, and clipAction answers 404 for one it does not know.
    route("POST", "/video/clips/{clipId}/{action}", [this](const RecordedRequest& r, const Identity& who) {
        return clipAction(r, who, r.params.value(QStringLiteral("action")));
    });
    // Taking back a like and exporting arrive by other HTTP methods, so their routes pass a fixed
    // action name into the same clipAction and share its clip lookup.
    route("DELETE", "/video/clips/{clipId}/like",
        [this](const RecordedRequest& r, const Identity& who) { return clipAction(r, who, QStringLiteral("unlike")); });
    route("GET", "/video/clips/{clipId}/export-url",
        [this](const RecordedRequest& r, const Identity& who) { return clipAction(r, who, QStringLiteral("export")); });
    // The clips' files, as a storage service hands them out: no sign-in, an unguessable address.
    server.on("GET", "/media/clips/{clipId}/{file}", [this](const RecordedRequest& r) {
        // The files are the same for all clips, but the id must still exist, so an address with an
        // unknown clip id gets 404 rather than the test video.
        if (m_clips.find(r.params.value(QStringLiteral("clipId"))) == m_clips.end())
            return FakeRoutes::error(404, QStringLiteral("No such clip"));
        const QString file = r.params.value(QStringLiteral("file"));
        if (file == QLatin1String("video.webm"))
            return FakeResponse::text(clipAsset(QStringLiteral("clip_test_pattern.webm")), 200, "video/webm");
        if (file == QLatin1String("thumbnail.jpg"))
            return FakeResponse::text(clipAsset(QStringLiteral("clip_thumbnail.jpg")), 200, "image/jpeg");
        return FakeRoutes::error(404, QStringLiteral("No such file"));
    });
}

QByteArray VideoSessionArea::clipAsset(const QString& name)
{
    // The macro makes sure the compiled-in resources are registered even when they are linked from
    // a static library. Qt requires it to be used outside any namespace, so this code cannot move
    // into the anonymous namespace above.
    Q_INIT_RESOURCE(fake_backend);
    QFile file(QStringLiteral(":/fake-backend/") + name);
    // A resource that cannot be opened gives an empty array, not an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString VideoSessionArea::clipFileUrl(const QString& clipId, const QString& file) const
{
    // The trailing slash is stripped so that a base address ending in one does not produce a
    // double slash before "media". The path has to stay in step with the media route registered in
    // install.
    return m_backend->baseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/media/clips/") + clipId
        + QLatin1Char('/') + file;
}

// Returns either the room or a ready refusal, so callers test for the FakeResponse alternative
// first and pass it on unchanged. An unknown room gives 404, a caller who is not among its
// participants 403.
std::variant<Json, FakeResponse> VideoSessionArea::memberRoom(const QString& roomId, const Identity& who) const
{
    const Json room = m_backend->area<VideoRoomArea>().roomJson(roomId);
    if (room.is_null())
        return FakeRoutes::error(404, QStringLiteral("Room not found"));
    for (const Json& participant : room.at("participants")) {
        if (participant.value("user_id", std::string()) == who.userId.toStdString())
            return room;
    }
    return FakeRoutes::error(403, QStringLiteral("You may not see this call's transcript"));
}

// Asking for the transcript is what moves it forward: there is no timer, only a count of polls per
// room. Polls made while the room has not ended are answered with 0 percent and are not counted.
FakeResponse VideoSessionArea::transcript(const RecordedRequest& request, const Identity& who)
{
    const QString roomId = request.params.value(QStringLiteral("roomId"));
    const auto found = memberRoom(roomId, who);
    if (const auto* refusal = std::get_if<FakeResponse>(&found))
        return *refusal;
    const Json& room = std::get<Json>(found);
    if (room.value("status", std::string()) != "ENDED")
        return FakeResponse::json({ { "status", "pending" }, { "progress_percent", 0 } });
    // The count starts at 0 for a new room and is shared by its members, so two people polling the
    // same room reach completion together in half as many polls each.
    const int polls = ++m_pollsAfterEnd[roomId];
    // With kPollsToComplete at 3, the first poll after the end answers 33 percent and 20 seconds
    // left, the second 66 percent and 10 seconds, and the third falls through to the completed
    // transcript, as do later ones.
    if (polls < kPollsToComplete) {
        return FakeResponse::json({ { "status", "pending" }, { "progress_percent", polls * 100 / kPollsToComplete },
            { "estimated_remaining_seconds", (kPollsToComplete - polls) * 10 } });
    }
    return FakeResponse::json(completedTranscript(room, who));
}

// Expects a room that memberRoom has accepted for this user: that is why the caller's own entry is
// sure to be found and can be dereferenced below. The pointers refer into the room passed in and
// are used only within this call.
VideoSessionArea::Json VideoSessionArea::completedTranscript(const Json& room, const Identity& who)
{
    const QString roomId = room.at("room_id").get<QString>();
    const Json* me = nullptr;
    const Json* partner = nullptr;
    for (const Json& participant : room.at("participants")) {
        // The first participant who is not the caller becomes the partner; in a group the others
        // are passed over. If the caller was alone, partner stays null, the fallback name is used
        // and no clip is made.
        if (participant.value("user_id", std::string()) == who.userId.toStdString())
            me = &participant;
        else if (!partner)
            partner = &participant;
    }
    const QString partnerName = partner ? nameIn(*partner) : QStringLiteral("your partner");

    // A one-to-one call gets its clip when the transcript is done.
    if (partner && room.value("room_type", std::string()) != "GROUP") {
        // A clip seeded for the same room counts too. Without this test each further poll, and the
        // other member's polls, would add another clip.
        const bool exists = std::any_of(
            m_clips.begin(), m_clips.end(), [&](const auto& entry) { return entry.second.roomId == roomId; });
        if (!exists) {
            // The values are matched to Clip's fields by position, so a field added or moved in
            // the struct must be added or moved here and in the seeding methods. renderPollsLeft
            // is left at its default of 0, so the clip counts as rendered at once. Whoever first
            // receives the completed transcript becomes the creator.
            Clip clip { FakeRoutes::newId("clip"), roomId, who.userId, partner->at("user_id").get<QString>(),
                nameIn(*me), partnerName, QStringLiteral("The moment you both laughed at the same time"),
                QStringLiteral("Shared laughter"), QStringLiteral("funny"), 14.5, 0, {},
                QStringLiteral("consent_pending"), QStringLiteral("private"), videoSessionAreaNow() };
            m_clips[clip.id] = clip;
        }
    }

    // The texts are fixed apart from this name, so the same room and caller get the same answer on
    // each completed poll.
    const std::string name = partnerName.toStdString();
    return {
        { "status", "completed" },
        { "progress_percent", 100 },
        { "transcript",
            { { "summary", "You and " + name + " talked about what keeps you going and the small joys of the week." },
                { "key_topics", { "gratitude", "family", "weekend plans" } }, { "duration_seconds", 600 },
                { "sentiment", { { "score", 0.82 }, { "overall", "positive" } } } } },
        { "conversation_quality",
            { { "overall_score", 8.1 }, { "depth", 7.5 }, { "engagement", 8.6 }, { "emotional_depth", 7.2 },
                { "tier", "meaningful" }, { "reasoning", "Both of you asked questions and listened." } } },
        { "insights",
            { { "who_you_met",
                  { { "description", name + " is thoughtful and warm, and cares a lot about family." },
                      { "what_matters_to_them", { "family", "honesty" } } } },
                { "how_it_went",
                    { { "story", "It started light and became personal within minutes." },
                        { "connection_level", "meaningful" },
                        { "honest_assessment", "A genuine conversation with room to go deeper." } } },
                { "what_you_did_well",
                    { { "description", "You listened closely." },
                        { "specific_example", "You asked a follow-up question about their sister." } } },
                { "self_discovery",
                    { { "insight", "You light up when talking about helping others." },
                        { "topics_that_lit_you_up", { "volunteering" } } } },
                { "one_thing_to_try",
                    { { "suggestion", "Share a story of your own earlier on." },
                        { "why_this_might_help", "It invites the other person to open up too." } } },
                { "if_you_connect_again",
                    { { "unexplored_topics", { "music" } },
                        { "questions_to_ask", { "What did your sister decide?" } } } } } },
    };
}

// Lists the room's clips to its members whatever their consent or feed state, in the order of
// their ids rather than by age.
FakeResponse VideoSessionArea::roomClips(const RecordedRequest& request, const Identity& who)
{
    const QString roomId = request.params.value(QStringLiteral("roomId"));
    const auto found = memberRoom(roomId, who);
    if (const auto* refusal = std::get_if<FakeResponse>(&found))
        return *refusal;
    Json clips = Json::array();
    for (auto& [id, clip] : m_clips) {
        if (clip.roomId != roomId)
            continue;
        // The clip is written out before its counter drops, so a clip seeded with 2 polls reads
        // "rendering" twice and "completed" on the third read.
        clips.push_back(clipJson(clip, who.userId, false));
        // Each read brings a rendering clip one step closer to done.
        clip.renderPollsLeft = std::max(0, clip.renderPollsLeft - 1);
    }
    return FakeResponse::json({ { "clips", std::move(clips) } });
}

// Pages through the published clips that this viewer has not turned away. The token is simply the
// offset of the next page as a decimal number, so no paging state is kept between requests.
FakeResponse VideoSessionArea::feed(const RecordedRequest& request, const Identity& who)
{
    bool ok = false;
    int limit = request.queryValue(QStringLiteral("limit")).toInt(&ok);
    // A missing, unreadable or non-positive limit falls back to the default page size, whereas a
    // bad token is refused with 400.
    if (!ok || limit <= 0)
        limit = kFeedPageSize;
    const QString token = request.queryValue(QStringLiteral("next_token"));
    const int offset = token.isEmpty() ? 0 : token.toInt(&ok);
    if (!token.isEmpty() && (!ok || offset < 0))
        return FakeRoutes::error(400, QStringLiteral("Invalid next_token"));

    // Filtering comes before paging, so offsets count the clips this viewer can see and pages come
    // out full. The pointers stay valid because std::map does not move its entries.
    QList<const Clip*> visible;
    for (const QString& id : m_feedOrder) {
        const Clip& clip = m_clips.at(id);
        if (clip.feedStatus == QLatin1String("published") && !m_hiddenCreators[who.userId].contains(clip.creatorUserId)
            && !m_notInterested[who.userId].contains(clip.id))
            visible.append(&clip);
    }
    Json clips = Json::array();
    for (qsizetype i = offset; i < visible.size() && i < offset + limit; ++i)
        clips.push_back(clipJson(*visible[i], who.userId, true));
    // A token is given only when clips remain. The 27 seeded clips at 20 a page give "20" after
    // the first page; the second holds 7 and ends with null, as does an offset past the end.
    const Json next = offset + limit < visible.size() ? Json(QString::number(offset + limit)) : Json(nullptr);
    return FakeResponse::json({ { "clips", std::move(clips) }, { "next_token", next }, { "algorithm", "recent" } });
}

// Looks the clip up before the action, so an unknown clip gives 404 whatever was asked. The clip
// is held by reference, which lets each answer report the counts and status as they stand after
// the change.
FakeResponse VideoSessionArea::clipAction(const RecordedRequest& request, const Identity& who, const QString& action)
{
    const auto found = m_clips.find(request.params.value(QStringLiteral("clipId")));
    if (found == m_clips.end())
        return FakeRoutes::error(404, QStringLiteral("Clip not found"));
    Clip& clip = found->second;
    const Json body = request.json();
    // Acknowledged without being recorded; the impression id in the feed is not looked at.
    if (action == QLatin1String("impression"))
        return FakeResponse::json({ { "success", true } });
    if (action == QLatin1String("view")) {
        // A body that is not an object is treated like one without the field and gets 400. Only
        // the type of watch_ms is checked, so 1500 counts as a view and "1500" or 1500.0 does not.
        const auto watched = body.is_object() ? body.find("watch_ms") : body.end();
        if (watched == body.end() || !watched->is_number_integer())
            return FakeRoutes::error(400, QStringLiteral("watch_ms must be a whole number"));
        ++clip.views;
        return FakeResponse::json({ { "success", true }, { "view_count", clip.views } });
    }
    // The likes are a set of user ids, so liking twice counts once and taking back a like that was
    // never given changes nothing.
    if (action == QLatin1String("like") || action == QLatin1String("unlike")) {
        if (action == QLatin1String("like"))
            clip.likedBy.insert(who.userId);
        else
            clip.likedBy.remove(who.userId);
        return FakeResponse::json({ { "success", true }, { "like_count", clip.likedBy.size() },
            { "user_liked", clip.likedBy.contains(who.userId) } });
    }
    if (action == QLatin1String("consent")) {
        if (who.userId != clip.creatorUserId && who.userId != clip.partnerUserId)
            return FakeRoutes::error(403, QStringLiteral("Only the people in the clip can decide"));
        const auto approved = body.is_object() ? body.find("approved") : body.end();
        if (approved == body.end() || !approved->is_boolean())
            return FakeRoutes::error(400, QStringLiteral("approved must be true or false"));
        // The result can be ignored because both reasons for false, an unknown clip and a user
        // outside it, have been ruled out above.
        recordConsent(clip.id, who.userId, approved->get<bool>());
        return FakeResponse::json({ { "success", true }, { "consent_status", clip.consentStatus } });
    }
    if (action == QLatin1String("hide-creator")) {
        // Hiding works by creator and for this viewer alone: the feed drops all clips that person
        // created, but not those where they are only the partner.
        m_hiddenCreators[who.userId].insert(clip.creatorUserId);
        return FakeResponse::json({ { "success", true } });
    }
    if (action == QLatin1String("not-interested")) {
        m_notInterested[who.userId].insert(clip.id);
        return FakeResponse::json({ { "success", true } });
    }
    if (action == QLatin1String("export"))
        return FakeResponse::json({ { "export_url", clipFileUrl(clip.id, QStringLiteral("video.webm")) } });
    return FakeRoutes::error(404, QStringLiteral("Unknown clip action"));
}

// The clip is dated one hour back, 3,600,000,000 microseconds. A room id made up here only labels
// the clip; no room is opened for it, so the clip is reached by its own id.
QString VideoSessionArea::seedPendingClip(const QString& creatorId, const QString& creatorName,
    const QString& partnerId, const QString& partnerName, const QString& caption, const QString& roomId)
{
    Clip clip { FakeRoutes::newId("clip"), roomId.isEmpty() ? FakeRoutes::newId("room") : roomId, creatorId, partnerId,
        creatorName, partnerName, caption, QStringLiteral("A moment you shared"), QStringLiteral("connection"), 14.0, 0,
        {}, QStringLiteral("consent_pending"), QStringLiteral("private"),
        IsoDateTime::fromMicrosecondsSinceEpoch(videoSessionAreaNow().microsecondsSinceEpoch() - 3'600'000'000LL) };
    const QString id = clip.id;
    m_clips[id] = clip;
    return id;
}

// Given the id of a room that will later complete a transcript, this clip also keeps
// completedTranscript from adding one of its own.
QString VideoSessionArea::seedRenderingClip(const QString& roomId, const QString& creatorId, const QString& creatorName,
    const QString& partnerId, const QString& partnerName, const QString& caption, int renderPolls)
{
    Clip clip { FakeRoutes::newId("clip"), roomId, creatorId, partnerId, creatorName, partnerName, caption,
        QStringLiteral("Deep conversation"), QStringLiteral("connection"), 11.0, 0, {},
        QStringLiteral("consent_pending"), QStringLiteral("private"), videoSessionAreaNow() };
    // Set apart from the braces above, which stop before this last field. With 0 the clip is
    // complete from its first read.
    clip.renderPollsLeft = renderPolls;
    const QString id = clip.id;
    m_clips[id] = clip;
    return id;
}

// A single person's decision takes effect at once, and the latest one wins: if one approves and
// the other then declines, the clip leaves the feed again.
bool VideoSessionArea::recordConsent(const QString& clipId, const QString& userId, bool approved)
{
    const auto found = m_clips.find(clipId);
    if (found == m_clips.end())
        return false;
    Clip& clip = found->second;
    if (userId != clip.creatorUserId && userId != clip.partnerUserId)
        return false;
    clip.consentStatus = approved ? QStringLiteral("approved") : QStringLiteral("declined");
    // The test on the feed status keeps a repeated approval from listing the clip twice.
    // Prepending puts a newly approved clip at the top, since the feed order runs newest first.
    if (approved && clip.feedStatus != QLatin1String("published")) {
        clip.feedStatus = QStringLiteral("published");
        m_feedOrder.prepend(clip.id);
    } else if (!approved) {
        clip.feedStatus = QStringLiteral("private");
        m_feedOrder.removeAll(clip.id);
    }
    return true;
}

// Anyone who is not the creator gets the creator's id, including a user who is not in the clip, so
// the caller has to know that userId is one of the two.
QString VideoSessionArea::otherPersonOf(const QString& clipId, const QString& userId) const
{
    const auto found = m_clips.find(clipId);
    if (found == m_clips.end())
        return {};
    return found->second.creatorUserId == userId ? found->second.partnerUserId : found->second.creatorUserId;
}

void VideoSessionArea::seedFeed()
{
    struct Seed {
        const char* creator;
        const char* creatorName;
        const char* partner;
        const char* partnerName;
        const char* caption;
        const char* category;
    };
    const Seed seeds[] = {
        { "partner-maya", "Maya", "partner-jonah", "Jonah", "When the dog joined the call uninvited", "funny" },
        { "partner-priya", "Priya", "partner-maya", "Maya", "Two strangers, one favourite book", "connection" },
        { "partner-jonah", "Jonah", "partner-priya", "Priya", "The best advice my grandmother gave me", "wisdom" },
    };
    // A further page of made-up people, so the feed pages by hand.
    const char* const people[][2] = { { "partner-lena", "Lena" }, { "partner-sam", "Sam" },
        { "partner-ava", "Ava" }, { "partner-theo", "Theo" }, { "partner-iris", "Iris" }, { "partner-noah", "Noah" } };
    const char* const captions[][2] = { { "Laughing about the worst haircut ever", "funny" },
        { "What faith looks like on a Monday", "wisdom" }, { "Finding out we grew up on the same street", "connection" },
        { "The recipe that saved a friendship", "funny" }, { "Why gratitude is a habit, not a feeling", "wisdom" },
        { "Both of us were nervous, and said so", "connection" } };
    QList<Seed> all(std::begin(seeds), std::end(seeds));
    for (int i = 0; i < kMadeUpFeedClips; ++i) {
        const auto& creator = people[i % 6];
        // The partner sits 1 + i / 6 places after the creator, so each round of six brings new
        // pairs: clip 0 is Lena with Sam, clip 6 Lena with Ava. The step runs from 1 to 4 for 24
        // clips; from clip 30 it would reach 6 and pair people with themselves.
        const auto& partner = people[(i + 1 + i / 6) % 6];
        // As 5 and 6 share no factor, each round of six uses every caption once, in the order 0,
        // 5, 4, 3, 2, 1.
        const auto& caption = captions[(i * 5) % 6];
        all.append({ creator[0], creator[1], partner[0], partner[1], caption[0], caption[1] });
    }
    // Ages grow by 25 minutes from 10, so the 27th clip is 660 minutes old. Going from youngest to
    // oldest is what lets the loop append to the feed order and still keep it newest first.
    qint64 minutesAgo = 10;
    for (const Seed& seed : all) {
        Clip clip { FakeRoutes::newId("clip"), FakeRoutes::newId("room"), QLatin1String(seed.creator),
            QLatin1String(seed.partner), QString::fromUtf8(seed.creatorName), QString::fromUtf8(seed.partnerName),
            QString::fromUtf8(seed.caption), QStringLiteral("A moment people loved"), QLatin1String(seed.category),
            12.0, 40 + minutesAgo, {}, QStringLiteral("approved"), QStringLiteral("published"),
            IsoDateTime::fromMicrosecondsSinceEpoch(
                videoSessionAreaNow().microsecondsSinceEpoch() - minutesAgo * 60'000'000) };
        minutesAgo += 25;
        m_feedOrder.append(clip.id);
        m_clips[clip.id] = clip;
    }
}

// Builds a clip as one viewer sees it: user_liked depends on viewerId, while like_count and
// render_status are worked out from the clip's state. The file addresses are filled in even while
// the clip is still rendering.
VideoSessionArea::Json VideoSessionArea::clipJson(const Clip& clip, const QString& viewerId, bool withImpression) const
{
    Json json = { { "clip_id", clip.id }, { "room_id", clip.roomId }, { "creator_user_id", clip.creatorUserId },
        { "partner_user_id", clip.partnerUserId }, { "creator_name", clip.creatorName },
        { "partner_name", clip.partnerName }, { "video_url", clipFileUrl(clip.id, QStringLiteral("video.webm")) },
        { "thumbnail_url", clipFileUrl(clip.id, QStringLiteral("thumbnail.jpg")) }, { "caption_text", clip.caption },
        { "highlight_reason", clip.reason }, { "category", clip.category }, { "duration_s", clip.durationS },
        { "view_count", clip.views }, { "like_count", clip.likedBy.size() }, { "consent_status", clip.consentStatus },
        { "feed_status", clip.feedStatus }, { "render_status", clip.renderPollsLeft > 0 ? "rendering" : "completed" },
        { "created_at", clip.createdAt.toString() }, { "user_liked", clip.likedBy.contains(viewerId) } };
    // Made anew each time the feed lists the clip, so the same clip carries a different id on
    // every request; it is not stored.
    if (withImpression)
        json["impression_id"] = FakeRoutes::newId("imp");
    return json;
}
