#pragma once

#include <QWidget>

#include <functional>

class ConnectVerse;
class StyledText;
class VerseActionsRow;

// The top of the Connect tab while an intention is picked: the title "Rapid Video Intros" with
// the "?" and history buttons under it, and at the right the verse of the day (with its actions
// when it is personalised).
class ConnectIntentTopBar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showHowItWorks;
        std::function<void()> openHistory;
        std::function<void()> whyThisVerse;
    };

    ConnectIntentTopBar(ConnectVerse* verse, Actions actions, QWidget* parent = nullptr);

    StyledText* verseText() const { return m_verseText; }
    VerseActionsRow* verseActions() const { return m_actionsRow; }

private:
    void showVerse();

    ConnectVerse* m_verse;
    StyledText* m_verseText = nullptr;
    VerseActionsRow* m_actionsRow = nullptr;
};
