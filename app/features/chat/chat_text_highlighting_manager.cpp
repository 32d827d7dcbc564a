/*
 * Keeps the read-along state and sends it out through one signal. A change replaces the whole
 * state in updateState and then publishes it, while a change in the shared reveal register
 * publishes the same state again. Reveal changes are heard only after initialize, and dispose ends
 * listening and publishing for good. A chunk boundary records its offset, words and speech onset
 * first, and moves the highlight only when no word is current.
 */
#include "app/features/chat/chat_text_highlighting_manager.h"

#include "app/services/chat_text_rendering_service.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Characters that do not start speech: white space and light punctuation.
bool isSilent(const QString& character)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[\s\.,;:\-—_]+$)"));
    return pattern.match(character).hasMatch();
}

} // namespace

ChatTextHighlightingManager::ChatTextHighlightingManager(QObject* parent)
    : QObject(parent)
{
}

ChatTextHighlightingManager::~ChatTextHighlightingManager()
{
    dispose();
}

void ChatTextHighlightingManager::initialize()
{
    // A second call must not register twice, and a disposed manager cannot be started again.
    if (m_revealListener != 0 || m_closed)
        return;
    m_revealListener = ProgressiveTextRevealManager::instance().addListener([this] { publish(); });
}

void ChatTextHighlightingManager::dispose()
{
    // The id is zeroed as it is handed over, so the destructor's repeat of dispose skips the
    // removal. Zero can mean "not listening" because the register's ids start at 1.
    if (m_revealListener != 0)
        ProgressiveTextRevealManager::instance().removeListener(std::exchange(m_revealListener, 0));
    m_closed = true;
}

void ChatTextHighlightingManager::updateState(const TextHighlightingState& state)
{
    m_state = state;
    publish();
}

void ChatTextHighlightingManager::publish()
{
    if (!m_closed)
        emit stateChanged(m_state);
}

void ChatTextHighlightingManager::setHighlightingEnabled(bool enabled)
{
    if (enabled == m_textHighlightingEnabled)
        return;
    m_textHighlightingEnabled = enabled;
    if (!enabled)
        updateState(m_state.copyWith(-1, -1, false));
}

void ChatTextHighlightingManager::setProgressiveRevealEnabled(bool enabled)
{
    if (enabled == m_progressiveRevealEnabled)
        return;
    m_progressiveRevealEnabled = enabled;
    if (!enabled) {
        // This empties the register for every message, not just the active one. Its notification
        // can come back through publish with the old state before the next line sends the new one.
        ProgressiveTextRevealManager::instance().clearAll();
        updateState(m_state.copyWith(std::nullopt, std::nullopt, std::nullopt, false));
    }
}

void ChatTextHighlightingManager::handleChunkBoundary(const QList<CharAlignment>& alignments, int charOffset,
    const QList<int>& normToOrigMap, const std::optional<QList<WordAlignment>>& wordAlignments)
{
    const int preservedWord = m_state.currentWordIndex();
    m_characterOffset = std::max(charOffset, 0);
    m_wordAlignments = wordAlignments ? *wordAlignments : buildWordAlignmentsFromChars(alignments);
    // The furthest character reached never moves back: a chunk at offset 40 gives 39, unless an
    // earlier chunk got further.
    m_lastAbsoluteOrigChar = std::max(m_lastAbsoluteOrigChar, m_characterOffset - 1);

    m_speechOnsetMs = 0;
    for (const CharAlignment& timing : alignments) {
        // This also skips empty strings, which isSilent would take for speech because its pattern
        // needs at least one character. With a space at 0 ms, a dash at 40 and "H" at 90, the
        // onset is 90; with no spoken character it stays 0.
        if (timing.character.trimmed().isEmpty())
            continue;
        if (!isSilent(timing.character)) {
            m_speechOnsetMs = timing.startTimeMs;
            break;
        }
    }

    if (preservedWord < 0)
        m_wordIndexBase = 0;
    else
        onChunkBoundary(preservedWord);

    qDebug() << "[ChatTextHighlightingManager] chunk at" << m_characterOffset << "with" << alignments.size()
             << "timings," << normToOrigMap.size() << "mapped," << m_wordAlignments.size() << "words, onset"
             << m_speechOnsetMs << "ms";
    // Only a chunk that finds no current word sets the highlight; later chunks leave it where it
    // is.
    if (m_state.currentWordIndex() < 0)
        updateState(m_state.copyWith(0, 0, true));
}

void ChatTextHighlightingManager::setActiveMessage(int messageIndex)
{
    if (messageIndex == m_state.activeMessageIndex())
        return;
    updateState(TextHighlightingState(messageIndex, m_state.currentWordIndex(), m_state.currentCharIndex(),
        m_state.isHighlightingActive(), m_state.isProgressiveRevealActive(), m_state.highlightingProgress()));
}

void ChatTextHighlightingManager::onChunkBoundary(int lastWordIndex)
{
    m_wordIndexBase = lastWordIndex + 1;
    qDebug() << "[ChatTextHighlightingManager] word base" << m_wordIndexBase << "after a 200 ms grace";
}

QList<WordAlignment> ChatTextHighlightingManager::buildWordAlignmentsFromChars(const QList<CharAlignment>& alignments)
{
    if (alignments.isEmpty())
        return {};
    QString text;
    for (const CharAlignment& timing : alignments)
        text += timing.character;
    // Only the number of words comes from the characters; the entries themselves are
    // default-constructed and carry no timings over.
    const qsizetype words = ChatTextRenderingService::splitIntoWords(text).size();
    return QList<WordAlignment>(words);
}
