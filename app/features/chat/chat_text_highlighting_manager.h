#pragma once

#include "app/features/chat/progressive_text_reveal_manager.h"
#include "app/models/text_highlighting_state.h"
#include "app/models/word_alignment.h"
#include "app/services/char_alignment.h"

#include <QList>
#include <QObject>

#include <optional>

// The read-along state of the chat screen while a reply is spoken: which word is highlighted and
// whether highlighting and progressive reveal are on. Every new state is published through
// stateChanged, and the state is published again whenever the progressive reveal changes, so one
// signal drives every refresh of the read-along view. The first chunk of a reply highlights its
// first word; the highlight does not follow the audio word by word.
class ChatTextHighlightingManager : public QObject {
    Q_OBJECT
public:
    explicit ChatTextHighlightingManager(QObject* parent = nullptr);
    ~ChatTextHighlightingManager() override;

    // Starts listening to the progressive reveal manager.
    void initialize();
    // Stops listening and publishes nothing more.
    void dispose();

    void setHighlightingEnabled(bool enabled);
    void setProgressiveRevealEnabled(bool enabled);
    // One speech chunk starts: its timings, where it starts in the spoken text, the map from its
    // normalised characters to the text's, and its words (made from the timings when none).
    void handleChunkBoundary(const QList<CharAlignment>& alignments, int charOffset, const QList<int>& normToOrigMap,
        const std::optional<QList<WordAlignment>>& wordAlignments);
    // The words up to lastWordIndex belong to earlier chunks.
    void onChunkBoundary(int lastWordIndex);
    // The reply being spoken, by its index in the chat's list; the reveal leaves its sentences to
    // the speech.
    void setActiveMessage(int messageIndex);

    const TextHighlightingState& state() const { return m_state; }
    bool isHighlightingEnabled() const { return m_textHighlightingEnabled; }
    bool isProgressiveRevealEnabled() const { return m_progressiveRevealEnabled; }
    int wordAlignmentCount() const { return static_cast<int>(m_wordAlignments.size()); }
    int characterOffset() const { return m_characterOffset; }
    int lastAbsoluteOrigChar() const { return m_lastAbsoluteOrigChar; }
    int wordIndexBase() const { return m_wordIndexBase; }
    qint64 speechOnsetMs() const { return m_speechOnsetMs; }

    static QList<WordAlignment> buildWordAlignmentsFromChars(const QList<CharAlignment>& alignments);

signals:
    void stateChanged(const TextHighlightingState& state);

private:
    void updateState(const TextHighlightingState& state);
    void publish();

    TextHighlightingState m_state;
    bool m_textHighlightingEnabled = true;
    bool m_progressiveRevealEnabled = true;
    QList<WordAlignment> m_wordAlignments;
    int m_characterOffset = 0;
    int m_lastAbsoluteOrigChar = -1;
    int m_wordIndexBase = 0;
    qint64 m_speechOnsetMs = 0;
    ProgressiveTextRevealManager::ListenerId m_revealListener = 0;
    bool m_closed = false;
};
