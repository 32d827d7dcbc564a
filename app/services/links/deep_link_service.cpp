#include "app/services/links/deep_link_service.h"

#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/platform/app_links_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/public_party_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/log_redaction.h"
#include "app/utils/preferences.h"
#include "app/utils/url_path_segments.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

namespace {

bool isAcceptedHost(const QString& host)
{
    return host == EnvConfig::webAppHost() || host == EnvConfig::webDomain();
}

bool isSignedIn(const std::optional<QString>& token, const std::optional<QString>& userId)
{
    return token && !token->isEmpty() && userId && !userId->isEmpty();
}

} // namespace

DeepLinkService& DeepLinkService::instance()
{
    static DeepLinkService service;
    return service;
}

void DeepLinkService::init()
{
    if (m_initialized)
        return;
    m_initialized = true;
    qDebug() << "[DeepLink] Initializing deep link service...";
    if (auto* links = PluginRegistry::instance().find<AppLinksPlugin>()) {
        m_subscription = QObject::connect(
            links, &AppLinksPlugin::linkReceived, links, [this](const QString& link) { handleLink(link); });
        // The subscription stays: later links may still come.
        m_streamErrors = QObject::connect(links, &AppLinksPlugin::linkStreamFailed, links,
            [](const QString& error) { qDebug().noquote() << "[DeepLink] Stream error: " + error; });
    }
    Completion capture;
    m_capture = capture;
    captureInitialLink(capture);
    qDebug() << "[DeepLink] Initialization complete";
}

void DeepLinkService::dispose()
{
    QObject::disconnect(m_subscription);
    QObject::disconnect(m_streamErrors);
    m_initialized = false;
    // A later init starts over: no link counts as a repeat of one from before.
    m_lastLink.reset();
}

QCoro::Task<> DeepLinkService::captureInitialLink(Completion capture)
{
    try {
        AppLinksPlugin& links = PluginRegistry::instance().require<AppLinksPlugin>(QStringLiteral("getInitialLink"));
        const std::optional<QString> link = co_await links.getInitialLink();
        if (link)
            m_pendingInitialLink = link;
    } catch (...) {
        qDebug().noquote() << "[DeepLink] Error capturing initial link: " + exceptionText(std::current_exception());
    }
    capture.complete();
}

QCoro::Task<bool> DeepLinkService::processPendingInitialLink()
{
    if (m_capture && !m_capture->isCompleted()) {
        const Completion capture = *m_capture;
        co_await capture;
    }
    if (!m_pendingInitialLink)
        co_return false;
    const QString link = *std::exchange(m_pendingInitialLink, std::nullopt);
    m_handlingInitialLink = true;
    co_await handleLink(link);
    m_handlingInitialLink = false;
    co_return true;
}

bool DeepLinkService::passesDuplicateCheck(const QUrl& link)
{
    const QString text = link.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
    const qint64 nowMs = Clock::instance().monotonicMs();
    if (m_lastLink == text && nowMs - m_lastLinkAtMs < kDuplicateWindowMs) {
        // The window is not renewed: a link repeated every 2 s goes through every 4 s.
        qDebug().noquote() << "[DeepLink] Duplicate link suppressed: " + LogRedaction::path(text);
        return false;
    }
    m_lastLink = text;
    m_lastLinkAtMs = nowMs;
    return true;
}

QCoro::Task<> DeepLinkService::handleLink(QString link)
{
    const QUrl uri(link);
    if (!passesDuplicateCheck(uri))
        co_return;
    // Any scheme is read as https would be; only the host and the path count.
    const QString host = uri.host().toLower();
    if (!isAcceptedHost(host))
        co_return;
    const QStringList segments = urlPathSegments(uri);
    if (segments.size() == 2 && segments[0] == QLatin1String("join")) {
        co_await handlePartyJoin(segments[1]);
        co_return;
    }
    const QString path = uri.path();
    // A development build's screens that nothing opens yet are reached by hand through "/dev/" links.
    if (EnvConfig::isDevelopment() && path.startsWith(QLatin1String("/dev/"))) {
        // Their screens read the session's token as held now.
        co_await UserSession::instance().token();
        if (m_handlingInitialLink || !openRoute
            || !openRoute(uri.hasQuery() ? path + QLatin1Char('?') + uri.query(QUrl::FullyEncoded) : path))
            qDebug().noquote() << "[DeepLink] Development link before the app is ready: ignored";
        co_return;
    }
    if (host == EnvConfig::webDomain())
        saveReferralCode(uri);
}

QCoro::Task<> DeepLinkService::handlePartyJoin(QString shareCode)
{
    Preferences& preferences = Preferences::instance();
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        const bool signedIn = isSignedIn(token, userId);

        const std::optional<Json> answer = co_await PublicPartyService::getPartyByShareCode(shareCode);
        std::optional<QString> partyId;
        std::optional<QString> intent;
        if (answer) {
            const JsonReader party(*answer, QStringLiteral("party"));
            partyId = party.optString("party_id");
            intent = party.optString("intent");
        }
        if (!partyId) {
            qDebug().noquote() << "[DeepLink] Party lookup failed for share code: "
                    + LogRedaction::identifier(shareCode);
            // A stale join must never be acted on; nothing is shown.
            preferences.removePendingPartyJoin();
            co_return;
        }
        const bool hasIntent = intent && !intent->isEmpty();

        // The gate after sign-in opens the party from these keys; while the launch link is handled
        // the splash screen is about to run it.
        if (!signedIn || m_handlingInitialLink) {
            preferences.savePartyJoinId(*partyId);
            preferences.savePartyJoinShareCode(shareCode);
            if (hasIntent)
                preferences.savePartyJoinIntent(*intent);
            else
                preferences.remove(QStringLiteral("pending_party_join_intent"));
            co_return;
        }
        const QString route = QStringLiteral("/join/") + QString::fromLatin1(QUrl::toPercentEncoding(shareCode));
        if (!openRoute || !openRoute(route)) {
            qDebug() << "[DeepLink] Navigator null on warm link — saving to prefs as fallback";
            preferences.savePartyJoinId(*partyId);
            preferences.savePartyJoinShareCode(shareCode);
            // An earlier saved intent stays when this party names none.
            if (hasIntent)
                preferences.savePartyJoinIntent(*intent);
        }
    } catch (...) {
        qDebug().noquote() << "[DeepLink] Party join error: " + exceptionText(std::current_exception());
        try {
            preferences.removePendingPartyJoin();
        } catch (...) {
            qDebug().noquote() << "[DeepLink] Pending party join not removed: "
                    + exceptionText(std::current_exception());
        }
    }
}

void DeepLinkService::saveReferralCode(const QUrl& link)
{
    try {
        const QUrlQuery query(link);
        const QString key
            = query.hasQueryItem(QStringLiteral("ref")) ? QStringLiteral("ref") : QStringLiteral("invite");
        if (!query.hasQueryItem(key))
            return;
        const QString code = query.queryItemValue(key, QUrl::FullyDecoded);
        if (!code.isEmpty() && code.toUpper().startsWith(QLatin1String("TALVIO-")))
            Preferences::instance().saveReferralCode(code);
    } catch (...) {
        qDebug().noquote() << "[DeepLink] Referral processing error: " + exceptionText(std::current_exception());
    }
}
