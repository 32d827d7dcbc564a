#pragma once

#include "app/features/connect/party_friend_list.h"
#include "app/features/connect/party_lobby_style.h"
#include "app/models/friend_info.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QAbstractButton;

// The sheet in which a member brings others into the party: friends invited one by one, or the
// party's join link copied or shared. It opens at 70 % of the window's height and can be dragged
// between 40 % and 90 %.
class PartyInviteSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInitialFraction = 0.7;
    static constexpr double kMinFraction = 0.4;
    static constexpr double kMaxFraction = 0.9;
    static constexpr qint64 kCopiedMs = 2000;

    struct Args {
        QString token {};
        QString partyId {};
        // As the lobby knows it when the sheet opens.
        std::optional<QString> shareCode {};
        QSet<QString> alreadyInvited {};
        // After each invite that worked: the lobby keeps the id.
        std::function<void(const QString&)> onInvited {};
    };
    enum class Tab { friends, shareLink };
    using RowState = PartyFriendList::State;

    explicit PartyInviteSheet(Args args, QWidget* parent = nullptr);

    // The web app's join address for the code: its base address, "/join/" and the code.
    static QString shareLinkFor(const std::optional<QString>& shareCode);

    bool isLoading() const { return m_loading; }
    const std::optional<QList<FriendInfo>>& friends() const { return m_friends; }
    // The friends the search lets through, in order.
    QList<FriendInfo> shownFriends() const;
    RowState rowState(const QString& userId) const;
    const QSet<QString>& invitedIds() const { return m_invitedIds; }
    QString shareLink() const { return shareLinkFor(m_args.shareCode); }
    bool isCopied() const { return m_copied; }
    // What the Friends tab shows: "loading", "empty" (no friends at all) or "list".
    QString friendsView() const;
    // What the Share Link tab shows: "unavailable" or "link".
    QString shareView() const;

    // Shows these friends at once, whatever the backend answers (previews).
    void showFriends(QList<FriendInfo> friends);
    void setSearchText(const QString& text);
    void showTab(Tab tab);
    Tab currentTab() const { return m_tab; }
    QCoro::Task<> inviteFriend(QString userId);
    void copyLink();
    // The share sheet; where the desktop has none the invitation's text goes to the clipboard,
    // and a snack bar says so.
    QCoro::Task<> shareLinkText();

    QLineEdit* searchField() const { return m_search; }
    QAbstractButton* copyButton() const { return m_copyButton; }
    QSize sizeHint() const override;

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Escape closes the sheet; it takes the keyboard when it shows.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> loadFriends();
    void buildFriendsTab();
    QWidget* buildShareTab();
    void render();
    void showSnackBar(const QString& message);

    Args m_args;
    PartyLobbyStyle m_style;
    std::optional<QList<FriendInfo>> m_friends;
    bool m_loading = true;
    bool m_previewed = false;
    QString m_query;
    QSet<QString> m_invitedIds;
    QSet<QString> m_invitingIds;
    bool m_copied = false;
    Tab m_tab = Tab::friends;
    double m_fraction = kInitialFraction;
    std::optional<int> m_dragStartY;
    double m_dragStartFraction = kInitialFraction;

    QLineEdit* m_search = nullptr;
    QAbstractButton* m_tabButtons[2] = { nullptr, nullptr };
    QStackedWidget* m_pages = nullptr;
    QStackedWidget* m_friendsPages = nullptr;
    PartyFriendList* m_friendList = nullptr;
    QAbstractButton* m_copyButton = nullptr;
    QWidget* m_copyIcon = nullptr;
};
