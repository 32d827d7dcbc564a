#pragma once

#include "app/models/friend_info.h"
#include "app/models/friend_request.h"
#include "app/models/report_type.h"

#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

// The friends screen's state: friends, received and sent requests, the ids already seen and the
// users blocked, and what the user does to requests. It shows nothing: the screen renders its
// state and its notices, and asks the user before calling decline and cancel.
class FriendsController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMarkSeenDelayMs = 2'000;
    // Cancelling and reporting wait under a progress dialog; they give up after this long.
    static constexpr qint64 kRequestTimeoutMs = 30'000;
    // Fewer whole hours than this left on a request show its time in orange.
    static constexpr qint64 kUrgentHours = 6;

    enum class Tone { success, brand, danger, warning };
    struct Notice {
        QString text;
        Tone tone = Tone::brand;
        qint64 durationMs = 4'000;
    };

    explicit FriendsController(QObject* parent = nullptr);

    // Reads the account, the user id and the blocked users, then starts both loads.
    QCoro::Task<> initialize();
    QCoro::Task<> loadFriends();
    QCoro::Task<> loadFriendRequests();

    QCoro::Task<> acceptRequest(FriendRequest request);
    // Both after the user confirmed.
    QCoro::Task<> declineRequest(FriendRequest request);
    QCoro::Task<> cancelRequest(FriendRequest request);
    QCoro::Task<> submitReport(QString reportedUserId, ReportType type, QString description);
    // "Add" on a suggested friend: a request from the contacts import. The weekly allowance's
    // refusal shows amber for 4 s, any other failure red for 3 s.
    QCoro::Task<> sendContactRequest(QString userId);
    const QSet<QString>& sentContactRequestIds() const { return m_sentContactIds; }

    // Shows the lists given, without loading (for the gallery).
    void showPreview(QList<FriendInfo> friends, QList<FriendRequest> received, QList<FriendRequest> sent,
        QSet<QString> blocked, QSet<QString> seen);

    const QList<FriendInfo>& friends() const { return m_friends; }
    const QList<FriendRequest>& receivedRequests() const { return m_received; }
    const QList<FriendRequest>& sentRequests() const { return m_sent; }
    // The sent requests the Requests tab lists: accepted ones have become friends.
    QList<FriendRequest> sentRows() const;
    const QSet<QString>& seenRequestIds() const { return m_seenIds; }
    const QSet<QString>& blockedUserIds() const { return m_blocked; }
    int pendingCount() const { return m_pendingCount; }
    bool isLoadingFriends() const { return m_loadingFriends; }
    bool isLoadingRequests() const { return m_loadingRequests; }
    bool isTestAccount() const { return m_isTestAccount; }

    QString friendsPillText() const;
    QString requestsPillText() const;
    // At least one received request is pending, seen or not.
    bool hasPendingDot() const;
    // Pending and not seen yet: the blue dot.
    bool isNew(const FriendRequest& request) const;
    bool isBlockedSender(const FriendRequest& request) const;

    // Fewer than six whole hours left.
    static bool isUrgent(const FriendRequest& request);
    // "$5" for 500 cents, "$2.50" for 250.
    static QString amountText(qint64 cents);
    // "Today", "Yesterday", "3 days ago", then "3/7/2026".
    static QString formatDate(const IsoDateTime& date, const IsoDateTime& now);

signals:
    void changed();
    void notice(const FriendsController::Notice& notice);

private:
    void applyRequests(
        const QSet<QString>& seen, const QList<FriendRequest>* received, const QList<FriendRequest>* sent);
    void markRequestsAsSeenAfterDelay();
    void say(const QString& text, Tone tone, qint64 durationMs = 4'000);

    QList<FriendInfo> m_friends;
    QList<FriendRequest> m_received;
    QList<FriendRequest> m_sent;
    QSet<QString> m_seenIds;
    QSet<QString> m_blocked;
    QSet<QString> m_sentContactIds;
    int m_pendingCount = 0;
    bool m_loadingFriends = false;
    bool m_loadingRequests = false;
    bool m_isTestAccount = false;
    QString m_currentUserId;
};
