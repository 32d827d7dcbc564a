#pragma once

#include <QWidget>

#include <functional>

class ConnectHomeController;
class QVBoxLayout;

// The controls over the Connect tab's selfie, in plain form: a top bar and, at the bottom, the
// phase's content fading and sliding in with the phase animation. Pick an intention from the
// three cards (a tap on the highlighted card chooses it, on another moves the highlight); then
// "I'm By Myself", "Invite Friends", "Create Group" and "Join Group". Every intention is matched
// in groups on this desktop, so "I'm By Myself" starts a group search at once.
class ConnectHomeOverlay : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> createRoom;
        std::function<void()> joinRoom;
    };

    ConnectHomeOverlay(ConnectHomeController* controller, Actions actions, QWidget* parent = nullptr);

    // The subtitle of "I'm By Myself" for an intention.
    static QString soloSubtitle(const QString& intentId);
    // The shown name of an intention.
    static QString intentionName(const QString& intentId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layoutContent();
    QWidget* buildTopBar();
    QWidget* buildCategoryCards();
    QWidget* buildSubOptionCards();

    ConnectHomeController* m_controller;
    Actions m_actions;
    QWidget* m_topBar = nullptr;
    QWidget* m_content = nullptr;
    int m_builtPhase = -1;
    int m_builtIndex = -1;
    bool m_builtBusy = false;
};
