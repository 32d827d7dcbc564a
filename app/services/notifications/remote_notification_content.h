#pragma once

#include <QString>
#include <QVariantMap>

struct LocalNotification;

// What a push shown as a local notification reads and carries: the body in words, the channel
// its type belongs to, and the data map as the payload a tap brings back.
class RemoteNotificationContent {
public:
    static constexpr auto kHighImportanceChannel = "talvio_high_importance";
    static constexpr auto kDefaultChannel = "talvio_default";
    static constexpr int kTranscriptPreviewLength = 80; // characters as the user sees them

    // A direct message's content prefixes (voice note, party invite, party ended) turned into
    // words; other bodies stay as they are.
    static QString readableBody(QString body);
    static bool usesImportantChannel(const QString& type);
    // The channel's id, name, description and importance for a push of type.
    static void setChannel(LocalNotification& notification, const QString& type);
    // The data map as JSON; a map holding a value that is not text goes in its text form
    // ("{key: value, ...}"), which a tap still reads.
    static QString payload(const QVariantMap& data);
};
