#pragma once

#include "app/models/sessions_data.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedLayout;
class SessionListModel;
class SessionsDrawerState;

// The panel of past companion-chat sessions: "Previous Chats" with the new-chat and memories
// buttons, the search field and the list of sessions (a spinner while the first page loads, an
// empty state when nothing is listed). A plain view over SessionsDrawerState; closing is the
// host's business, asked for through closeRequested().
class SessionsDrawer : public QWidget {
    Q_OBJECT
public:
    SessionsDrawer(std::function<void(const SessionsData&)> onSessionSelected, std::optional<QString> currentSessionId,
        std::function<void()> onNewChat, QWidget* parent = nullptr);
    ~SessionsDrawer() override;

    // A drawer listing sessions without asking the backend, for screens drawn from fixtures.
    static SessionsDrawer* preview(const QList<SessionsData>& sessions, std::optional<QString> currentSessionId);

    SessionsDrawerState& state() const { return *m_state; }
    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    // What the list area shows now: "loading", "list" or "empty".
    QString listMode() const;

    // A row tapped: the current session keeps the drawer open; another closes it and is handed on.
    void onRowTapped(int row);

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SessionsDrawer(std::function<void(const SessionsData&)> onSessionSelected, std::optional<QString> currentSessionId,
        std::function<void()> onNewChat, bool live, QWidget* parent);
    void render();
    void onNewChatTapped();
    void onMemoriesTapped();

    std::function<void(const SessionsData&)> m_onSessionSelected;
    std::function<void()> m_onNewChat;
    SessionsDrawerState* m_state;
    SessionListModel* m_model;
    QLineEdit* m_search;
    QWidget* m_clear;
    QListView* m_list;
    QWidget* m_spinner;
    QWidget* m_empty;
    QLabel* m_emptyTitle;
    QWidget* m_emptyIcon;
    QStackedLayout* m_body;
};
