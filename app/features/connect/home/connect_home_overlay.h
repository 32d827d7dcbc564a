#pragma once

#include <QWidget>

#include <functional>

class ConnectActionCard;
class ConnectHomeController;
class ConnectVerse;
class IntentionWheel;

// The controls over the Connect tab's selfie: the phase's top bar and, at the bottom, the phase's
// content fading and sliding in with the phase animation. First the wheel of intentions under
// "Select your intention" with the preferences button; then how to match: "I'm By Myself",
// "Invite Friends", "Create Group" and "Join Group".
class ConnectHomeOverlay : public QWidget {
    Q_OBJECT
public:
    // What the overlay opens; the screen carries each out.
    struct Actions {
        std::function<void()> createRoom;
        std::function<void()> joinRoom;
        std::function<void()> showPreferences;
        std::function<void()> showHowItWorks;
        std::function<void()> openHistory;
        std::function<void()> whyThisVerse;
        std::function<void()> showMatchModeSheet;
    };

    ConnectHomeOverlay(
        ConnectHomeController* controller, ConnectVerse* verse, Actions actions, QWidget* parent = nullptr);

    // The subtitle of "I'm By Myself" for an intention.
    static QString soloSubtitle(const QString& intentId);
    // The shown name of an intention (Emotional Support takes two lines).
    static QString intentionName(const QString& intentId);
    static QString intentionEmoji(const QString& intentId);

    IntentionWheel* wheel() const { return m_wheel; }
    ConnectActionCard* soloCard() const { return m_solo; }
    ConnectActionCard* partyCard() const { return m_party; }
    QWidget* topBar() const { return m_topBar; }
    QWidget* content() const { return m_content; }
    // The page between the top bar and the controls at the bottom, where the selfie's placeholder
    // may show (empty when the controls take all the height).
    QRect freeArea() const { return m_freeArea; }

    // The solo card's tap: a group search at once for a group-only intention, else the sheet.
    void onSoloTapped();
    void onPartyTapped();

signals:
    void freeAreaChanged(const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layoutContent();
    QWidget* buildIntentTopBar();
    QWidget* buildSubOptionsTopBar();
    QWidget* buildCategoryCards();
    QWidget* buildSubOptionCards();

    ConnectHomeController* m_controller;
    ConnectVerse* m_verse;
    Actions m_actions;
    QWidget* m_topBar = nullptr;
    QWidget* m_content = nullptr;
    IntentionWheel* m_wheel = nullptr;
    ConnectActionCard* m_solo = nullptr;
    ConnectActionCard* m_party = nullptr;
    int m_builtPhase = -1;
    QRect m_freeArea;
};
