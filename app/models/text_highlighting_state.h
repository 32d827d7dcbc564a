#pragma once

#include <QString>

#include <optional>

// The read-along highlight state of the spoken reply. Immutable: changes make a new state.
class TextHighlightingState {
public:
    // Nothing highlighted: every index -1, no flag set, no progress.
    TextHighlightingState() = default;
    TextHighlightingState(int activeMessageIndex, int currentWordIndex, int currentCharIndex, bool isHighlightingActive,
        bool isProgressiveRevealActive, double highlightingProgress);

    int activeMessageIndex() const { return m_activeMessageIndex; }
    int currentWordIndex() const { return m_currentWordIndex; }
    int currentCharIndex() const { return m_currentCharIndex; }
    bool isHighlightingActive() const { return m_isHighlightingActive; }
    bool isProgressiveRevealActive() const { return m_isProgressiveRevealActive; }
    double highlightingProgress() const { return m_highlightingProgress; }

    // The given values replace their fields; every other field is copied.
    TextHighlightingState copyWith(std::optional<int> currentCharIndex = std::nullopt,
        std::optional<int> currentWordIndex = std::nullopt, std::optional<bool> isHighlightingActive = std::nullopt,
        std::optional<bool> isProgressiveRevealActive = std::nullopt) const;

    // "TextHighlightingState(activeMessageIndex: -1, ..., highlightingProgress: 0.0%)".
    QString toString() const;

    bool operator==(const TextHighlightingState&) const = default;

private:
    int m_activeMessageIndex = -1;
    int m_currentWordIndex = -1;
    int m_currentCharIndex = -1;
    bool m_isHighlightingActive = false;
    bool m_isProgressiveRevealActive = false;
    double m_highlightingProgress = 0;
};
