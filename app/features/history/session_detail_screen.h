#pragma once

#include "app/features/history/history_style.h"
#include "app/models/match_history_item.h"
#include "app/models/report_type.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class ClipsTab;
class FriendActionButton;
class PartnerAvatar;
class PillTabBar;
class QStackedWidget;

// One partner of the match history: who they are, how often and how long the two talked, the
// friend action, report and block, and the tabs about the room opened: its conversation insights
// and its clips. A sent friend request and a block go back to the history through the callbacks.
class SessionDetailScreen : public QWidget {
    Q_OBJECT
public:
    // Block, report and friend-request dialogs give up after this long.
    static constexpr qint64 kRequestTimeoutMs = 30'000;

    SessionDetailScreen(MatchHistoryItem item, QString roomId, bool isFriend, bool isPending,
        std::function<void()> onFriendRequestSent, std::function<void()> onBlocked, QWidget* parent = nullptr);
    ~SessionDetailScreen() override;

    const MatchHistoryItem item;
    const QString roomId;

    // The room shown: the item's room with roomId, else its latest.
    const VideoRoom& room() const { return m_room; }
    bool isFriend() const { return m_isFriend; }
    bool isPending() const { return m_isPending; }
    int currentTab() const;
    void selectTab(int index);
    // None until the Clips tab was first opened.
    ClipsTab* clipsTab() const { return m_clipsTab; }
    QWidget* conversationTab() const;

    // "1 conversation · 45s", "Last active: Mar 5".
    static QString conversationsText(const MatchHistoryItem& item);
    static QString lastActiveText(const QDateTime& lastMatchedAt);

    QCoro::Task<> refreshFriendStatus();
    QCoro::Task<> sendFriendRequest();
    // Asks first; only a confirmed block goes to the backend.
    QCoro::Task<> blockUser();
    void openReportDialog();
    // The report dialog's submit action.
    QCoro::Task<> submitReport(ReportType reason, QString description);
    void showOverflowMenu();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildTabs();
    void onTabChanged(int index);
    void renderFriendState();
    QString partnerName(const QString& fallback) const;
    void showLoading();
    void hideLoading();
    void snack(const QString& message, const QColor& colour);

    VideoRoom m_room;
    bool m_isFriend;
    bool m_isPending;
    bool m_clipsTabOpened = false;
    std::function<void()> m_onFriendRequestSent;
    std::function<void()> m_onBlocked;
    HistoryStyle m_style;
    PartnerAvatar* m_avatar;
    FriendActionButton* m_friendButton;
    PillTabBar* m_tabs;
    QStackedWidget* m_pages;
    QWidget* m_conversationPage;
    ClipsTab* m_clipsTab = nullptr;
    QPointer<QWidget> m_loading;
};
