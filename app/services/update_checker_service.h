#pragma once

#include "app/platform/package_info_plugin.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ClockTimer;

struct UpdateCheckResult {
    bool hasUpdate = false;
};

// What the last answered version check said.
struct AppVersionInfo {
    std::optional<QString> latestVersion;
    std::optional<QString> minimumVersion;
    bool forceUpdate = false;
    std::optional<QString> updateMessage;
    std::optional<QString> releaseNotes;
};

// Asks the backend whether a newer version of the app exists: at start-up when the last answered
// check is a day old or more, then once a day. The request goes straight to the backend, without
// the session token and without retries, and is given up after 3 s; only an answer of 200
// stores the time of the check. Nothing shows the result: it is logged.
class UpdateCheckerService {
public:
    static constexpr qint64 kCheckIntervalMs = 86'400'000;
    static constexpr qint64 kRequestTimeoutMs = 3000;
    // The start-up check asks when the last answered check is at least this many whole hours old.
    static constexpr qint64 kStartupCheckAfterHours = 24;

    static UpdateCheckerService& instance();

    // Reads the package information, starts the daily (silent) checks and runs the start-up check
    // without waiting for it. When the package information cannot be read, that is logged and no
    // check is started.
    QCoro::Task<> initialize();
    // One check; a check asked for while another is under way is refused at once. Unless it is
    // silent or the answer forces the update, a version the user dismissed counts as no update.
    // Never raises: any failure gives hasUpdate false.
    QCoro::Task<UpdateCheckResult> checkForUpdates(bool silent = false);
    // One check now, not silent, whenever the last one was.
    QCoro::Task<UpdateCheckResult> forceCheckForUpdates();

    const AppVersionInfo& versionInfo() const { return m_versionInfo; }

    // "v1.10.0-beta" → [1, 10, 0]: lower-cased, every "v" removed, split at "."; each part is the
    // whole number before its first "-", 0 when it is none (1.2.3+4 reads as [1, 2, 0]).
    static QList<qint64> parseVersion(const QString& version);
    // Negative, zero or positive as a is lower than, equal to or higher than b; a missing part
    // counts as 0.
    static int compareVersions(const QList<qint64>& a, const QList<qint64>& b);

private:
    UpdateCheckerService() = default;

    QCoro::Task<> startupCheck();
    QCoro::Task<UpdateCheckResult> runCheck(bool silent);

    std::optional<PackageInfo> m_packageInfo;
    bool m_checkInProgress = false;
    ClockTimer* m_timer = nullptr;
    AppVersionInfo m_versionInfo;
};
