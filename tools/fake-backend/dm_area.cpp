/*
 * Keeps direct-message channels, their messages and uploaded files in memory, and answers the HTTP
 * routes that read and change them. A signed-in request first passes through welcome, which seeds
 * the user's conversation with Maya once, and channel routes then resolve the channel and check
 * membership before their handler runs. New messages go through post, which appends, counts unread
 * and publishes to the messaging sockets; edits change the stored message and publish it again.
 * Answers of made-up people are scheduled on the clock and come back through post later. Channels
 * live in a std::map, so references to them hold while others are added, whereas a reference to a
 * message holds only until the next append to its channel.
 */
#include "tools/fake-backend/dm_area.h"

#include "app/models/dm_content.h"
#include "packages/core/clock/clock.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/messaging_socket_area.h"
#include "tools/fake-backend/party_area.h"
#include "tools/fake-backend/video_room_area.h"
#include "tools/fake-backend/video_session_area.h"

#include <algorithm>

FAKE_BACKEND_AREA(DmArea);

namespace {

using Json = nlohmann::ordered_json;

IsoDateTime dmAreaNow()
{
    return IsoDateTime::now().toUtc();
}

// What made-up people say back, in turn.
const char* const kReplies[] = {
    "Haha, that's so true!",
    "I was just thinking about our conversation, actually.",
    "Tell me more, I'm curious.",
    "That sounds lovely. How did it go?",
};

} // namespace

// Registers the routes. The wrapper lambdas capture their handlers by value, because they run on
// later requests, when the locals of this method are gone.
void DmArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    const auto route = [&](const QByteArray& method, const QString& path, FakeRoutes::UserHandler handler) {
        server.on(
            method, path, FakeRoutes::signedIn(backend, [this, handler](const RecordedRequest& r, const Identity& who) {
                // Runs before the handler, so that even a user's first GET /dm/channels already
                // lists the conversation with Maya.
                welcome(who);
                return handler(r, who);
            }));
    };
    route("POST", "/dm/register-user",
        [this](const RecordedRequest& r, const Identity& who) { return registerUser(r, who); });
    route("GET", "/dm/channels", [this](const RecordedRequest&, const Identity& who) { return channels(who); });
    // Channel routes run for members only, message routes for a message of the channel.
    const auto inChannel = [this](ChannelHandler handler) -> FakeRoutes::UserHandler {
        return [this, handler](const RecordedRequest& r, const Identity& who) {
            // memberChannel gives either the channel or the finished refusal, so a handler runs
            // with an existing channel that the caller belongs to.
            auto found = memberChannel(r.params.value(QStringLiteral("channelId")), who);
            if (auto* refusal = std::get_if<FakeResponse>(&found))
                return *refusal;
            return handler(r, who, *std::get<Channel*>(found));
        };
    };
    const auto onMessage = [inChannel](MessageHandler handler) {
        // Builds on inChannel, so membership is checked before the message is looked up. The
        // Message reference points into channel.messages: a handler given one must not append to
        // that list while it still uses the reference.
        return inChannel([handler](const RecordedRequest& r, const Identity& who, Channel& channel) {
            const QString id = r.params.value(QStringLiteral("messageId"));
            const auto message = std::find_if(
                channel.messages.begin(), channel.messages.end(), [&](const Message& m) { return m.id == id; });
            if (message == channel.messages.end())
                return FakeRoutes::error(404, QStringLiteral("Message not found"));
            return handler(r, who, channel, *message);
        });
    };
    route("GET", "/dm/channel/{channelId}/messages",
        inChannel([this](const RecordedRequest& r, const Identity& who, Channel& c) { return messages(r, who, c); }));
    route("POST", "/dm/channel/{channelId}/message",
        inChannel([this](const RecordedRequest& r, const Identity& who, Channel& c) { return send(r, who, c); }));
    route("PUT", "/dm/channel/{channelId}/message/{messageId}",
        onMessage([this](const RecordedRequest& r, const Identity& who, Channel& c, Message& m) {
            return edit(r, who, c, m);
        }));
    route("POST", "/dm/channel/{channelId}/message/{messageId}/reaction",
        onMessage([this](const RecordedRequest& r, const Identity& who, Channel&, Message& m) {
            return react(r, who, m, true);
        }));
    route("DELETE", "/dm/channel/{channelId}/message/{messageId}/reaction/{emoji}",
        onMessage([this](const RecordedRequest& r, const Identity& who, Channel&, Message& m) {
            return react(r, who, m, false);
        }));
    route(
        "POST", "/dm/channel/create", [this](const RecordedRequest& r, const Identity& who) { return create(r, who); });
    route("POST", "/dm/image/upload-url",
        [this](const RecordedRequest& r, const Identity& who) { return uploadUrl(r, who, "image/"); });
    route("POST", "/dm/audio/upload-url",
        [this](const RecordedRequest& r, const Identity& who) { return uploadUrl(r, who, "audio/"); });
    route("POST", "/dm/audio/transcribe", [this](const RecordedRequest& r, const Identity&) { return transcribe(r); });
    // Registered on the server directly, so it takes no session token and welcomes nobody. It
    // reaches users who are already in m_welcomed; a user_id outside that set matches nothing and
    // is answered with "invited": 0.
    server.on("POST", "/dev/party/invite", [this](const RecordedRequest& r) {
        const QString only = r.queryValue(QStringLiteral("user_id"));
        int invited = 0;
        for (const QString& userId : QStringList(m_welcomed.begin(), m_welcomed.end())) {
            if (only.isEmpty() || only == userId) {
                inviteFromMaya(userId);
                ++invited;
            }
        }
        return FakeResponse::json({ { "invited", invited } });
    });
    // Upload addresses are pre-signed in the real service: they take no session token.
    server.on("PUT", "/uploads/{uploadId}", [this](const RecordedRequest& r) { return putUpload(r); });
    server.on("GET", "/uploads/{uploadId}", [this](const RecordedRequest& r) { return getUpload(r); });
}

// Seeds a user's data once: the id goes into m_welcomed before the work starts, and later calls
// return at once. The order of the posts is the order of the conversation: greeting, party
// invitation, clip request.
void DmArea::welcome(const Identity& who)
{
    if (m_welcomed.contains(who.userId))
        return;
    m_welcomed.insert(who.userId);
    // The caller's profile gives them a name in other people's channels.
    m_backend->area<AccountArea>().profileOf(who.userId, who.email);
    const QString maya = QLatin1String(kSeedPartner);
    // Must come before inviteFromMaya: its postDirect finds this channel and posts into it, where
    // it would otherwise open a second one. The reference is still good for the last post below,
    // since std::map does not move its entries.
    Channel& channel = openChannel({ who.userId, maya }, std::nullopt, false);
    post(channel, maya, QStringLiteral("Hey! It was really nice talking with you earlier 😊"));
    // Her party waits in its lobby, and she would like to share a moment of a past call.
    const QString mayaName = FakeRoutes::someone(*m_backend, maya).name();
    inviteFromMaya(who.userId);
    DMClipRequest request;
    request.caption = QStringLiteral("The moment you both laughed at the same time");
    request.durationS = 14.0;
    request.category = QStringLiteral("funny");
    request.requesterName = mayaName;
    // The moment comes from a call of about 12 minutes two hours ago, whose second clip is still
    // rendering and is done a few reads later.
    const QString myName = FakeRoutes::someone(*m_backend, who.userId).name();
    // The call is seeded first because both clips below are attached to it by its id.
    const QString pastCall = m_backend->area<VideoRoomArea>().seedPastCall(
        who.userId, myName, maya, mayaName, kPastCallSecondsAgo, kPastCallSeconds);
    VideoSessionArea& clips = m_backend->area<VideoSessionArea>();
    // The clip id has to be set before the thumbnail address and request.content() are made, as
    // both are built from the request's clip. Here Maya's id and name come first and the user's
    // second; the rendering clip below takes them the other way round.
    request.clipId = clips.seedPendingClip(maya, mayaName, who.userId, myName, request.caption, pastCall);
    request.thumbnailUrl = clips.clipFileUrl(request.clipId, QStringLiteral("thumbnail.jpg"));
    clips.seedRenderingClip(pastCall, who.userId, myName, maya, mayaName,
        QStringLiteral("When you both realised you grew up on the same street"), kPastCallRenderPolls);
    post(channel, maya, request.content());
}

// Each call opens another lobby and posts another invitation, so repeated calls leave several
// invitations in the same conversation.
void DmArea::inviteFromMaya(const QString& userId)
{
    const QString maya = QLatin1String(kSeedPartner);
    const QString mayaName = FakeRoutes::someone(*m_backend, maya).name();
    PartyArea& parties = m_backend->area<PartyArea>();
    const QString party = parties.openLobbyInviting(maya, mayaName, QStringLiteral("make_friends"), userId);
    postDirect(maya, userId, parties.inviteContent(party, mayaName));
}

// Looks for the direct channel by its members in either order, and opens one when there is none. A
// group that happens to have just these two members is passed over because of isGroup.
void DmArea::postDirect(const QString& fromUserId, const QString& toUserId, const QString& content)
{
    for (auto& [id, channel] : m_channels) {
        if (!channel.isGroup && channel.members.size() == 2 && channel.members.contains(fromUserId)
            && channel.members.contains(toUserId)) {
            post(channel, fromUserId, content);
            return;
        }
    }
    post(openChannel({ fromUserId, toUserId }, std::nullopt, false), fromUserId, content);
}

FakeResponse DmArea::registerUser(const RecordedRequest&, const Identity& who)
{
    // Read before the insert below, so the first registration answers true and a repeated one
    // false.
    const bool isNew = !m_registered.contains(who.userId);
    m_registered.insert(who.userId);
    return FakeResponse::json({ { "user_id", who.userId },
        { "app_instance_user_arn", MessagingSocketArea::userArn(who.userId) }, { "is_new_user", isNew } });
}

// Collects the caller's channels and sorts them with the latest activity first. All of them fit in
// one answer, so next_token is null. The pointers stay good because nothing is added to m_channels
// in between.
FakeResponse DmArea::channels(const Identity& who)
{
    std::vector<const Channel*> mine;
    for (const auto& [id, channel] : m_channels) {
        if (channel.members.contains(who.userId))
            mine.push_back(&channel);
    }
    // Messages are appended as they are made, so the last one is the newest. A channel without
    // messages counts from its creation, which lets a newly opened one appear near the top.
    const auto lastActivity
        = [](const Channel* c) { return c->messages.isEmpty() ? c->createdAt : c->messages.constLast().createdAt; };
    std::sort(mine.begin(), mine.end(),
        [&](const Channel* a, const Channel* b) { return lastActivity(a) > lastActivity(b); });
    Json list = Json::array();
    for (const Channel* channel : mine)
        list.push_back(channelJson(*channel, who.userId));
    return FakeResponse::json({ { "channels", std::move(list) }, { "next_token", nullptr } });
}

// Pages backwards from the newest message. With 120 messages and no token, end is 120 and start
// 70: messages 119 to 70 are listed and the token encodes "70" as "NzA". The next page lists 69 to
// 20, and the last one 19 to 0 with a null token. Indexes count from the oldest message, so
// messages that arrive between two reads do not shift the older pages.
FakeResponse DmArea::messages(const RecordedRequest& request, const Identity& who, Channel& channel)
{
    // A page token is the index of the first message of the page after it.
    qsizetype end = channel.messages.size();
    const QString token = request.queryValue(QStringLiteral("next_token"));
    if (!token.isEmpty()) {
        bool ok = false;
        end = QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding).toLongLong(&ok);
        // Keeps the loop below inside the list. An end equal to the size is the same as no token,
        // and an end of 0 gives an empty page with a null token.
        if (!ok || end < 0 || end > channel.messages.size())
            return FakeRoutes::error(400, QStringLiteral("Invalid next_token"));
    }
    const qsizetype start = std::max<qsizetype>(0, end - kPageSize);
    // Newest first, as the service lists them.
    Json list = Json::array();
    for (qsizetype i = end - 1; i >= start; --i)
        list.push_back(messageJson(channel, channel.messages[i]));
    // Reading any page, an older one too, sets the caller's whole unread count to zero; the counts
    // of other members stay.
    channel.unread[who.userId] = 0;
    // A start of 0 means the oldest message is in this page. With exactly 50 messages the first
    // page is therefore also the last.
    const Json next = start > 0 ? Json(QByteArray::number(start)
                                           .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                                           .toStdString())
                                : Json(nullptr);
    return FakeResponse::json({ { "messages", std::move(list) }, { "next_token", next } });
}

// Stores the message, answers it with 201 and lets made-up partners react. A repeated
// client_message_id returns early, so it is neither published again nor answered a second time by
// a made-up partner.
FakeResponse DmArea::send(const RecordedRequest& request, const Identity& who, Channel& channel)
{
    const QString content = FakeRoutes::text(request.json(), "content");
    if (content.trimmed().isEmpty())
        return FakeRoutes::error(400, QStringLiteral("content is required"));
    const QString clientId = FakeRoutes::text(request.json(), "client_message_id");
    // The sender's id is part of the key, so two members may use the same client id without
    // getting each other's message.
    const QString sentKey = who.userId + QLatin1Char('/') + clientId;
    // Sends without a client id are not matched, so each of them is stored. A repeat gets the
    // stored message as it is now, with later edits and reactions, even when the repeated content
    // differs.
    if (!clientId.isEmpty() && channel.sentByClientId.contains(sentKey)) {
        const QString id = channel.sentByClientId.value(sentKey);
        for (const Message& stored : std::as_const(channel.messages)) {
            if (stored.id == id)
                return FakeResponse::json(messageJson(channel, stored), 201);
        }
    }
    // The reference points into channel.messages, so the client id is set and the answer built
    // from it before anything else is appended. The socket event has already gone out inside post
    // and does not carry the client id.
    Message& message = post(channel, who.userId, content);
    if (!clientId.isEmpty()) {
        channel.sentByClientId.insert(sentKey, message.id);
        message.clientId = clientId;
    }
    const Json answer = messageJson(channel, message);
    // Made-up people answer plain text (typed messages start with "__") and approve clips.
    if (!channel.isGroup) {
        // Holds a value when the content is a clip request. Content that starts with "__" but is
        // no clip request, or one without a clip id, gets no answer from a made-up partner. Groups
        // get none either, as the whole block is for direct channels.
        const std::optional<DMClipRequest> clip = DMClipRequest::read(content);
        for (const QString& member : channel.members) {
            if (member == who.userId || !FakeRoutes::someone(*m_backend, member).madeUp)
                continue;
            if (!content.startsWith(QLatin1String("__")))
                scheduleReply(channel.id, member);
            else if (clip && !clip->clipId.isEmpty())
                scheduleClipApproval(channel.id, member, clip->clipId);
        }
    }
    return FakeResponse::json(answer, 201);
}

// Replaces the content if the caller wrote the message and edits the version they last saw. Two
// clients that both saw an unedited message send no expected date: the first edit sets editedAt,
// so the second one no longer matches and gets 409.
FakeResponse DmArea::edit(const RecordedRequest& request, const Identity& who, Channel& channel, Message& message)
{
    if (message.senderId != who.userId)
        return FakeRoutes::error(403, QStringLiteral("You can only edit your own messages"));
    const Json body = request.json();
    const QString content = FakeRoutes::text(body, "content");
    if (content.trimmed().isEmpty())
        return FakeRoutes::error(400, QStringLiteral("content is required"));
    // The edit must be made over the version the client saw.
    const QString expected = FakeRoutes::text(body, "expected_last_edited_at");
    // No value stands for "not edited yet" and is compared as such with editedAt. A date that
    // cannot be parsed also gives no value, so the next check has to tell the two apart, or bad
    // input would pass as an unedited version.
    const std::optional<IsoDateTime> seen = expected.isEmpty() ? std::nullopt : IsoDateTime::parse(expected);
    if (!expected.isEmpty() && !seen)
        return FakeRoutes::error(400, QStringLiteral("expected_last_edited_at is not a date"));
    if (seen != message.editedAt)
        return FakeRoutes::error(409, QStringLiteral("This message was edited elsewhere"));
    message.content = content;
    // This time is the version the next edit must name. It is set before publish, which adds
    // LastEditedTimestamp to the event when editedAt has a value.
    message.editedAt = dmAreaNow();
    publish(channel, "UPDATE_CHANNEL_MESSAGE", message);
    return FakeResponse::json(messageJson(channel, message));
}

// Adds or removes the caller under one emoji; adding takes it from the body, removing from the
// path. Both can be repeated without effect: a second add does not list the user twice, and
// removing a missing reaction still answers 204. No socket event is sent, so other members see the
// change when they next read the messages.
FakeResponse DmArea::react(const RecordedRequest& request, const Identity& who, Message& message, bool add)
{
    const QString emoji
        = add ? FakeRoutes::text(request.json(), "emoji") : request.params.value(QStringLiteral("emoji"));
    if (emoji.isEmpty())
        return FakeRoutes::error(400, QStringLiteral("emoji is required"));
    auto reaction = std::find_if(
        message.reactions.begin(), message.reactions.end(), [&](const Reaction& r) { return r.emoji == emoji; });
    if (add) {
        // The insert may move the list's storage, so the iterator is taken anew from its result
        // and points at the new entry.
        if (reaction == message.reactions.end())
            reaction = message.reactions.insert(message.reactions.end(), Reaction { emoji, {} });
        if (!reaction->userIds.contains(who.userId))
            reaction->userIds.append(who.userId);
    } else if (reaction != message.reactions.end()) {
        reaction->userIds.removeAll(who.userId);
        // An emoji that nobody uses any more leaves the list, so the entries that remain have at
        // least one user.
        if (reaction->userIds.isEmpty())
            message.reactions.erase(reaction);
    }
    // The service answers reactions without a body.
    return FakeResponse::empty(204);
}

// Opens a channel for the caller and the named people. An existing direct channel of the same pair
// is returned instead, and 201 marks a newly opened one. Groups are not compared, so each group
// request opens another.
FakeResponse DmArea::create(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    // A body that is not an object is treated like one without the field. Past the check below,
    // body is known to be an object, which the later lookups rely on.
    const auto ids = body.is_object() ? body.find("participant_ids") : body.end();
    if (ids == body.end() || !ids->is_array() || ids->empty())
        return FakeRoutes::error(400, QStringLiteral("participant_ids is required"));
    // The caller is put in first and duplicates are dropped, so listing oneself does no harm: the
    // caller plus one other id gives two members. Listing only oneself leaves one, which is
    // refused for a direct channel.
    QStringList members { who.userId };
    for (const Json& id : *ids) {
        // An id that is not a string becomes empty and is refused with 404, like an unknown user.
        const QString userId = id.is_string() ? id.get<QString>() : QString();
        if (userId.isEmpty() || !FakeRoutes::person(*m_backend, userId))
            return FakeRoutes::error(404, QStringLiteral("User not found"));
        if (!members.contains(userId))
            members.append(userId);
    }
    const auto group = body.find("is_group_chat");
    const bool isGroup = group != body.end() && group->is_boolean() && group->get<bool>();
    if (!isGroup) {
        if (members.size() != 2)
            return FakeRoutes::error(400, QStringLiteral("A direct channel has exactly one other participant"));
        for (const auto& [id, channel] : m_channels) {
            if (!channel.isGroup && channel.members.size() == 2 && channel.members.contains(members[0])
                && channel.members.contains(members[1]))
                return FakeResponse::json(channelJson(channel, who.userId));
        }
    }
    const QString name = FakeRoutes::text(body, "name");
    const Channel& channel
        = openChannel(members, name.isEmpty() ? std::nullopt : std::optional<QString>(name), isGroup);
    return FakeResponse::json(channelJson(channel, who.userId), 201);
}

// Reserves an upload for a member of the channel and hands out its address. The entry starts as
// not received, and the same address serves the PUT that fills it and the GET that reads it. The
// kind is the prefix the content type must have, "image/" or "audio/".
FakeResponse DmArea::uploadUrl(const RecordedRequest& request, const Identity& who, const char* kind)
{
    const Json body = request.json();
    auto found = memberChannel(FakeRoutes::text(body, "channel_id"), who);
    if (auto* refusal = std::get_if<FakeResponse>(&found))
        return *refusal;
    const QString contentType = FakeRoutes::text(body, "content_type");
    if (!contentType.startsWith(QLatin1String(kind)))
        return FakeRoutes::error(400, QStringLiteral("content_type must be %1*").arg(QLatin1String(kind)));
    // Wrapping both sides compares the text; a plain == on the two char pointers would compare
    // addresses.
    if (QLatin1String(kind) == QLatin1String("audio/")) {
        const auto duration = body.find("duration_seconds");
        if (duration == body.end() || !duration->is_number() || duration->get<double>() <= 0)
            return FakeRoutes::error(400, QStringLiteral("duration_seconds must be a positive number"));
    }
    const QString id = FakeRoutes::newId(kind[0] == 'i' ? "image" : "audio");
    m_uploads[id] = Upload { contentType, {}, false };
    const QString url = m_backend->baseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/uploads/") + id;
    return FakeResponse::json({ { "upload_url", url }, { "public_url", url }, { "expires_in", 900 } });
}

// Answers a fixed sentence whatever the recording holds, but only for an audio upload whose bytes
// have arrived.
FakeResponse DmArea::transcribe(const RecordedRequest& request)
{
    const QString url = FakeRoutes::text(request.json(), "audio_url");
    // The upload id is the last part of the address, as uploadUrl built it. The address must also
    // start with this backend's base address, so one from elsewhere that ends in a known id is
    // refused.
    const auto upload = m_uploads.find(url.section(QLatin1Char('/'), -1));
    if (!url.startsWith(m_backend->baseUrl().toString(QUrl::StripTrailingSlash)) || upload == m_uploads.end()
        || !upload->second.received || !upload->second.contentType.startsWith(QLatin1String("audio/")))
        return FakeRoutes::error(404, QStringLiteral("Audio not found"));
    return FakeResponse::json({ { "transcript", "Hey, just leaving you a quick voice note." } });
}

FakeResponse DmArea::putUpload(const RecordedRequest& request)
{
    const auto upload = m_uploads.find(request.params.value(QStringLiteral("uploadId")));
    if (upload == m_uploads.end())
        return FakeRoutes::error(404, QStringLiteral("No such upload"));
    // Compares the start only, so a header with parameters after the type, such as "audio/mp4;
    // codecs=...", still matches an upload made for "audio/mp4".
    if (!request.header("Content-Type").startsWith(upload->second.contentType.toUtf8()))
        return FakeRoutes::error(400, QStringLiteral("Content-Type differs from the one the address was made for"));
    upload->second.bytes = request.body;
    // Kept apart from the bytes, so that an empty file counts as uploaded while a reserved address
    // without a PUT does not. A second PUT replaces the first one's bytes.
    upload->second.received = true;
    return FakeResponse::empty(200);
}

FakeResponse DmArea::getUpload(const RecordedRequest& request) const
{
    const auto upload = m_uploads.find(request.params.value(QStringLiteral("uploadId")));
    if (upload == m_uploads.end() || !upload->second.received)
        return FakeRoutes::error(404, QStringLiteral("No such upload"));
    return FakeResponse::text(upload->second.bytes, 200, upload->second.contentType.toUtf8());
}

// Checks existence first and membership second: an unknown id gives 404, a channel of other people
// 403. The pointer leads into m_channels, from which no entry is removed.
std::variant<DmArea::Channel*, FakeResponse> DmArea::memberChannel(const QString& channelId, const Identity& who)
{
    const auto channel = m_channels.find(channelId);
    if (channel == m_channels.end())
        return FakeRoutes::error(404, QStringLiteral("Channel not found"));
    if (!channel->second.members.contains(who.userId))
        return FakeRoutes::error(403, QStringLiteral("You are not in this channel"));
    return &channel->second;
}

// The one place where messages are appended, so unread counts and socket events stay in step with
// the list. The unread count goes up for each member but the sender. The returned reference is
// good until the next post to this channel.
DmArea::Message& DmArea::post(Channel& channel, const QString& senderId, const QString& content)
{
    channel.messages.append(Message { FakeRoutes::newId("msg"), senderId, content, dmAreaNow(), std::nullopt, {}, {} });
    for (const QString& member : channel.members) {
        if (member != senderId)
            ++channel.unread[member];
    }
    publish(channel, "CREATE_CHANNEL_MESSAGE", channel.messages.constLast());
    return channel.messages.last();
}

// Sends the message's current state to all members, the sender included, so the sender's own
// connections hear of it too. Callers must therefore change the message before they call this.
void DmArea::publish(const Channel& channel, const char* eventType, const Message& message)
{
    Json payload = { { "ChannelArn", MessagingSocketArea::channelArn(channel.id) }, { "MessageId", message.id },
        { "Content", message.content }, { "Sender", { { "Arn", MessagingSocketArea::userArn(message.senderId) } } },
        { "CreatedTimestamp", message.createdAt.toString() } };
    if (message.editedAt)
        payload["LastEditedTimestamp"] = message.editedAt->toString();
    m_backend->area<MessagingSocketArea>().publish(channel.members, QLatin1String(eventType), channel.id, payload);
}

void DmArea::scheduleReply(const QString& channelId, const QString& partnerId)
{
    // Captures ids rather than references, because the channel's message list may have moved by
    // the time this runs; the channel is looked up again then.
    Clock::instance().schedule(kPartnerReplyMs, &m_context, [this, channelId, partnerId] {
        const auto channel = m_channels.find(channelId);
        if (channel == m_channels.end())
            return;
        // Counted when the reply is due, not when it was scheduled, so two quick sends get two
        // different replies. After three messages from the partner, 3 % 4 picks the last reply,
        // and the next time 4 % 4 starts again at the first.
        const qsizetype said = std::count_if(channel->second.messages.begin(), channel->second.messages.end(),
            [&](const Message& m) { return m.senderId == partnerId; });
        post(channel->second, partnerId, QLatin1String(kReplies[said % std::size(kReplies)]));
    });
}

void DmArea::scheduleClipApproval(const QString& channelId, const QString& partnerId, const QString& clipId)
{
    Clock::instance().schedule(kClipApprovalMs, &m_context, [this, channelId, partnerId, clipId] {
        const auto channel = m_channels.find(channelId);
        // The channel is tested first, so no consent is recorded for a missing one. When
        // recordConsent returns false, no approval is posted.
        if (channel == m_channels.end() || !m_backend->area<VideoSessionArea>().recordConsent(clipId, partnerId, true))
            return;
        post(channel->second, partnerId, DMContent::clipAnswer(clipId, true));
    });
}

// Opens a channel without looking for an existing one; postDirect and create search for the pair
// before they call it. The returned reference is to the stored channel, not to the local one, and
// outlasts later additions to the map.
DmArea::Channel& DmArea::openChannel(QStringList members, std::optional<QString> name, bool isGroup)
{
    Channel channel;
    channel.id = FakeRoutes::newId("channel");
    channel.name = std::move(name);
    channel.isGroup = isGroup;
    channel.members = std::move(members);
    channel.createdAt = dmAreaNow();
    const QString id = channel.id;
    return m_channels[id] = std::move(channel);
}

// Describes the channel as one member sees it: the viewer is left out of the participants, and the
// unread count is the viewer's own, 0 when none was counted yet. Two members thus get different
// answers for the same channel.
DmArea::Json DmArea::channelJson(const Channel& channel, const QString& viewerId) const
{
    Json participants = Json::array();
    for (const QString& member : channel.members) {
        if (member == viewerId)
            continue;
        // A member without a known person still appears, with a null name and picture. Made-up
        // people count as online without a socket; others need a connected one.
        const std::optional<FakeRoutes::Person> person = FakeRoutes::person(*m_backend, member);
        participants.push_back(
            { { "user_id", member }, { "display_name", person ? Json(person->name()) : Json(nullptr) },
                { "avatar_url", person && person->avatarUrl ? Json(*person->avatarUrl) : Json(nullptr) },
                { "is_online",
                    (person && person->madeUp) || m_backend->area<MessagingSocketArea>().isConnected(member) } });
    }
    const Message* last = channel.messages.isEmpty() ? nullptr : &channel.messages.constLast();
    return { { "channel_arn", MessagingSocketArea::channelArn(channel.id) }, { "channel_id", channel.id },
        { "name", channel.name ? Json(*channel.name) : Json(nullptr) }, { "is_group_chat", channel.isGroup },
        { "participants", std::move(participants) },
        { "last_message",
            last ? Json { { "content", last->content }, { "sender_id", last->senderId } } : Json(nullptr) },
        { "last_message_at", last ? Json(last->createdAt.toString()) : Json(nullptr) },
        { "unread_count", channel.unread.value(viewerId) }, { "created_at", channel.createdAt.toString() } };
}

// Used for pages, sends and edits alike, so a message has the same shape in each. The edited_at
// field is left out until the first edit, and its value is what a client sends back as
// expected_last_edited_at.
DmArea::Json DmArea::messageJson(const Channel& channel, const Message& message)
{
    Json reactions = Json::array();
    for (const Reaction& reaction : message.reactions)
        reactions.push_back({ { "emoji", reaction.emoji }, { "user_ids", reaction.userIds } });
    Json json = { { "message_id", message.id }, { "channel_id", channel.id }, { "sender_id", message.senderId },
        { "content", message.content }, { "created_at", message.createdAt.toString() } };
    if (message.editedAt)
        json["edited_at"] = message.editedAt->toString();
    json["status"] = "sent";
    // The sender's client id comes back, so a client can tell its own sent message in a page.
    json["metadata"] = message.clientId.isEmpty() ? Json(nullptr) : Json { { "client_message_id", message.clientId } };
    json["reactions"] = std::move(reactions);
    return json;
}
