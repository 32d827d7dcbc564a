#pragma once

#include "app/models/video_transcript_data.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Waits for a finished call's transcript and insights and holds what arrived so far, for the
// results screen and the conversation tab. Once it is destroyed (its screen closed) a running poll
// goes on to its end, but nothing of it reaches the watch.
class TranscriptWatch : public QObject {
    Q_OBJECT
public:
    // Calls under a minute are not analysed.
    static constexpr qint64 kShortestSeconds = 60;
    static constexpr auto kErrorText = "Unable to load conversation insights";

    explicit TranscriptWatch(QObject* parent = nullptr);

    // Starts waiting for roomId's transcript; a call of fewer than 60 whole seconds is too short
    // and asks for nothing. Starting again (a retry) begins afresh.
    void start(const QString& roomId, qint64 wholeSeconds);

    // Ends the wait with a transcript already at hand (none: nothing came), as a finished poll.
    void settle(std::optional<VideoTranscriptData> data);
    // Ends the wait as a poll that raised error does: no data, the error text, and Retry.
    void fail(const QString& error);

    const std::optional<VideoTranscriptData>& transcriptData() const { return m_transcriptData; }
    bool isLoading() const { return m_isLoading; }
    bool isTooShort() const { return m_isTooShort; }
    const std::optional<QString>& error() const { return m_error; }
    // The status the loading card shows: the latest answer's, "pending" before the first.
    QString status() const;
    bool hasInsights() const { return m_transcriptData && m_transcriptData->insights; }

signals:
    void changed();
    // The poll ended (with data, or none after its time limit); not after an error.
    void finished();
    void failed(const QString& error);

private:
    QCoro::Task<> poll(QString roomId, quint64 attempt);

    std::optional<VideoTranscriptData> m_transcriptData;
    bool m_isLoading = true;
    bool m_isTooShort = false;
    std::optional<QString> m_error;
    // A retry's poll replaces the one before: an older poll's answers are dropped.
    quint64 m_attempt = 0;
};
