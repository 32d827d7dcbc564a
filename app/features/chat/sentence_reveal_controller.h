#pragma once

#include "app/services/char_alignment.h"
#include "packages/core/clock/clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// Shows a finished companion reply one sentence at a time: the first at once, then the rest in
// step with its spoken audio when character timings come, else on a fixed cadence. Whatever the
// audio does, the whole reply is visible 15 s after the reveal started. One per chat screen;
// messages are keyed by their index in the screen's list.
class SentenceRevealController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kCadenceMs = 1200;
    static constexpr qint64 kAlignmentWaitMs = 3000;
    static constexpr qint64 kSafetyMs = 15000;

    // onUpdate is called after every change of a visible count.
    explicit SentenceRevealController(std::function<void()> onUpdate, QObject* parent = nullptr);
    ~SentenceRevealController() override;

    // Shows the first sentence of text and starts the timers. With speakReplies the cadence waits
    // 3 s for timings; without, it starts at once.
    void startReveal(int messageIndex, const QString& text, bool speakReplies);
    // Turns the timings of one speech chunk into sentence start times. The chunk's timings cover
    // the active reply's characters from charOffset on; sentences before the chunk keep the times
    // earlier chunks gave them.
    void setAlignments(const QList<CharAlignment>& alignments, const QString& fallbackText, int charOffset = 0);
    // Reveals the sentences whose start time the audio has reached; never hides one.
    void updatePlaybackPosition(std::chrono::microseconds position);
    void revealAll(int messageIndex);

    const QStringList* getSentences(int messageIndex) const;
    int getVisibleSentenceCount(int messageIndex) const { return m_visibleCount.value(messageIndex, 0); }
    bool isRevealActive(int messageIndex) const;
    std::optional<int> activeMessageIndex() const { return m_activeMessageIndex; }
    const std::optional<QList<qint64>>& sentenceStartTimes() const { return m_sentenceStartTimes; }
    bool alignmentsReceived() const { return m_alignmentsReceived; }
    bool isFallbackTimerActive() const { return m_fallbackTimer != 0; }
    bool isSafetyTimerActive() const { return m_safetyTimer != 0; }

    // Cancels both timers.
    void dispose();

    // Where each sentence starts in text: 0 first, then after each sentence but the last. A
    // sentence not found (normalisation changed it) still moves the search on by its length + 1.
    static QList<int> sentenceStartPositions(const QString& text, const QStringList& sentences);

private:
    void startFallbackTimer(int messageIndex);
    void scheduleCadenceTick(int messageIndex);
    void cancelFallbackTimer();
    void cancelSafetyTimer();
    void notifyUpdate();

    QHash<int, QStringList> m_sentences;
    QHash<int, int> m_visibleCount;
    QHash<int, QString> m_text;
    std::optional<int> m_activeMessageIndex;
    std::optional<QList<qint64>> m_sentenceStartTimes;
    // Holds the 3 s wait for timings or the running cadence, never both.
    Clock::TimerId m_fallbackTimer = 0;
    Clock::TimerId m_safetyTimer = 0;
    bool m_alignmentsReceived = false;
    std::function<void()> m_onUpdate;
};
