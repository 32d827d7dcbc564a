#include "app/models/text_highlighting_state.h"

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

TextHighlightingState::TextHighlightingState(int activeMessageIndex, int currentWordIndex, int currentCharIndex,
    bool isHighlightingActive, bool isProgressiveRevealActive, double highlightingProgress)
    : m_activeMessageIndex(activeMessageIndex)
    , m_currentWordIndex(currentWordIndex)
    , m_currentCharIndex(currentCharIndex)
    , m_isHighlightingActive(isHighlightingActive)
    , m_isProgressiveRevealActive(isProgressiveRevealActive)
    , m_highlightingProgress(highlightingProgress)
{
}

TextHighlightingState TextHighlightingState::copyWith(std::optional<int> currentCharIndex,
    std::optional<int> currentWordIndex, std::optional<bool> isHighlightingActive,
    std::optional<bool> isProgressiveRevealActive) const
{
    return TextHighlightingState(m_activeMessageIndex, currentWordIndex.value_or(m_currentWordIndex),
        currentCharIndex.value_or(m_currentCharIndex), isHighlightingActive.value_or(m_isHighlightingActive),
        isProgressiveRevealActive.value_or(m_isProgressiveRevealActive), m_highlightingProgress);
}

QString TextHighlightingState::toString() const
{
    return QStringLiteral("TextHighlightingState(activeMessageIndex: %1, currentWordIndex: %2, currentCharIndex: %3, "
                          "isHighlightingActive: %4, isProgressiveRevealActive: %5, highlightingProgress: %6%)")
        .arg(m_activeMessageIndex)
        .arg(m_currentWordIndex)
        .arg(m_currentCharIndex)
        .arg(flag(m_isHighlightingActive), flag(m_isProgressiveRevealActive))
        .arg(m_highlightingProgress, 0, 'f', 1);
}
