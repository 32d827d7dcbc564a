#pragma once

#include "app/features/social/friends/friends_controller.h"
#include "app/features/social/friends/friends_style.h"
#include "app/utils/wire_json.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class AnimationController;
class FriendSearch;
class FriendSuggestions;
class PullToRefresh;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

// The user's friends and the friend requests received and sent, with the handle search above
// them. Tab 0 is "My Friends", 1 is "Requests". The back arrow pops it with the number of
// pending received requests; a system back pops it with nothing.
class FriendsScreen : public QWidget {
    Q_OBJECT
public:
    explicit FriendsScreen(int initialTabIndex = 0, QWidget* parent = nullptr);
    // The screen over data of its own, loading nothing (for the gallery).
    static FriendsScreen* preview(int initialTabIndex);

    const int initialTabIndex;

    FriendsController& controller() const { return *m_controller; }
    FriendSearch& search() const { return *m_search; }
    FriendSuggestions& suggestions() const { return *m_suggestions; }
    QLineEdit* searchField() const { return m_field; }
    int currentTab() const;
    void setCurrentTab(int index);
    // What the body shows: "friends", "requests" or "search".
    QString shownBody() const;
    QPushButton* tabPill(int index) const;
    bool requestsDotShown() const;
    // The pull of tab 0 or 1.
    PullToRefresh* pullToRefresh(int tab) const { return m_pulls[tab]; }
    // A pull over the top of a tab: My Friends reloads the friends and the contacts' suggestions,
    // Requests the requests.
    QCoro::Task<> refreshTab(int tab);

    void goBack();
    QCoro::Task<> declineRequest(FriendRequest request);
    QCoro::Task<> cancelRequest(FriendRequest request);
    QCoro::Task<> reportSender(FriendRequest request);
    void openFriendProfile(const FriendInfo& friendInfo);
    void openFriendChat(const FriendInfo& friendInfo);
    void showUserProfile(const Json& result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    FriendsScreen(int initialTabIndex, bool load, QWidget* parent);
    void rebuild();
    void rebuildTabs();
    QWidget* buildFriendsTab();
    QWidget* buildRequestsTab();
    QWidget* buildSearchContent();
    void setScrollContent(QScrollArea* area, QWidget* content);
    void showNotice(const FriendsController::Notice& notice);
    QCoro::Task<> underProgress(QCoro::Task<> work);
    void placeContent();

    FriendsStyle m_style = FriendsStyle::current();
    FriendsController* m_controller;
    FriendSearch* m_search;
    FriendSuggestions* m_suggestions;
    QWidget* m_content = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_pills[2] = {};
    QWidget* m_dot = nullptr;
    QStackedWidget* m_body = nullptr;
    QScrollArea* m_friendsArea = nullptr;
    QScrollArea* m_requestsArea = nullptr;
    QScrollArea* m_searchArea = nullptr;
    PullToRefresh* m_pulls[2] = {};
    int m_tab = 0;
    QGraphicsOpacityEffect* m_fade = nullptr;
    AnimationController* m_enter = nullptr;
    bool m_entered = false;
};
