#pragma once

#include "app/models/talvio_score_data.h"

#include <QList>
#include <QStringList>

// The insight overview of one chat session. An overview the client makes for a failure holds
// only its message.
struct SessionOverViewModel {
    // In seconds.
    std::optional<double> sessionDuration;
    QList<double> sentimentScores;
    QList<double> timestamps;
    std::optional<qint64> totalMessages;
    // Why the overview could not be had; never written.
    std::optional<QString> message;
    // The summary points.
    QStringList sessionSummary;
    QString takeaways;
    std::optional<TalvioScoreData> talvioScore;
    std::optional<QString> startTime;
    std::optional<QString> endTime;

    // Older replies name some fields differently: "duration_minutes" (in minutes),
    // "sentiment_score" (one number), "brief" and "outcome" are read when the newer key is absent
    // or null. Raises JsonFormatError for a value of the wrong kind.
    static SessionOverViewModel fromJson(const Json& json);
    static SessionOverViewModel failure(const QString& message);
    // Every field but message, under the newer keys.
    Json toJson() const;

    bool operator==(const SessionOverViewModel&) const = default;
};
