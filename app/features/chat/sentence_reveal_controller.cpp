/*
 * Decides how many sentences of the active message are visible and calls the update callback when
 * that number changes. startReveal() shows the first sentence and arms the timers; after that
 * either cadence ticks or audio positions raise the count. setAlignments() makes the switch: it
 * stops the cadence and builds the start times that updatePlaybackPosition() compares with. The
 * safety timer runs beside both and ends in revealAll(). A timer id of 0 means that nothing is
 * pending, so each callback clears its id first.
 */
#include "app/features/chat/sentence_reveal_controller.h"

#include "app/services/chat_text_rendering_service.h"
#include "app/utils/guarded_call.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <utility>

SentenceRevealController::SentenceRevealController(std::function<void()> onUpdate, QObject* parent)
    : QObject(parent)
    , m_onUpdate(std::move(onUpdate))
{
}

SentenceRevealController::~SentenceRevealController()
{
    dispose();
}

void SentenceRevealController::startReveal(int messageIndex, const QString& text, bool speakReplies)
{
    // Blank text returns before any state is touched, so a reveal already running goes on.
    if (text.trimmed().isEmpty())
        return;
    const QStringList sentences = ChatTextRenderingService::instance().parseSentences(text);
    if (sentences.isEmpty())
        return;

    m_sentences.insert(messageIndex, sentences);
    m_text.insert(messageIndex, text);
    m_visibleCount.insert(messageIndex, 1);
    m_activeMessageIndex = messageIndex;
    m_alignmentsReceived = false;
    m_sentenceStartTimes.reset();
    cancelFallbackTimer();
    cancelSafetyTimer();

    m_safetyTimer = Clock::instance().schedule(kSafetyMs, this, [this, messageIndex] {
        m_safetyTimer = 0;
        revealAll(messageIndex);
    });
    // The wait for timings uses the same timer slot as the cadence, so cancelFallbackTimer() stops
    // whichever of the two is pending.
    if (speakReplies) {
        m_fallbackTimer = Clock::instance().schedule(kAlignmentWaitMs, this, [this, messageIndex] {
            m_fallbackTimer = 0;
            if (!m_alignmentsReceived && m_activeMessageIndex == messageIndex)
                startFallbackTimer(messageIndex);
        });
    } else {
        startFallbackTimer(messageIndex);
    }
    notifyUpdate();
}

void SentenceRevealController::startFallbackTimer(int messageIndex)
{
    cancelFallbackTimer();
    if (!m_sentences.contains(messageIndex))
        return;
    scheduleCadenceTick(messageIndex);
}

void SentenceRevealController::scheduleCadenceTick(int messageIndex)
{
    // Each tick shows one more sentence and arms the next. For 4 sentences without speech, the
    // ticks at 1200, 2400 and 3600 ms show the second to the fourth; the one at 4800 ms finds
    // nothing left and cancels the safety timer.
    m_fallbackTimer = Clock::instance().schedule(kCadenceMs, this, [this, messageIndex] {
        m_fallbackTimer = 0;
        const int visible = m_visibleCount.value(messageIndex, 0);
        if (visible < m_sentences.value(messageIndex).size()) {
            // Re-armed before the update, so an update that cancels the cadence ends it.
            scheduleCadenceTick(messageIndex);
            m_visibleCount.insert(messageIndex, visible + 1);
            notifyUpdate();
        } else {
            cancelSafetyTimer();
        }
    });
}

void SentenceRevealController::setAlignments(
    const QList<CharAlignment>& alignments, const QString& fallbackText, int charOffset)
{
    // An empty chunk doesn't count as timings, so the cadence, or the wait for it, carries on.
    if (!m_activeMessageIndex || alignments.isEmpty())
        return;
    const int active = *m_activeMessageIndex;
    const QStringList sentences = m_sentences.value(active);
    // A single sentence is visible from the start, so there is nothing to time.
    if (sentences.size() < 2)
        return;

    m_alignmentsReceived = true;
    cancelFallbackTimer();

    const QString text = m_text.contains(active) ? m_text.value(active) : fallbackText;
    const QList<int> positions = sentenceStartPositions(text, sentences);
    const CharAlignment& last = alignments.constLast();
    const qint64 endOfChunk = last.startTimeMs + last.durationMs;
    const int offset = std::max(charOffset, 0);

    QList<qint64> times;
    times.reserve(positions.size());
    // Timings are indexed by character from offset on. With starts at 0, 12 and 30 and 15 timings
    // from offset 10, the local indexes are -10, 2 and 20. The first sentence keeps its earlier
    // time, the second takes timing 2 and the third gets the chunk's end for now. A later chunk
    // from offset 25 finds the third at index 5 and replaces that time.
    for (int k = 0; k < positions.size(); ++k) {
        const int local = positions.at(k) - offset;
        if (local < 0) {
            // The sentence began before this chunk: an earlier chunk timed it, or it has been
            // under way since before this chunk's first character.
            const bool known = m_sentenceStartTimes && k < m_sentenceStartTimes->size();
            times.append(known ? m_sentenceStartTimes->at(k) : alignments.constFirst().startTimeMs);
        } else if (local < alignments.size()) {
            times.append(alignments.at(local).startTimeMs);
        } else {
            times.append(endOfChunk);
        }
    }
    m_sentenceStartTimes = times;
}

QList<int> SentenceRevealController::sentenceStartPositions(const QString& text, const QStringList& sentences)
{
    QList<int> positions;
    if (sentences.isEmpty())
        return positions;
    positions.reserve(sentences.size());
    positions.append(0);
    int position = 0;
    for (int k = 0; k + 1 < sentences.size(); ++k) {
        const QString& sentence = sentences.at(k);
        // Searching from the last end makes a repeated sentence match its next occurrence: "Yes.
        // Yes. No." gives 0, 5 and 10. The min() is needed because the estimate for a sentence not
        // found can run past the end of the text.
        const qsizetype found = text.indexOf(sentence, std::min<qsizetype>(position, text.size()));
        if (found >= 0)
            position = static_cast<int>(found + sentence.size());
        else
            position += static_cast<int>(sentence.size()) + 1;
        while (position < text.size() && text.at(position) == u' ')
            ++position;
        positions.append(position);
    }
    return positions;
}

void SentenceRevealController::updatePlaybackPosition(std::chrono::microseconds position)
{
    if (!m_activeMessageIndex || !m_sentenceStartTimes)
        return;
    const int active = *m_activeMessageIndex;
    const auto sentences = m_sentences.constFind(active);
    if (sentences == m_sentences.constEnd() || sentences->isEmpty())
        return;

    const qint64 positionMs = position.count() / 1000;
    const QList<qint64>& times = *m_sentenceStartTimes;
    const int limit = static_cast<int>(std::min(times.size(), sentences->size()));
    // The last start time reached decides, and the first sentence always counts. With times {0,
    // 900, 2100}, 950 ms gives 2 and 2100 ms gives 3.
    int target = 1;
    for (int k = 1; k < limit; ++k) {
        if (positionMs >= times.at(k))
            target = k + 1;
    }
    // Seeking back gives a lower target, which is ignored, and a position that reveals nothing new
    // causes no update.
    if (m_visibleCount.value(active, 0) < target) {
        m_visibleCount.insert(active, target);
        notifyUpdate();
    }
}

void SentenceRevealController::revealAll(int messageIndex)
{
    const auto sentences = m_sentences.constFind(messageIndex);
    if (sentences == m_sentences.constEnd() || sentences->isEmpty())
        return;
    m_visibleCount.insert(messageIndex, static_cast<int>(sentences->size()));
    cancelFallbackTimer();
    // The safety timer belongs to the active message, so revealing another one leaves it running.
    if (m_activeMessageIndex == messageIndex)
        cancelSafetyTimer();
    notifyUpdate();
}

const QStringList* SentenceRevealController::getSentences(int messageIndex) const
{
    const auto found = m_sentences.constFind(messageIndex);
    // Points into the hash, so the pointer must not be kept across a later startReveal(), which
    // inserts and may move the entries.
    return found == m_sentences.constEnd() ? nullptr : &*found;
}

bool SentenceRevealController::isRevealActive(int messageIndex) const
{
    // Stays true once all sentences are visible, because entries are not removed when a reveal
    // ends.
    return m_sentences.contains(messageIndex) && getVisibleSentenceCount(messageIndex) > 0;
}

void SentenceRevealController::dispose()
{
    cancelFallbackTimer();
    cancelSafetyTimer();
}

void SentenceRevealController::cancelFallbackTimer()
{
    if (m_fallbackTimer != 0)
        Clock::instance().cancel(std::exchange(m_fallbackTimer, 0));
}

void SentenceRevealController::cancelSafetyTimer()
{
    if (m_safetyTimer != 0)
        Clock::instance().cancel(std::exchange(m_safetyTimer, 0));
}

void SentenceRevealController::notifyUpdate()
{
    // Calling an empty std::function would throw, so a controller without a callback just keeps
    // its counts.
    if (!m_onUpdate)
        return;
    callGuarded(QStringLiteral("[SentenceRevealController] update callback failed:"), m_onUpdate);
}
