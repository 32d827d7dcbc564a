#pragma once

#include <QWidget>

class CircularProgressIndicator;
class PartyInvitesController;
class PullToRefresh;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The party invitations the user received or sent in direct messages, newest first, each with its
// party's status; "Join" opens the party's lobby. Opened from the Me tab; takes no arguments.
class PartyInvitesScreen : public QWidget {
    Q_OBJECT
public:
    explicit PartyInvitesScreen(QWidget* parent = nullptr);
    ~PartyInvitesScreen() override;

    // The screen over a controller that asks the backend nothing: for previews.
    static PartyInvitesScreen* preview();

    PartyInvitesController* controller() const { return m_controller; }
    // The cards shown, in order.
    QList<QWidget*> cards() const;
    // 0 loading, 1 the cards, 2 the empty state.
    int page() const;
    PullToRefresh* pullToRefresh() const { return m_pull; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit PartyInvitesScreen(bool live);

    void render();
    void onPull();
    void openLobby(const QString& intent, const QString& partyId);

    PartyInvitesController* m_controller;
    QStackedWidget* m_pages = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    PullToRefresh* m_pull = nullptr;
    bool m_pulled = false;
    bool m_refreshing = false;
};
