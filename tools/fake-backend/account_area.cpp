/*
 * Answers the account routes of the fake backend: profiles, handles, user search, contact lookup,
 * bios and blocking. install binds each route to a method, and every one but /checkUserExists
 * first resolves the caller from the request, which creates a profile on first sight. All state is
 * in memory and keyed by user id: profiles, blocked users and the times of recent handle checks.
 * Handlers write straight into the stored profile, so they check the input before they change
 * anything. Answers about other users go through a reduced copy, while the caller's own record may
 * be returned whole.
 */
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/profile_image_area.h"

#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/daily_session_area.h"
#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/matchmaking_area.h"
#include "tools/fake-backend/people_photo_area.h"

#include "app/utils/iso_date_time.h"

#include <QRandomGenerator>
#include <QRegularExpression>

FAKE_BACKEND_AREA(AccountArea);

using namespace FakeRoutes;

namespace {

// The LL suffix keeps the arithmetic in 64 bits. A day is 86,400,000 ms, so a product of 25 days
// would already overflow a 32-bit int.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
// Shared by stored users and made-up people: with 19 users found, one made-up person still fits.
constexpr int kSearchLimit = 20;
// generateBio counts an active session as 1 and none as 0, so a value above 1 would make its
// success answer unreachable.
constexpr int kSessionsForBio = 1;

// Keys a profile update may not write: identity, verified data and the handle have their own
// routes.
const QSet<QString> kProtectedKeys
    = { QStringLiteral("user_id"), QStringLiteral("email"), QStringLiteral("phone_number"),
          QStringLiteral("phone_verified"), QStringLiteral("handle"), QStringLiteral("handle_updated_at"),
          QStringLiteral("is_paid_user"), QStringLiteral("join_code"), QStringLiteral("created_at") };

// Accepts lower case only, so callers trim and lower the input first: " Maya.K " becomes "maya.k"
// and passes, "ma" is too short. The static is compiled on the first call and reused.
const QRegularExpression& handlePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_.]{3,20}$"));
    return pattern;
}

// Builds eight characters from an alphabet without I, O, 0 and 1, which are easily confused when
// read aloud or copied.
QString newJoinCode()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString code;
    // sizeof counts the terminating zero of the array, hence the minus one: bounded(32) yields 0
    // to 31, the indexes of the 32 usable characters.
    for (int i = 0; i < 8; ++i)
        code += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]);
    return code;
}

// Reduces a number to its digits so that spelling does not matter: "+1 (555) 010-0199" and
// "15550100199" both give 15550100199. A number written without its country code stays different.
QString digitsOf(const QString& phoneNumber)
{
    QString digits;
    for (const QChar c : phoneNumber) {
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

// What other users see of a profile.
Json publicProfile(const Json& profile)
{
    Json shown = Json::object();
    // A list of what may be shown, not of what to hide: a key added to profiles stays private
    // until it is named here. A key the profile lacks comes out as null, so the answer has the
    // same six keys for everyone.
    for (const char* key : { "user_id", "first_name", "last_name", "handle", "avatar_url", "bio" })
        shown[key] = profile.value(key, Json());
    return shown;
}

// A user as a search or a contacts lookup lists them: the app reads the photo as
// profile_picture there.
Json listedProfile(const Json& profile)
{
    Json listed = publicProfile(profile);
    listed["profile_picture"] = profile.value("avatar_url", Json());
    return listed;
}

// Current time in UTC as text. setHandle parses this form back from handle_updated_at to work out
// the cooldown, so the two must stay compatible.
QString nowText()
{
    return IsoDateTime::now().toUtc().toString();
}

} // namespace

// Binds the routes to this object. The handlers capture this, so the area has to live as long as
// the server can call them. PUT and PATCH of /updateUserInfo share one handler, and the two create
// routes differ only in whether a timezone is read.
void AccountArea::install(FakeBackend& backend)
{
    // Handlers reach the caller's identity and the other areas through this pointer, so it is set
    // before any route exists.
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    server.on("GET", "/getUserInfo", [this](const RecordedRequest& r) { return getUserInfo(r); });
    server.on("GET", "/getUserId", [this](const RecordedRequest& r) { return getUserId(r); });
    server.on("PATCH", "/createUser", [this](const RecordedRequest& r) { return createUser(r, false); });
    server.on("PATCH", "/createUserWithTimezone", [this](const RecordedRequest& r) { return createUser(r, true); });
    server.on("PUT", "/updateUserInfo", [this](const RecordedRequest& r) { return updateUserInfo(r); });
    server.on("PATCH", "/updateUserInfo", [this](const RecordedRequest& r) { return updateUserInfo(r); });
    server.on("GET", "/handle/check", [this](const RecordedRequest& r) { return checkHandle(r); });
    server.on("PATCH", "/handle/set", [this](const RecordedRequest& r) { return setHandle(r); });
    server.on("POST", "/handle/auto-generate", [this](const RecordedRequest& r) { return autoGenerateHandle(r); });
    server.on("GET", "/handle/search", [this](const RecordedRequest& r) { return searchHandles(r); });
    server.on("POST", "/user/generateBio", [this](const RecordedRequest& r) { return generateBio(r); });
    server.on("POST", "/contacts/lookup", [this](const RecordedRequest& r) { return lookupContacts(r); });
    server.on("GET", "/getBlockedUserIDs", [this](const RecordedRequest& r) { return getBlockedUserIds(r); });
    server.on("POST", "/blockUser", [this](const RecordedRequest& r) { return blockUser(r); });
    server.on("POST", "/checkUserExists", [this](const RecordedRequest& r) { return checkUserExists(r); });
}

// Returns the stored profile and makes one if the id is new. The email is used only on creation;
// for a known id it is ignored. The reference points into m_profiles, so changes made through it
// are kept.
Json& AccountArea::profileOf(const QString& userId, const QString& email)
{
    const auto existing = m_profiles.find(userId);
    if (existing != m_profiles.end())
        return existing->second;
    // The demo account starts with names, a handle and onboarding done. Any other user starts with
    // nulls, as someone who has just signed up.
    const bool demo = email == QLatin1String(CognitoArea::kDemoEmail);
    Json profile = {
        { "user_id", userId },
        { "first_name", demo ? Json("Demo") : Json(nullptr) },
        { "last_name", demo ? Json("User") : Json(nullptr) },
        { "email", email },
        { "phone_number", nullptr },
        { "handle", demo ? Json("demo") : Json(nullptr) },
        { "handle_updated_at", nullptr },
        { "is_paid_user", false },
        { "avatar_url", nullptr },
        { "bio", nullptr },
        { "timezone", nullptr },
        { "onboarding_completed", demo },
        { "phone_verified", false },
        { "join_code", newJoinCode() },
        { "created_at", nowText() },
    };
    qInfo().noquote() << "[account] profile created for" << email;
    return m_profiles[userId] = std::move(profile);
}

// Looks up without creating, unlike profileOf: asking about an unknown id must not bring that user
// into being. Returns null when there is none.
Json* AccountArea::findProfile(const QString& userId)
{
    const auto it = m_profiles.find(userId);
    return it == m_profiles.end() ? nullptr : &it->second;
}

// Gives the profile of the user the request identifies, or null if it identifies nobody, which
// handlers turn into an unauthorized answer. Even a GET creates the profile on a user's first
// request. Writing through the pointer changes the stored record.
Json* AccountArea::callerProfile(const RecordedRequest& request)
{
    const auto identity = caller(*m_backend, request);
    return identity ? &profileOf(identity->userId, identity->email) : nullptr;
}

// Finds who holds a join code, ignoring case and outer spaces, so " abcd2345 " finds ABCD2345.
// Returns an empty string when nobody does.
QString AccountArea::userOfJoinCode(const QString& code) const
{
    for (const auto& [userId, profile] : m_profiles) {
        if (text(profile, "join_code").compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return userId;
    }
    return {};
}

// Finds another user by phone number, compared digit by digit. Only verified numbers count, so a
// number merely entered in a profile finds nobody. Leaving out exceptUserId keeps callers from
// finding themselves. An empty result means no match.
QString AccountArea::userOfVerifiedPhone(const QString& phoneNumber, const QString& exceptUserId) const
{
    const QString wanted = digitsOf(phoneNumber);
    for (const auto& [userId, profile] : m_profiles) {
        if (userId != exceptUserId && profile.value("phone_verified", false) == true
            && digitsOf(text(profile, "phone_number")) == wanted)
            return userId;
    }
    return {};
}

// Compares exactly, so the handle must already be in lower case, as stored handles are set.
// Callers pass a handle that is not empty: many profiles can be without one, and those are not
// owners.
QString AccountArea::ownerOfHandle(const QString& handle) const
{
    for (const auto& [userId, profile] : m_profiles) {
        if (text(profile, "handle") == handle)
            return userId;
    }
    return {};
}

FakeResponse AccountArea::getUserInfo(const RecordedRequest& request)
{
    Json* own = callerProfile(request);
    if (!own)
        return unauthorized();
    const QString userId = request.queryValue(QStringLiteral("user_id"));
    // No user_id means the caller. Only this branch returns the whole record, with email, phone
    // number and join code.
    if (userId.isEmpty() || userId == text(*own, "user_id"))
        return FakeResponse::json(*own);
    // Another user's record is cut down by publicProfile before it leaves.
    const Json* other = findProfile(userId);
    return other ? FakeResponse::json(publicProfile(*other)) : error(404, QStringLiteral("User not found"));
}

FakeResponse AccountArea::getUserId(const RecordedRequest& request)
{
    const Json* own = callerProfile(request);
    return own ? FakeResponse::json({ { "user_id", own->at("user_id") } }) : unauthorized();
}

// The record already exists by the time this runs, since callerProfile makes it; the route fills
// in the names. Calling it again overwrites them and keeps the join code.
FakeResponse AccountArea::createUser(const RecordedRequest& request, bool withTimezone)
{
    Json* own = callerProfile(request);
    if (!own)
        return unauthorized();
    const Json body = request.json();
    // The body repeats the user id, and it must agree with the identity of the request.
    if (text(body, "user_id") != text(*own, "user_id"))
        return error(403, QStringLiteral("You can only create your own user"));
    (*own)["first_name"] = text(body, "first_name").trimmed();
    (*own)["last_name"] = text(body, "last_name").trimmed();
    // A missing or empty timezone leaves the stored one as it is.
    if (withTimezone && !text(body, "timezone").isEmpty())
        (*own)["timezone"] = text(body, "timezone");
    return FakeResponse::json({ { "message", "User created" }, { "user_id", own->at("user_id") },
        { "first_name", own->at("first_name") }, { "last_name", own->at("last_name") },
        { "phone_number", own->at("phone_number") }, { "join_code", own->at("join_code") } });
}

// Merges the body into the caller's profile. All refusals come before the first write, so a 400 or
// 403 leaves the profile unchanged. Protected keys are skipped silently and the answer is still a
// success; the returned user shows what was really stored.
FakeResponse AccountArea::updateUserInfo(const RecordedRequest& request)
{
    Json* own = callerProfile(request);
    if (!own)
        return unauthorized();
    const Json body = request.json();
    if (!body.is_object())
        return error(400, QStringLiteral("A JSON object is required"));
    // The photo upload names no user: the token says whose profile it is.
    if (body.contains("user_id") && text(body, "user_id") != text(*own, "user_id"))
        return error(403, QStringLiteral("You can only update your own profile"));
    // A photo sent inline is stored as the user's photo, not kept in the profile.
    if (body.contains("profile_picture_base64")) {
        // With AbortOnBase64DecodingErrors, fromBase64 returns an empty array at the first bad
        // character instead of skipping it. The one check for empty bytes therefore catches both
        // malformed and empty text.
        const QByteArray bytes = QByteArray::fromBase64(text(body, "profile_picture_base64").toLatin1(),
            QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (bytes.isEmpty())
            return error(400, QStringLiteral("profile_picture_base64 must hold a picture in Base64"));
        (*own)["avatar_url"] = m_backend->area<ProfileImageArea>().storeInline(text(*own, "user_id"), bytes);
    }
    // Keys without special handling are stored as they come, known or not. The inline photo is
    // left out here because its address is already in avatar_url.
    for (const auto& [key, value] : body.items()) {
        if (!kProtectedKeys.contains(QString::fromStdString(key)) && key != "profile_picture_base64")
            (*own)[key] = value;
    }
    // Written last, so it wins: if a body holds an inline photo as well as profile_picture,
    // avatar_url ends up with profile_picture.
    if (body.contains("profile_picture"))
        (*own)["avatar_url"] = body.at("profile_picture");
    return FakeResponse::json({ { "success", true }, { "message", "User updated" }, { "user", *own } });
}

// Tells whether the caller could take a handle, without reserving it; setHandle checks again. A
// handle that is malformed or taken is a normal answer with available false and a reason, not an
// HTTP error. The caller's own handle counts as available.
FakeResponse AccountArea::checkHandle(const RecordedRequest& request)
{
    const Json* own = callerProfile(request);
    if (!own)
        return unauthorized();
    // A user who checks faster than anyone types is slowed down.
    QList<qint64>& recent = m_handleChecks[text(*own, "user_id")];
    const qint64 nowMs = IsoDateTime::now().millisecondsSinceEpoch();
    // A sliding window for each user: a check made at second 0 still counts at 59.999 s and is
    // dropped at 60 s.
    recent.removeIf([nowMs](qint64 at) { return nowMs - at >= 60'000; });
    if (recent.size() >= kHandleChecksPerMinute)
        return error(429, QStringLiteral("Too many handle checks, try again in a minute"));
    // Recorded only once the check is let through, so refused requests do not lengthen the wait. A
    // malformed handle still uses up one check.
    recent.append(nowMs);
    const QString handle = request.queryValue(QStringLiteral("handle")).trimmed().toLower();
    Json answer = { { "available", false }, { "handle", handle }, { "reason", nullptr } };
    // Reasons in words: the app shows them as they come.
    if (!handlePattern().match(handle).hasMatch())
        answer["reason"] = "Handles have 3 to 20 letters, digits, dots or underscores";
    else if (const QString owner = ownerOfHandle(handle); !owner.isEmpty() && owner != text(*own, "user_id"))
        answer["reason"] = "This username is already taken";
    else
        answer["available"] = true;
    return FakeResponse::json(answer);
}

// Sets the caller's handle after three tests in order: its form (400), its owner (409), then the
// cooldown (429). The ownership test runs again here because someone may have taken the handle
// since it was checked.
FakeResponse AccountArea::setHandle(const RecordedRequest& request)
{
    Json* own = callerProfile(request);
    if (!own)
        return unauthorized();
    const QString handle = text(request.json(), "handle").trimmed().toLower();
    if (!handlePattern().match(handle).hasMatch())
        return error(400, QStringLiteral("Handles have 3 to 20 letters, digits, dots or underscores"));
    const QString userId = text(*own, "user_id");
    if (const QString owner = ownerOfHandle(handle); !owner.isEmpty() && owner != userId)
        return error(409, QStringLiteral("Handle is taken"));
    const QString current = text(*own, "handle");
    // Sending the present handle again succeeds before the cooldown is looked at and leaves
    // handle_updated_at alone, so a repeat neither fails nor restarts the wait.
    if (current == handle)
        return FakeResponse::json({ { "success", true }, { "handle", handle } });
    // The first handle is free; a change waits for the cooldown after the last one.
    if (const auto changed = IsoDateTime::parse(text(*own, "handle_updated_at")); changed && !current.isEmpty()) {
        // The wait runs from the last change made through this route. At exactly endMs the change
        // is allowed, as the comparison below is strict.
        const qint64 endMs = changed->millisecondsSinceEpoch() + kHandleCooldownDays * kDayMs;
        if (IsoDateTime::now().millisecondsSinceEpoch() < endMs) {
            // The factory takes microseconds, hence the factor of 1000 on the milliseconds.
            const QString end = IsoDateTime::fromMicrosecondsSinceEpoch(endMs * 1000).toString();
            // Built by hand because the app gets more than a message here: when the wait ends and
            // which handle stays in force.
            return FakeResponse::json(
                { { "error", QStringLiteral("You can change your handle once every %1 days").arg(kHandleCooldownDays) },
                    { "cooldown_end", end }, { "current_handle", current } },
                429);
        }
    }
    (*own)["handle"] = handle;
    (*own)["handle_updated_at"] = nowText();
    // The time was stored for a first handle as well, so the next change after it has to wait.
    return FakeResponse::json({ { "success", true }, { "handle", handle } });
}

// A first handle made from the names: letters and digits of both, then a number while it is taken.
FakeResponse AccountArea::autoGenerateHandle(const RecordedRequest& request)
{
    Json* own = callerProfile(request);
    if (!own)
        return unauthorized();
    if (!text(*own, "handle").isEmpty())
        return error(409, QStringLiteral("User already has a handle"));
    const Json body = request.json();
    QString base;
    for (const QString& name : { text(body, "first_name"), text(body, "last_name") }) {
        for (const QChar c : name.toLower()) {
            // Only ASCII letters and digits pass, to fit handlePattern: "Zoë" leaves "zo", and a
            // name wholly in another script leaves nothing.
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                base += c;
        }
    }
    // Sixteen characters leave room for a number of four digits within the 20 that handlePattern
    // allows.
    base = base.left(16);
    if (base.isEmpty())
        return error(400, QStringLiteral("first_name or last_name is required"));
    // Pads up to the shortest allowed handle: "jo" becomes "jo0" and "7" becomes "700". The empty
    // case was refused above, so zeros never stand alone unless the name had them.
    while (base.size() < 3)
        base += QLatin1Char('0');
    QString handle = base;
    // Tries the plain base first, then base1, base2 and so on. With "demo" taken, a first name of
    // Demo and no last name gives "demo1".
    for (int n = 1; !ownerOfHandle(handle).isEmpty(); ++n)
        handle = base + QString::number(n);
    // Not a change: the user may still pick their own handle at once.
    (*own)["handle"] = handle;
    // handle_updated_at is still null here, so setHandle finds no date to parse and skips the
    // cooldown.
    return FakeResponse::json({ { "success", true }, { "handle", handle } });
}

// Finds users whose handle or full name contains the query, leaving out the caller and those the
// caller has blocked. The blocking works one way here: users who have blocked the caller are still
// listed.
FakeResponse AccountArea::searchHandles(const RecordedRequest& request)
{
    const Json* own = callerProfile(request);
    if (!own)
        return unauthorized();
    // People type handles with an @, which stored handles do not have: "@Maya" is searched as
    // "maya".
    const QString query = request.queryValue(QStringLiteral("q")).trimmed().toLower().remove(QLatin1Char('@'));
    if (query.isEmpty())
        return error(400, QStringLiteral("Search text is required"));
    const QString userId = text(*own, "user_id");
    const QSet<QString> blocked = m_blocked[userId];
    Json results = Json::array();
    for (const auto& [otherId, profile] : m_profiles) {
        if (otherId == userId || blocked.contains(otherId) || results.size() >= kSearchLimit)
            continue;
        const QString handle = text(profile, "handle");
        // Joined with a space so that a query can run across both names: "demo us" finds Demo
        // User.
        const QString name = text(profile, "first_name") + QLatin1Char(' ') + text(profile, "last_name");
        if ((!handle.isEmpty() && handle.contains(query)) || name.toLower().contains(query))
            results.push_back(listedProfile(profile));
    }
    // The made-up people go by their first names as handles.
    for (const char* id : { "partner-maya", "partner-jonah", "partner-priya" }) {
        const MatchmakingArea::Partner* partner = MatchmakingArea::partner(QString::fromLatin1(id));
        if (!partner)
            continue;
        const QString handle = QString::fromUtf8(partner->name).toLower();
        if (blocked.contains(QLatin1String(id)) || results.size() >= kSearchLimit || !handle.contains(query))
            continue;
        results.push_back(
            { { "user_id", id }, { "first_name", partner->name }, { "last_name", nullptr }, { "handle", handle },
                { "profile_picture", PeoplePhotoArea::photoUrl(*m_backend, QLatin1String(id)).toStdString() },
                { "bio", nullptr } });
    }
    // count is the number of rows returned, at most kSearchLimit, not the number of users that
    // would match.
    return FakeResponse::json({ { "query", query }, { "results", results }, { "count", results.size() } });
}

FakeResponse AccountArea::generateBio(const RecordedRequest& request)
{
    const Json* own = callerProfile(request);
    if (!own)
        return unauthorized();
    const QString userId = text(*own, "user_id");
    // An active session stands in for the count of completed ones, so the value is 0 or 1.
    const int sessions = m_backend->area<DailySessionArea>().activeSession(userId).is_null() ? 0 : 1;
    if (sessions < kSessionsForBio) {
        // Too little data is reported with success false in a normal answer, not as an HTTP error,
        // along with the numbers needed to tell the user what is lacking.
        return FakeResponse::json({ { "success", false }, { "error", "not_enough_data" },
            { "sessions_completed", sessions }, { "sessions_required", kSessionsForBio } });
    }
    return FakeResponse::json({ { "success", true },
        { "options",
            { "Curious mind, good listener, always up for a real conversation.",
                "Here to grow one honest conversation at a time.",
                "Coffee first, then big questions about life and faith." } } });
}

// Tells which phone numbers of an address book belong to verified users. Numbers without a match
// are left out, so the answer can be shorter than the request, and a number sent twice comes back
// twice.
FakeResponse AccountArea::lookupContacts(const RecordedRequest& request)
{
    const Json* own = callerProfile(request);
    if (!own)
        return unauthorized();
    const Json body = request.json();
    // A body that is not an object takes the same path as one without the key: both end at
    // body.end() and get the 400.
    const auto numbers = body.is_object() ? body.find("phone_numbers") : body.end();
    if (numbers == body.end() || !numbers->is_array())
        return error(400, QStringLiteral("phone_numbers must be a list"));
    const QString userId = text(*own, "user_id");
    Json matches = Json::array();
    for (const Json& number : *numbers) {
        // An entry that is not a string is skipped instead of failing the whole lookup. Passing
        // userId keeps the caller's own number out of the matches.
        const QString match = number.is_string() ? userOfVerifiedPhone(number.get<QString>(), userId) : QString();
        if (match.isEmpty())
            continue;
        Json contact = listedProfile(m_profiles.at(match));
        // Returned exactly as sent, not as the other user stored it, so the app can tie the match
        // to its own contact entry.
        contact["phone_number"] = number;
        matches.push_back(contact);
    }
    return FakeResponse::json({ { "matches", matches } });
}

FakeResponse AccountArea::getBlockedUserIds(const RecordedRequest& request)
{
    const Json* own = callerProfile(request);
    if (!own)
        return unauthorized();
    Json ids = Json::array();
    // The order of the ids is not defined, since they come from a hash set. A user who has blocked
    // nobody gets an empty list.
    for (const QString& id : m_blocked[text(*own, "user_id")])
        ids.push_back(id);
    return FakeResponse::json({ { "blocked_user_ids", ids } });
}

// Blocks or unblocks, depending on the block field. Repeating either changes nothing, since the
// ids form a set. The target is not looked up, so ids without a profile, such as the made-up
// partners, can be blocked too.
FakeResponse AccountArea::blockUser(const RecordedRequest& request)
{
    const Json* own = callerProfile(request);
    if (!own)
        return unauthorized();
    const Json body = request.json();
    const QString userId = text(*own, "user_id");
    if (text(body, "user_id") != userId)
        return error(403, QStringLiteral("You can only block users for yourself"));
    const QString target = text(body, "target_user_id");
    if (target.isEmpty() || target == userId)
        return error(400, QStringLiteral("A target user other than yourself is required"));
    // Without the field the request blocks; only a value other than true unblocks.
    const bool block = body.value("block", true) == true;
    if (block)
        m_blocked[userId].insert(target);
    else
        m_blocked[userId].remove(target);
    return FakeResponse::json({ { "success", true }, { "target_user_id", target }, { "blocked", block } });
}

// Answers without identifying the caller, so it works before sign-in, and it creates no profile.
// The answer comes from the sign-in accounts, not from the profiles: an account can exist before
// its user has made any request here.
FakeResponse AccountArea::checkUserExists(const RecordedRequest& request) const
{
    const QString email = text(request.json(), "email").trimmed().toLower();
    if (!email.contains(QLatin1Char('@')))
        return error(400, QStringLiteral("A valid email is required"));
    const auto account = m_backend->area<CognitoArea>().accountState(email);
    if (!account)
        return FakeResponse::json({ { "exists", false }, { "needsVerification", false } });
    // An unconfirmed account does exist; needsVerification tells the app that its sign-up was not
    // finished.
    return FakeResponse::json(
        { { "exists", true }, { "needsVerification", account->status == CognitoArea::AccountStatus::unconfirmed },
            { "userId", account->userId } });
}
