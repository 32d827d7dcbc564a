#pragma once

#include "app/models/ban_status.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

// Whether the signed-in user is banned. The backend is asked at most about once a day; its answer
// is kept in memory and in the preferences, so a banned user stays locked out across restarts and
// while offline. The cache belongs to the account it was fetched for: another user signed in on
// the same machine is asked about afresh. A check never fails and never signs anyone out: without
// an answer it falls back to the cache, else to "not banned".
class BanStatusService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kCachedKey = "ban_status_cached";
    static constexpr auto kLastCheckKey = "ban_status_last_check";
    static constexpr auto kUserKey = "ban_status_user_id";
    static constexpr qint64 kCacheLifetimeMs = 24LL * 3600 * 1000;
    static constexpr qint64 kTimeoutMs = 10'000;

    static BanStatusService& instance();

    // The cached status while it is younger than a day, else the backend's; forceRefresh asks the
    // backend whenever a session token exists.
    QCoro::Task<BanStatus> checkBanStatus(bool forceRefresh = false);
    // Forgets the status in memory and in the preferences.
    void clearCache();

signals:
    // Every status taken from the backend.
    void statusChanged(const BanStatus& status);

private:
    BanStatusService() = default;

    // The cached status of this user; none for another user's or an unreadable one, and none for a
    // temporary ban that has run out (it is asked about again).
    std::optional<BanStatus> loadCachedStatus(const std::optional<QString>& userId);
    bool shouldCheckApi() const;
    void saveCachedStatus(const BanStatus& status, const std::optional<QString>& userId);
    QCoro::Task<std::optional<BanStatus>> fetch(QString token);

    std::optional<BanStatus> m_cachedStatus;
    std::optional<QString> m_cachedUserId;
};
