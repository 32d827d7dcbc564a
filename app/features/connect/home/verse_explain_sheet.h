#pragma once

#include "app/features/connect/home/connect_sheet_frame.h"
#include "app/models/bible_verse.h"

#include <functional>
#include <optional>

class CircularProgressIndicator;
class FilledButton;
class StyledText;

// "Why this verse?": the verse with the backend's explanation of why it was chosen (else the
// verse's own reason, else a default sentence) and "Discuss with Talvio", which runs onDiscuss.
class VerseExplainSheet : public ConnectSheetFrame {
    Q_OBJECT
public:
    static constexpr auto kDefaultSentence = "This verse was chosen for you based on your recent conversations.";

    VerseExplainSheet(
        BibleVerse verse, std::function<void()> onDiscuss, std::optional<QString> verseId, QWidget* parent = nullptr);

    const BibleVerse verse;
    const std::function<void()> onDiscuss;
    const std::optional<QString> verseId;

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& explanation() const { return m_explanation; }
    // The sentence under the verse once loading is over.
    QString shownText() const;
    FilledButton* discussButton() const { return m_discuss; }

    QCoro::Task<> loadExplanation();

private:
    void showState();

    std::optional<QString> m_explanation;
    bool m_isLoading = true;
    CircularProgressIndicator* m_spinner = nullptr;
    StyledText* m_body = nullptr;
    FilledButton* m_discuss = nullptr;
};
