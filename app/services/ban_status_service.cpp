/*
 * Answers whether the user is banned from the cache while it is fresh, else from the backend, else
 * from the cache again. A check reads the user id once and uses it both to load the cached status
 * and to save the fetched one, so a status stays tied to the account the check began with. Only a
 * status that fetch returns is saved; a failed request leaves the time of the last check as it
 * was, so the next check asks again.
 */
#include "app/services/ban_status_service.h"

#include "app/api/direct_request.h"
#include "app/config/env_config.h"
#include "app/core/device/device_fingerprint_service.h"
#include "app/core/session/user_session.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock.h"

#include <QDebug>

namespace {

const QString kBanStatusTag = QStringLiteral("BanStatusService");

} // namespace

BanStatusService& BanStatusService::instance()
{
    // Held by pointer and not destroyed at exit, so code running during shutdown can still use it.
    static auto* service = new BanStatusService;
    return *service;
}

QCoro::Task<BanStatus> BanStatusService::checkBanStatus(bool forceRefresh)
{
    // Declared outside the try, so the fallback at the end still has what was loaded before a
    // failure.
    std::optional<BanStatus> cached;
    try {
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        cached = loadCachedStatus(userId);
        if (!forceRefresh && cached && !shouldCheckApi())
            co_return *cached;

        const std::optional<QString> token = co_await UserSession::instance().token();
        // Without a token the backend cannot be asked, so a cached status counts here even when it
        // is older than a day.
        if (!token || token->isEmpty())
            co_return cached.value_or(BanStatus::notBanned());

        if (const std::optional<BanStatus> fetched = co_await fetch(*token)) {
            // Saved before the signal, so a listener that checks again at once finds the new
            // status in the cache.
            saveCachedStatus(*fetched, userId);
            emit statusChanged(*fetched);
            co_return *fetched;
        }
    } catch (...) {
        qDebug().noquote() << "[BanStatusService] Error checking ban status: "
                + exceptionText(std::current_exception());
    }
    co_return cached.value_or(BanStatus::notBanned());
}

QCoro::Task<std::optional<BanStatus>> BanStatusService::fetch(QString token)
{
    HttpHeaders headers = DirectRequest::jsonHeaders(token);
    const std::optional<QString> deviceId = co_await DeviceFingerprintService::instance().getDeviceId();
    // The header is left out when no device id is known; the check still goes ahead.
    if (deviceId && !deviceId->isEmpty())
        headers.append({ "X-Device-ID", deviceId->toUtf8() });
    HttpRequest request = DirectRequest::request("GET",
        DirectRequest::url(EnvConfig::apiBaseUrl(), QStringLiteral("/safety/ban-status")), headers, std::nullopt,
        kTimeoutMs);
    const HttpResponse response = co_await DirectRequest::send(kBanStatusTag, std::move(request));
    if (response.statusCode == 200)
        co_return BanStatus::fromJson(DirectRequest::object(response));
    if (response.statusCode == 403) {
        // A 403 with an unreadable body says nothing about a ban, so the format error is swallowed
        // and the answer becomes none.
        try {
            if (DirectRequest::textOf(DirectRequest::object(response), "error") == QStringLiteral("device_banned"))
                co_return BanStatus::deviceBanned();
        } catch (const JsonFormatError&) {
        }
    }
    qDebug().noquote() << QStringLiteral("[BanStatusService] Ban status check answered %1").arg(response.statusCode);
    co_return std::nullopt;
}

void BanStatusService::clearCache()
{
    // Memory and preferences must go together: a status left in the preferences would be read back
    // by the next loadCachedStatus.
    m_cachedStatus.reset();
    m_cachedUserId.reset();
    Preferences& preferences = Preferences::instance();
    preferences.remove(QLatin1String(kLastCheckKey));
    preferences.remove(QLatin1String(kCachedKey));
    preferences.remove(QLatin1String(kUserKey));
}

std::optional<BanStatus> BanStatusService::loadCachedStatus(const std::optional<QString>& userId)
{
    Preferences& preferences = Preferences::instance();
    if (!m_cachedStatus) {
        try {
            if (const std::optional<QString> text = preferences.getString(QLatin1String(kCachedKey))) {
                m_cachedStatus = BanStatus::fromJson(WireJson::parse(*text));
                m_cachedUserId = preferences.getString(QLatin1String(kUserKey));
            }
        } catch (...) {
            qDebug().noquote() << "[BanStatusService] Error loading cached ban status: "
                    + exceptionText(std::current_exception());
            // The status is set before the user id is read; if that second read fails, the status
            // must go, because its owner is unknown.
            m_cachedStatus.reset();
        }
    }
    // Two absent ids compare equal, so a status saved without a user is found again while no user
    // id is known.
    if (!m_cachedStatus || m_cachedUserId != userId || m_cachedStatus->hasExpired())
        return std::nullopt;
    return m_cachedStatus;
}

bool BanStatusService::shouldCheckApi() const
{
    const std::optional<QString> text = Preferences::instance().getString(QLatin1String(kLastCheckKey));
    const std::optional<IsoDateTime> lastCheck = text ? IsoDateTime::parse(*text) : std::nullopt;
    // A missing or unreadable time counts as due.
    if (!lastCheck)
        return true;
    return Clock::instance().nowMs() - lastCheck->millisecondsSinceEpoch() >= kCacheLifetimeMs;
}

void BanStatusService::saveCachedStatus(const BanStatus& status, const std::optional<QString>& userId)
{
    m_cachedStatus = status;
    m_cachedUserId = userId;
    Preferences& preferences = Preferences::instance();
    preferences.setString(QLatin1String(kCachedKey), QString::fromStdString(status.toJson().dump()));
    // The old id must be removed here, or after a restart this status would pass for the earlier
    // user's.
    if (userId)
        preferences.setString(QLatin1String(kUserKey), *userId);
    else
        preferences.remove(QLatin1String(kUserKey));
    preferences.setString(QLatin1String(kLastCheckKey), IsoDateTime::now().toString());
}
