/*
 * Turns raw message content and timestamps into the short texts shown in inbox rows and on invite
 * cards. Content is told apart by its prefix; party invites, voice messages and calls carry a JSON
 * payload after it, which the helpers read field by field, using nullopt for a malformed value so
 * that the preview falls back to plain wording. The two time formats share one path, recentText
 * over inboxAge, and differ from seven days on. The functions keep no state, and the caller
 * supplies the current time.
 */
#include "app/features/social/inbox/dm_inbox_texts.h"

#include "app/models/dm_content.h"
#include "app/models/dm_message.h"
#include "app/utils/text_cut.h"
#include "app/utils/wire_json.h"

namespace {

constexpr qsizetype kTranscriptPreviewChars = 50;

// The JSON object after the prefix; none when it is no object.
std::optional<Json> inboxPayload(const QString& content, const QString& prefix)
{
    // Cuts by length without checking the prefix, so the caller must have matched it first, as
    // formatMessagePreview does.
    std::optional<Json> json = WireJson::tryParse(content.mid(prefix.size()).toUtf8());
    // Arrays and bare numbers are valid JSON too, but the field lookups that follow need an
    // object.
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

// The text of key, the fallback when it is absent or null; none when it has another type.
std::optional<QString> inboxText(const Json& payload, const char* key, const QString& fallback)
{
    const auto it = payload.find(key);
    // Absent and null count as "not given" and take the fallback, while a wrong type below rejects
    // the field, which makes the callers drop the whole payload.
    if (it == payload.end() || it->is_null())
        return fallback;
    if (!it->is_string())
        return std::nullopt;
    return it->get<QString>();
}

// Whole seconds of key, 0 when absent or null; none when it is not a number.
std::optional<qint64> inboxSeconds(const Json& payload, const char* key)
{
    const auto it = payload.find(key);
    if (it == payload.end() || it->is_null())
        return 0;
    return WireJson::wholeNumber(*it);
}

QString partyInvitePreview(const QString& content)
{
    const QString fallback = QStringLiteral("🎉 Party invite");
    const std::optional<Json> payload = inboxPayload(content, QLatin1String(DMMessage::kPartyInvitePrefix));
    if (!payload)
        return fallback;
    const std::optional<QString> intent = inboxText(*payload, "intent", QStringLiteral("make_friends"));
    if (!intent)
        return fallback;
    // Any intent other than "bible_study", including one this code does not know, reads as "Make
    // Friends".
    return QStringLiteral("🎉 Party invite: ")
        + (*intent == QLatin1String("bible_study") ? QStringLiteral("Bible Study") : QStringLiteral("Make Friends"));
}

QString audioPreview(const QString& content)
{
    const QString fallback = QStringLiteral("🎤 Voice message");
    const std::optional<Json> payload = inboxPayload(content, QLatin1String(DMMessage::kAudioPrefix));
    if (!payload)
        return fallback;
    // Both fields are read before either is used, so a malformed duration discards even a good
    // transcript: "Hi" with a duration of "5" written as text gives the plain "🎤 Voice message".
    const std::optional<QString> transcript = inboxText(*payload, "transcript", QString());
    const std::optional<qint64> seconds = inboxSeconds(*payload, "duration_seconds");
    if (!transcript || !seconds)
        return fallback;
    if (!transcript->isEmpty()) {
        // The limit is inclusive: a transcript of size 50 is shown whole, one of 51 is cut and
        // gets the dots. size() counts UTF-16 units, so an emoji may count as two.
        const QString shown = transcript->size() > kTranscriptPreviewChars
            ? TextCut::leftCharacters(*transcript, kTranscriptPreviewChars) + QStringLiteral("...")
            : *transcript;
        return QStringLiteral("🎤 Voice message: ") + shown;
    }
    // Reached without a transcript. A zero or missing duration drops the brackets instead of
    // showing an empty length.
    if (*seconds > 0)
        return QStringLiteral("🎤 Voice message (") + DMContent::durationText(*seconds) + QLatin1Char(')');
    return fallback;
}

QString callPreview(const QString& content)
{
    const QString fallback = QStringLiteral("Call");
    const std::optional<Json> payload = inboxPayload(content, QLatin1String(DMMessage::kCallPrefix));
    if (!payload)
        return fallback;
    const std::optional<QString> type = inboxText(*payload, "call_type", QStringLiteral("video"));
    const std::optional<QString> status = inboxText(*payload, "status", QStringLiteral("unknown"));
    const std::optional<qint64> seconds = inboxSeconds(*payload, "duration_seconds");
    if (!type || !status || !seconds)
        return fallback;
    // Any type but "audio" is shown as video, which is also the default when the field is missing.
    const bool audio = *type == QLatin1String("audio");
    const QString icon = audio ? QStringLiteral("📞") : QStringLiteral("📹");
    const QString kind = audio ? QStringLiteral("audio") : QStringLiteral("video");
    const QString Kind = audio ? QStringLiteral("Audio") : QStringLiteral("Video");
    if (*status == QLatin1String("missed"))
        return icon + QStringLiteral(" Missed ") + kind + QStringLiteral(" call");
    if (*status == QLatin1String("cancelled"))
        return icon + QStringLiteral(" Cancelled ") + kind + QStringLiteral(" call");
    // The length appears only for a completed call of at least one second. A completed call of 0
    // seconds, or one with another status such as "unknown", falls through to the bare "📹 Video
    // call".
    if (*status == QLatin1String("completed") && *seconds >= 1)
        return icon + QLatin1Char(' ') + Kind + QStringLiteral(" call (") + DMContent::durationText(*seconds)
            + QLatin1Char(')');
    return icon + QLatin1Char(' ') + Kind + QStringLiteral(" call");
}

// Whole units between time and now, or none for "Just now" (under a minute, or ahead of now).
struct InboxAge {
    qint64 minutes = 0;
    qint64 hours = 0;
    qint64 days = 0;
};

// Both times are counted from the epoch, so the zone each was written in does not affect the age.
// A time ahead of now gives a negative count, which the test for under 60 catches as well.
std::optional<InboxAge> inboxAge(const IsoDateTime& time, const IsoDateTime& now)
{
    const qint64 seconds = (now.microsecondsSinceEpoch() - time.microsecondsSinceEpoch()) / 1'000'000;
    if (seconds < 60)
        return std::nullopt;
    // Each unit is a rounded-down total, not a remainder: 5400 seconds give 90 minutes, 1 hour and
    // 0 days. recentText therefore tests from the smallest unit up, and this age reads "1h ago".
    return InboxAge { .minutes = seconds / 60, .hours = seconds / 3600, .days = seconds / 86'400 };
}

// The texts both formats share under seven days; none from seven days on.
std::optional<QString> recentText(const IsoDateTime& time, const IsoDateTime& now)
{
    const std::optional<InboxAge> age = inboxAge(time, now);
    if (!age)
        return QStringLiteral("Just now");
    if (age->minutes < 60)
        return QString::number(age->minutes) + QStringLiteral("m ago");
    if (age->hours < 24)
        return QString::number(age->hours) + QStringLiteral("h ago");
    // Days are full spans of 24 hours, not calendar days: 604,799 seconds still read "6d ago", and
    // one second more leaves the text to the caller.
    if (age->days < 7)
        return QString::number(age->days) + QStringLiteral("d ago");
    return std::nullopt;
}

} // namespace

// The first matching prefix wins. If a new prefix begins with the whole of another one, it has to
// be tested before the shorter one.
QString formatMessagePreview(const std::optional<QString>& content)
{
    if (!content || content->isEmpty())
        return QStringLiteral("No messages yet");
    const QString& text = *content;
    if (text.startsWith(QLatin1String(DMMessage::kClipRequestPrefix)))
        return QStringLiteral("Wants to share a conversation clip");
    if (text.startsWith(QLatin1String(DMMessage::kClipApprovedPrefix)))
        return QStringLiteral("Approved your clip");
    if (text.startsWith(QLatin1String(DMMessage::kClipDeclinedPrefix)))
        return QStringLiteral("Declined your clip");
    if (text.startsWith(QLatin1String(DMMessage::kPartyDisbandedPrefix)))
        return QStringLiteral("Party has been disbanded");
    if (text.startsWith(QLatin1String(DMMessage::kPartyInvitePrefix)))
        return partyInvitePreview(text);
    if (text.startsWith(QLatin1String(DMMessage::kAudioPrefix)))
        return audioPreview(text);
    if (text.startsWith(QLatin1String(DMMessage::kCallPrefix)))
        return callPreview(text);
    // A picture would otherwise read as its storage address.
    if (text.startsWith(QLatin1String(DMMessage::kImagePrefix)))
        return QStringLiteral("📷 Photo");
    return text;
}

QString formatLastActive(const std::optional<IsoDateTime>& time, const IsoDateTime& now)
{
    if (!time)
        return QString();
    if (const std::optional<QString> recent = recentText(*time, now))
        return *recent;
    // recentText gives none only from seven days on, so inboxAge has a value here and the weeks
    // are at least 1. For 20 days, 20 / 7 gives "2w ago"; there is no larger unit, so 400 days
    // read "57w ago".
    const qint64 days = inboxAge(*time, now)->days;
    return QString::number(days / 7) + QStringLiteral("w ago");
}

QString formatInviteTime(const std::optional<IsoDateTime>& time, const IsoDateTime& now)
{
    if (!time)
        return QString();
    if (const std::optional<QString> recent = recentText(*time, now))
        return *recent;
    // The zone decides the calendar day: 23:30 UTC on 4 March stays "3/4" even for a reader whose
    // local date is already 5 March.
    const QDate date
        = (time->zone() == IsoDateTime::Zone::Utc ? time->toUtc() : time->toLocalTime()).toDateTime().date();
    return QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day());
}
