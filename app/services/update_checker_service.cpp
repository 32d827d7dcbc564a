#include "app/services/update_checker_service.h"

#include "app/api/direct_request.h"
#include "app/config/build_decisions.h"
#include "app/config/env_config.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/exception_text.h"
#include "app/utils/matching_preferences.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

namespace {

const QString kUpdateCheckTag = QStringLiteral("UpdateChecker");

QString flagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

UpdateCheckerService& UpdateCheckerService::instance()
{
    static auto* service = new UpdateCheckerService;
    return *service;
}

QCoro::Task<> UpdateCheckerService::initialize()
{
    try {
        m_packageInfo = PluginRegistry::instance().require<PackageInfoPlugin>(QStringLiteral("getAll")).packageInfo();
        delete m_timer;
        m_timer = new ClockTimer;
        m_timer->setInterval(kCheckIntervalMs);
        // The daily ticks ask whenever they come, whatever the time of the last check.
        QObject::connect(m_timer, &ClockTimer::timeout, m_timer, [this] { checkForUpdates(true); });
        m_timer->start();
        startupCheck();
    } catch (...) {
        qDebug().noquote() << "❌ Error initializing UpdateCheckerService: " + exceptionText(std::current_exception());
    }
    co_return;
}

QCoro::Task<> UpdateCheckerService::startupCheck()
{
    try {
        const std::optional<qint64> lastCheckMs = MatchingPreferences::instance().getLastUpdateCheckTime();
        if (lastCheckMs) {
            const qint64 hours = (Clock::instance().nowMs() - *lastCheckMs) / 3'600'000;
            const QString since = QStringLiteral("📅 Last check was %1 hours ago, ").arg(hours);
            if (hours < kStartupCheckAfterHours) {
                qDebug().noquote() << since + QStringLiteral("skipping");
                co_return;
            }
            qDebug().noquote() << since + QStringLiteral("checking now");
        }
        co_await checkForUpdates(true);
    } catch (...) {
        qDebug().noquote() << "❌ Error in startup update check: " + exceptionText(std::current_exception());
    }
}

QCoro::Task<UpdateCheckResult> UpdateCheckerService::forceCheckForUpdates()
{
    return checkForUpdates(false);
}

QCoro::Task<UpdateCheckResult> UpdateCheckerService::checkForUpdates(bool silent)
{
    if (m_checkInProgress) {
        qDebug() << "⚠️ Update check already in progress";
        co_return UpdateCheckResult {};
    }
    m_checkInProgress = true;
    UpdateCheckResult result;
    try {
        result = co_await runCheck(silent);
    } catch (...) {
        qDebug().noquote() << "❌ Error checking for updates: " + exceptionText(std::current_exception());
        result = UpdateCheckResult {};
    }
    m_checkInProgress = false;
    co_return result;
}

QCoro::Task<UpdateCheckResult> UpdateCheckerService::runCheck(bool silent)
{
    if (!m_packageInfo)
        throw std::runtime_error("the package information has not been read");
    const PackageInfo package = *m_packageInfo;
    const Json body {
        { "platform", BuildDecisions::kPlatformName },
        { "current_version", package.version },
        { "build_number", package.buildNumber },
        { "package_name", package.packageName },
    };
    // No session token: the question is the same for everyone.
    HttpRequest request = DirectRequest::request("POST",
        DirectRequest::url(EnvConfig::apiBaseUrl(), QStringLiteral("/checkAppVersion")),
        { { "Content-Type", "application/json" } }, body, kRequestTimeoutMs);
    const HttpResponse response = co_await DirectRequest::send(kUpdateCheckTag, std::move(request));
    if (response.statusCode != 200) {
        qDebug().noquote() << QStringLiteral("⚠️ Update check failed with status: %1").arg(response.statusCode);
        co_return UpdateCheckResult {};
    }

    const Json answer = DirectRequest::object(response);
    const JsonReader reader(answer, QStringLiteral("app version"));
    AppVersionInfo info;
    info.latestVersion = reader.optString("latest_version");
    info.minimumVersion = reader.optString("minimum_version");
    info.forceUpdate = reader.optBoolean("force_update").value_or(false);
    info.updateMessage = reader.optString("update_message");
    info.releaseNotes = reader.optString("release_notes");
    m_versionInfo = info;
    MatchingPreferences::instance().saveLastUpdateCheckTime(Clock::instance().nowMs());

    const QList<qint64> installed = parseVersion(package.version);
    const QList<qint64> latest = parseVersion(info.latestVersion.value_or(package.version));
    UpdateCheckResult result { compareVersions(installed, latest) < 0 };
    if (result.hasUpdate && !info.forceUpdate && !silent
        && MatchingPreferences::instance().getDismissedUpdateVersion() == info.latestVersion) {
        qDebug().noquote() << "ℹ️ User has dismissed version " + info.latestVersion.value_or(QString());
        result.hasUpdate = false;
    }
    qDebug().noquote() << "📊 Update check result: hasUpdate=" + flagText(result.hasUpdate) + ", isForced="
            + flagText(info.forceUpdate) + ", latest=" + info.latestVersion.value_or(QStringLiteral("null"));
    co_return result;
}

QList<qint64> UpdateCheckerService::parseVersion(const QString& version)
{
    QString text = version.toLower();
    text.remove(QLatin1Char('v'));
    QList<qint64> parts;
    for (const QString& part : text.split(QLatin1Char('.'))) {
        bool ok = false;
        // Whole numbers of 64 bits: a larger one is no number, as a part that is not one at all.
        const qint64 number = part.section(QLatin1Char('-'), 0, 0).trimmed().toLongLong(&ok);
        parts << (ok ? number : 0);
    }
    return parts;
}

int UpdateCheckerService::compareVersions(const QList<qint64>& a, const QList<qint64>& b)
{
    const qsizetype length = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 left = i < a.size() ? a[i] : 0;
        const qint64 right = i < b.size() ? b[i] : 0;
        if (left != right)
            return left < right ? -1 : 1;
    }
    return 0;
}
