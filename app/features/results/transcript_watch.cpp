/*
 * Runs one wait for a transcript at a time and reports each step through changed(). start(),
 * settle() and fail() each raise m_attempt, and a poll compares the number it was started with
 * before it writes anything, so a superseded poll cannot overwrite newer state. State is set
 * before the signals go out, so listeners can read it straight away.
 */
#include "app/features/results/transcript_watch.h"

#include "app/services/api/video_session_service.h"

#include <QDebug>
#include <QPointer>

TranscriptWatch::TranscriptWatch(QObject* parent)
    : QObject(parent)
{
}

QString TranscriptWatch::status() const
{
    return m_transcriptData ? m_transcriptData->status : QStringLiteral("pending");
}

void TranscriptWatch::start(const QString& roomId, qint64 wholeSeconds)
{
    ++m_attempt;
    m_error.reset();
    // A call of 59 seconds stops here without a poll, one of 60 goes on.
    if (wholeSeconds < kShortestSeconds) {
        m_isTooShort = true;
        m_isLoading = false;
        emit changed();
        return;
    }
    m_isLoading = true;
    emit changed();
    poll(roomId, m_attempt);
}

void TranscriptWatch::settle(std::optional<VideoTranscriptData> data)
{
    // Cuts off a poll still under way, whose late answer would otherwise replace this data.
    ++m_attempt;
    m_transcriptData = std::move(data);
    m_isLoading = false;
    m_isTooShort = false;
    m_error.reset();
    emit changed();
    emit finished();
}

void TranscriptWatch::fail(const QString& error)
{
    ++m_attempt;
    m_error = QString::fromLatin1(kErrorText);
    m_isLoading = false;
    emit changed();
    emit failed(error);
}

// The parameters are taken by value so that they live in the coroutine's frame across the wait.
QCoro::Task<> TranscriptWatch::poll(QString roomId, quint64 attempt)
{
    QPointer<TranscriptWatch> self(this);
    try {
        // Named, not built inside the co_await: GCC 12 may destroy such temporaries twice.
        VideoSessionService::OnUpdate onUpdate = [self, attempt](const VideoTranscriptData& data) {
            // The final answer arrives as the poll's result, just after.
            if (!self || self->m_attempt != attempt || data.isFinal())
                return;
            self->m_transcriptData = data;
            emit self->changed();
        };
        // The poll runs to its own end; once this watch is gone its answers are dropped here.
        auto result = co_await VideoSessionService::pollForTranscript(roomId, std::move(onUpdate));
        // self is tested first because m_attempt may be read just while the watch exists.
        if (!self || m_attempt != attempt)
            co_return;
        m_transcriptData = std::move(result);
        m_isLoading = false;
        emit changed();
        emit finished();
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Error loading transcript: ") + QString::fromUtf8(error.what());
        if (!self || m_attempt != attempt)
            co_return;
        fail(QString::fromUtf8(error.what()));
    }
}
