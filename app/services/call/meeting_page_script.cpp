/*
 * Composes, as text, the calls the meeting page evaluates; nothing is run here. Credentials and
 * options are written as JSON, escaped and set into quoted arguments, so the page's literal yields
 * the same JSON text again.
 */
#include "app/services/call/meeting_page_script.h"

namespace MeetingPageScript {

QString escapeForJs(const QString& text)
{
    QString escaped = text;
    // Backslashes go first: were the quote done before, its new backslash would be doubled too,
    // and \\' would end the literal early.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return escaped;
}

QString meetingJson(const ChimeCredentials& credentials)
{
    return WireJson::dump(Json { { "Meeting", credentials.meeting.toJson() } });
}

QString attendeeJson(const ChimeCredentials& credentials)
{
    return WireJson::dump(Json { { "Attendee", credentials.attendee.toJson() } });
}

QString initMeeting(const ChimeCredentials& credentials)
{
    // Both texts go into one arg() call, which fills the places in a single pass; with chained
    // calls, a "%2" inside the meeting's JSON would be taken for a place to fill.
    return QStringLiteral("initMeeting('%1', '%2')")
        .arg(escapeForJs(meetingJson(credentials)), escapeForJs(attendeeJson(credentials)));
}

QString initPeepMeeting(const ChimeCredentials& credentials, bool publishVideo)
{
    const QString options = WireJson::dump(Json { { "publishVideo", publishVideo }, { "enableAudioInput", false } });
    return QStringLiteral("initMeeting('%1', '%2', '%3')")
        .arg(escapeForJs(meetingJson(credentials)), escapeForJs(attendeeJson(credentials)), escapeForJs(options));
}

QString sendDataMsg(const QString& envelopeText)
{
    return QStringLiteral("sendDataMsg('chat', '%1')").arg(escapeForJs(envelopeText));
}

QString withFlag(const char* function, bool flag)
{
    return QString::fromLatin1(function) + (flag ? QLatin1String("(true)") : QLatin1String("(false)"));
}

} // namespace MeetingPageScript
