#pragma once

#include "app/models/friend_requests_response.h"
#include "app/models/friends_list_response.h"
#include "app/models/match_history_item.h"
#include "app/models/video_room.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

#include <optional>

// The people the user met in past calls: the rooms, and who of them is blocked, a friend or has a
// request pending. The match history screen renders it.
class MatchHistoryController : public QObject {
    Q_OBJECT
public:
    enum class Badge { none, friends, pending, addFriend };

    explicit MatchHistoryController(QObject* parent = nullptr);

    // Reads whether the account is a test account, then loads.
    void initialize();
    // The rooms, the block list, friends and requests, in this order; also the pull-to-refresh.
    QCoro::Task<> loadVideoHistory();

    // What a completed load leaves (the gallery's).
    void present(QList<VideoRoom> rooms, std::optional<QString> currentUserId, QSet<QString> blocked,
        QSet<QString> friends, QSet<QString> pending);

    bool isLoading() const { return m_isLoading; }
    // The last load could not read the history: the rows shown are those of before.
    bool loadFailed() const { return m_loadFailed; }
    const QList<VideoRoom>& rooms() const { return m_rooms; }
    const std::optional<QString>& currentUserId() const { return m_currentUserId; }
    bool isTestAccount() const { return m_isTestAccount; }
    void setTestAccount(bool testAccount) { m_isTestAccount = testAccount; }
    // One row per partner, newest first.
    QList<MatchHistoryItem> items() const;

    bool isBlocked(const QString& userId) const { return m_blockedUserIds.contains(userId); }
    bool isFriend(const QString& userId) const { return m_friendUserIds.contains(userId); }
    bool isPending(const QString& userId) const { return m_pendingUserIds.contains(userId); }
    // Blocked: none; then Friends, Pending, Add Friend.
    Badge badgeFor(const QString& userId) const;

    // What the session detail reports back.
    void markPending(const QString& userId);
    void markBlocked(const QString& userId);

    // "Just now", "5m ago", "3h ago", "2d ago", "1w ago".
    static QString formatLastActive(const QDateTime& lastMatchedAt, const QDateTime& now);
    // The four demo rooms of a test account, their times counted back from now.
    static QList<VideoRoom> mockRooms(const std::optional<QString>& currentUserId, const IsoDateTime& now);
    // Appends each demo room whose id rooms lacks.
    static void mergeMockMatches(QList<VideoRoom>& rooms, const std::optional<QString>& currentUserId);
    // The user ids of the friends; those with a pending request either way.
    static QSet<QString> friendIdsOf(const FriendsListResponse& friends);
    static QSet<QString> pendingIdsOf(const FriendRequestsResponse& requests);

signals:
    void changed();

private:
    bool m_isLoading = false;
    bool m_loadFailed = false;
    QList<VideoRoom> m_rooms;
    std::optional<QString> m_currentUserId;
    QSet<QString> m_blockedUserIds;
    QSet<QString> m_friendUserIds;
    QSet<QString> m_pendingUserIds;
    bool m_isTestAccount = false;
};
