/*
 * Answers safety requests for signed-in users: reports, video frame checks, ban status and call
 * feedback. Reports and final feedback leave keys in sets, so that a repeat gets 409. Two separate
 * things mark a user as barred: restrict changes what analyzeFrame answers, while banStatus goes
 * by the account's email address. A suspension starts when its user first asks and then runs out
 * by the clock.
 */
#include "tools/fake-backend/safety_area.h"

#include "app/models/report_type.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/wire_json.h"
#include "tools/fake-backend/fake_routes.h"

FAKE_BACKEND_AREA(SafetyArea);

namespace {

using Json = nlohmann::ordered_json;

bool isReportType(const QString& value)
{
    // Compares with the app's own list of wire values, so a type added there is accepted here too.
    // The match is exact, including case.
    for (const ReportType type : reportTypeValues()) {
        if (reportTypeValue(type) == value)
            return true;
    }
    return false;
}

QString pairKey(const QString& a, const QString& b, const QString& c = {})
{
    // The line breaks keep the parts apart: without them "ab" with "c" and "a" with "bc" would
    // give one key. The order counts, so u1 reporting u2 differs from u2 reporting u1.
    return a + QLatin1Char('\n') + b + QLatin1Char('\n') + c;
}

} // namespace

void SafetyArea::install(FakeBackend& backend)
{
    FakeHttpServer& server = backend.server();
    server.on("POST", "/safety/report",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return report(r, who); }));
    server.on("POST", "/safety/analyze-frame",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return analyzeFrame(r, who); }));
    server.on("GET", "/safety/ban-status",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest&, const Identity& who) { return banStatus(who); }));
    server.on("POST", "/video/session/feedback-v2",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return feedback(r, who); }));
}

void SafetyArea::restrict(const QString& userId)
{
    // From now on each valid frame this user sends gets the removal verdict with status 403.
    m_restricted.insert(userId);
}

bool SafetyArea::isRestricted(const QString& userId) const
{
    return m_restricted.contains(userId);
}

FakeResponse SafetyArea::report(const RecordedRequest& request, const Identity& who)
{
    Json body = request.json();
    const QString reported = FakeRoutes::text(body, "reported_user_id");
    const QString type = FakeRoutes::text(body, "report_type");
    if (reported.isEmpty() || type.isEmpty())
        return FakeRoutes::error(400, QStringLiteral("reported_user_id and report_type are required"));
    if (!isReportType(type))
        return FakeRoutes::error(400, QStringLiteral("Unknown report type"));
    if (reported == who.userId)
        return FakeRoutes::error(400, QStringLiteral("You cannot report yourself"));
    // The room is part of the key, so the same person can be reported again from another room.
    // Reports without a room share one key for each pair of users.
    const QString key = pairKey(who.userId, reported, FakeRoutes::text(body, "room_id"));
    if (m_reported.contains(key))
        return FakeRoutes::error(409, QStringLiteral("duplicate_report"));
    // Recorded only after every check has passed, so a refused report can be corrected and sent
    // again.
    m_reported.insert(key);
    const QString id = FakeRoutes::newId("report");
    // Written over whatever the client sent under this name, so a filed report carries the
    // signed-in user's id.
    body["reporter_user_id"] = who.userId.toStdString();
    body["report_id"] = id.toStdString();
    m_reports.append(body);
    return FakeResponse::json({ { "report_id", id.toStdString() }, { "status", "received" } }, 201);
}

FakeResponse SafetyArea::analyzeFrame(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    const QByteArray frame = FakeRoutes::text(body, "frame_base64").toLatin1();
    // Without the abort option Qt would skip invalid characters and still return something. Empty
    // text decodes without an error, hence the separate test below. The decoded bytes are not
    // examined as an image.
    const auto decoded = QByteArray::fromBase64Encoding(frame, QByteArray::AbortOnBase64DecodingErrors);
    if (frame.isEmpty() || !decoded)
        return FakeRoutes::error(400, QStringLiteral("frame_base64 must be a Base64 image"));
    // Counts each frame that decodes, those of restricted users included.
    ++m_framesAnalysed;
    const bool removed = isRestricted(who.userId);
    // The verdict rests on the restriction alone, not on the frame. Otherwise the strikes are 0
    // and the next frame is due in 15 seconds; a removed user gets the full strikes and "stop".
    // Json wraps both branches where one is text and the other null, as the conditional needs a
    // common type.
    const Json verdict = { { "safe", !removed }, { "violation_detected", removed },
        { "violation_type", removed ? Json("repeated_violations") : Json(nullptr) }, { "confidence", 0.02 },
        { "strike_count", removed ? kMaxStrikes : 0 }, { "max_strikes", kMaxStrikes },
        { "recommended_cadence", removed ? "stop" : "normal" }, { "cadence_seconds", removed ? 0 : 15 },
        { "message", removed ? Json("You have been removed from video chats.") : Json(nullptr) },
        { "ban_applied", removed }, { "elo_penalty_applied", false } };
    return FakeResponse::json(verdict, removed ? 403 : 200);
}

FakeResponse SafetyArea::feedback(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    const QString roomId = FakeRoutes::text(body, "room_id");
    if (roomId.isEmpty() || FakeRoutes::text(body, "response").isEmpty())
        return FakeRoutes::error(400, QStringLiteral("room_id and response are required"));
    // A missing version reads as 0 and is refused.
    if (body.value("feedback_schema_version", 0) != 2)
        return FakeRoutes::error(400, QStringLiteral("Unsupported feedback version"));
    const QString key = pairKey(who.userId, roomId);
    if (m_finalFeedback.contains(key))
        return FakeRoutes::error(409, QStringLiteral("already_submitted"));
    // Only final feedback closes the room for this user. Earlier drafts can be repeated, but after
    // the final one even a draft gets 409.
    const bool isFinal = body.value("is_final", false) == true;
    if (isFinal)
        m_finalFeedback.insert(key);
    return FakeResponse::json({ { "success", true }, { "feedback_id", FakeRoutes::newId("feedback").toStdString() },
                                  { "is_final", isFinal } },
        201);
}

FakeResponse SafetyArea::banStatus(const Identity& who)
{
    // Three days are 259,200,000,000 microseconds, beyond 32 bits, so the product starts from a
    // 64-bit number.
    constexpr qint64 kSuspensionUs = 3LL * 24 * 3600 * 1000 * 1000;
    // The answer for an account in good standing; the branches below overwrite only the fields
    // that differ.
    Json status
        = { { "is_banned", false }, { "ban_type", nullptr }, { "ban_reason", nullptr }, { "ban_expires_at", nullptr },
              { "ban_message", nullptr }, { "can_appeal", true }, { "is_device_banned", false } };
    if (who.email == QLatin1String(CognitoArea::kBannedEmail)) {
        status["is_banned"] = true;
        status["ban_type"] = "permanent_ban";
        status["ban_reason"] = "harassment";
        status["ban_message"] = "Your account has been permanently suspended for repeated harassment.";
    } else if (who.email == QLatin1String(CognitoArea::kSuspendedEmail)) {
        // A reference into the stored map, so the end set on the first question stays. Worked out
        // afresh each time, it would move ahead with every poll and never arrive. First asked on
        // Monday at noon, it stays Thursday at noon.
        QString& end = m_suspensionEnds[who.userId];
        if (end.isEmpty()) {
            const IsoDateTime now = IsoDateTime::now().toUtc();
            end = IsoDateTime::fromMicrosecondsSinceEpoch(now.microsecondsSinceEpoch() + kSuspensionUs).toString();
        }
        // The end itself already counts as over.
        const bool over
            = IsoDateTime::parse(end)->microsecondsSinceEpoch() <= IsoDateTime::now().microsecondsSinceEpoch();
        // Once over, the defaults stand and the account reads as not banned. The stored end is
        // kept, so no new suspension begins.
        if (!over) {
            status["is_banned"] = true;
            status["ban_type"] = "temporary_ban";
            status["ban_reason"] = "inappropriate_content";
            status["ban_expires_at"] = end;
            status["ban_message"] = "Your account has been suspended for sharing inappropriate content.";
        }
    }
    return FakeResponse::json(status);
}
