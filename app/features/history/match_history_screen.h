#pragma once

#include "app/features/history/history_style.h"
#include "app/models/match_history_item.h"

#include <QWidget>

class EntranceMotion;
class MatchHistoryController;
class MatchHistoryList;
class PullToRefresh;
class QScrollArea;
class QStackedWidget;
class StyledText;

// The people the user met in past video calls, one row per partner, newest first; a row opens
// the partner's session detail, whose friend request and block come back to the row.
class MatchHistoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit MatchHistoryScreen(QWidget* parent = nullptr);

    MatchHistoryController* controller() const { return m_controller; }
    MatchHistoryList* list() const { return m_list; }
    // What the body shows: "loading", "empty" or "list".
    QString bodyState() const;
    // "Couldn't load your matches" is on screen.
    bool showsLoadError() const;
    // The row tap: records it and pushes the partner's detail.
    void openMatch(const MatchHistoryItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    MatchHistoryController* m_controller;
    HistoryStyle m_style;
    QStackedWidget* m_body;
    QScrollArea* m_scroll;
    MatchHistoryList* m_list;
    StyledText* m_loadError;
    PullToRefresh* m_pull;
    EntranceMotion* m_entrance;
};
