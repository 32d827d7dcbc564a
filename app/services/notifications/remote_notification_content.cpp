/*
 * Turns the type, body and data map of a push into what a local notification shows and carries.
 * readableBody looks for a marker at the start of the body; for voice notes and party invites it
 * hands the rest to a helper, which reads it as JSON and builds a sentence, or falls back to a
 * fixed phrase when the rest is not a JSON object. setChannel works from the type alone, and
 * payload flattens the data map into one string. Nothing is remembered between calls, so their
 * order does not matter.
 */
#include "app/services/notifications/remote_notification_content.h"

#include "app/platform/local_notifications_plugin.h"
#include "app/utils/wire_json.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <optional>

namespace {

// The first count characters as the user sees them: an emoji made of several code points stays
// whole. None when the text has no more than count.
std::optional<QString> cutAfterCharacters(const QString& text, int count)
{
    // Each toNextBoundary() steps over one grapheme from position 0, so end counts UTF-16 units,
    // the same unit left() takes.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int end = 0;
    for (int seen = 0; seen < count; ++seen) {
        end = finder.toNextBoundary();
        // Reaching the end within count steps means there is nothing to cut: with count 80, a text
        // of 80 characters gives none and one of 81 gives its first 80.
        if (end < 0 || end >= text.size())
            return std::nullopt;
    }
    return text.left(end);
}

QString voiceMessageText(const QString& rest)
{
    const std::optional<Json> json = WireJson::tryParse(rest.toUtf8());
    if (!json || !json->is_object())
        return QStringLiteral("Voice message");
    QString transcript = WireJson::textOr(*json, { "transcript" }, QString());
    if (transcript.isEmpty())
        return QStringLiteral("Voice message");
    if (const std::optional<QString> cut
        = cutAfterCharacters(transcript, RemoteNotificationContent::kTranscriptPreviewLength))
        transcript = *cut + QStringLiteral("...");
    return QStringLiteral("Voice message: ") + transcript;
}

QString partyInviteText(const QString& rest)
{
    const std::optional<Json> json = WireJson::tryParse(rest.toUtf8());
    if (!json || !json->is_object())
        return QStringLiteral("Party invite received");
    const QString inviter = WireJson::textOr(*json, { "inviter_name" }, QStringLiteral("Someone"));
    const QString intent = WireJson::textOr(*json, { "intent" }, QStringLiteral("make_friends"));
    // Any intent but "bible_study" reads as Make Friends, a missing one included.
    const QString kind
        = intent == QLatin1String("bible_study") ? QStringLiteral("Bible Study") : QStringLiteral("Make Friends");
    return inviter + QStringLiteral(" invited you to a ") + kind + QStringLiteral(" party!");
}

} // namespace

// A direct message's body in words: voice notes and party cards carry JSON after their prefix.
QString RemoteNotificationContent::readableBody(QString body)
{
    static const QString audio = QStringLiteral("__AUDIO__");
    static const QString invite = QStringLiteral("__PARTY_INVITE__");
    static const QString disbanded = QStringLiteral("__PARTY_DISBANDED__");
    // The tests run in turn on the same variable; a voice note's new text starts with "Voice
    // message", so no later prefix matches it.
    if (body.startsWith(audio))
        body = voiceMessageText(body.mid(audio.size()));
    if (body.startsWith(invite))
        body = partyInviteText(body.mid(invite.size()));
    if (body.startsWith(disbanded))
        body = QStringLiteral("A party you were in has been disbanded");
    return body;
}

bool RemoteNotificationContent::usesImportantChannel(const QString& type)
{
    // The trailing underscore counts: "friend_request_accepted" matches, a bare "friend_request"
    // does not.
    return type == QLatin1String("dm_message") || type.startsWith(QLatin1String("friend_request_"))
        || type == QLatin1String("safety_warning");
}

void RemoteNotificationContent::setChannel(LocalNotification& notification, const QString& type)
{
    notification.highImportance = usesImportantChannel(type);
    if (notification.highImportance) {
        notification.channelId = QString::fromLatin1(RemoteNotificationContent::kHighImportanceChannel);
        notification.channelName = QStringLiteral("Important Notifications");
        notification.channelDescription = QStringLiteral("Direct message notifications");
    } else {
        notification.channelId = QString::fromLatin1(RemoteNotificationContent::kDefaultChannel);
        notification.channelName = QStringLiteral("General Notifications");
        notification.channelDescription = QStringLiteral("General notifications from Talvio AI");
    }
}

// The data map as JSON; a map holding a value that is not text goes in its text form
// ("{key: value, ...}"), which a tap still reads.
QString RemoteNotificationContent::payload(const QVariantMap& data)
{
    Json json = Json::object();
    QStringList entries;
    bool textOnly = true;
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        // Numbers and booleans convert to text, so they keep the JSON form and are written as
        // strings: 5 becomes "5". One value that cannot convert switches the whole map to the text
        // form.
        textOnly = textOnly && it.value().canConvert<QString>();
        json[it.key().toStdString()] = it.value().toString();
        entries << it.key() + QStringLiteral(": ") + it.value().toString();
    }
    if (textOnly)
        return WireJson::dump(json);
    return QStringLiteral("{") + entries.join(QStringLiteral(", ")) + QStringLiteral("}");
}
