#include "app/services/session_management_service.h"

#include "app/api/http_errors.h"
#include "app/core/session/user_session.h"
#include "app/services/network_services.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/log_redaction.h"
#include "app/utils/preferences.h"

#include <QDebug>
#include <QUrl>

namespace {

void logSessionManagement(const QString& line)
{
    qDebug().noquote() << "[SessionManagement] " + line;
}

QCoro::Task<QString> sessionManagementUserId()
{
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    co_return userId.value_or(QString());
}

} // namespace

SessionManagementService& SessionManagementService::instance()
{
    static auto* service = new SessionManagementService;
    return *service;
}

SessionManagementService::SessionManagementService()
    : m_networkService(std::make_unique<NetworkService>())
{
}

SessionManagementService::~SessionManagementService() = default;

QCoro::Task<> SessionManagementService::initialize()
{
    try {
        const std::optional<QString> cached = Preferences::instance().getActiveSession();
        if (cached && !cached->isEmpty()) {
            try {
                m_activeSession = ActiveSession::fromJson(WireJson::parse(*cached));
            } catch (...) {
                logSessionManagement("Cached session unreadable: " + exceptionText(std::current_exception()));
            }
        }
        co_await refreshActiveSession();
    } catch (...) {
        logSessionManagement("Initialisation failed: " + exceptionText(std::current_exception()));
    }
}

QCoro::Task<std::optional<ActiveSession>> SessionManagementService::createSession(QString initialMessage)
{
    m_lastCreateUnanswered = false;
    try {
        const QString userId = co_await sessionManagementUserId();
        if (userId.isEmpty())
            co_return std::nullopt;
        Json body = Json::object();
        body["user_id"] = userId;
        body["initial_message_text"] = initialMessage;
        const Json reply = co_await m_networkService->postMethod(QStringLiteral("/createDailySession"), body);
        if (reply.contains("session")) {
            const ActiveSession session = ActiveSession::fromJson(reply["session"]);
            setActiveSession(session);
            co_return session;
        }
        if (reply.contains("session_id")) {
            ActiveSession session;
            session.sessionId = WireJson::text(reply["session_id"]);
            session.userId = userId;
            session.createdAt = IsoDateTime::now();
            session.isActive = true;
            setActiveSession(session);
            co_return session;
        }
        if (reply.contains("error")) {
            logSessionManagement("Create failed: " + WireJson::dump(reply["error"]));
            co_return std::nullopt;
        }
        logSessionManagement("Unexpected create reply: " + WireJson::dump(LogRedaction::redact(reply)).left(200));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logSessionManagement("Create failed: " + exceptionText(error));
        // NetworkService reports its time-out as this text.
        m_lastCreateUnanswered = isUnanswered(error) || exceptionText(error) == QLatin1String("Request timeout");
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ActiveSession>> SessionManagementService::getActiveSessionFromBackend()
{
    try {
        const QString userId = co_await sessionManagementUserId();
        if (userId.isEmpty())
            co_return std::nullopt;
        // The id goes into the query encoded, whatever it holds.
        const QString path
            = QStringLiteral("/getActiveSession?user_id=") + QString::fromLatin1(QUrl::toPercentEncoding(userId));
        const Json reply = co_await m_networkService->getMethod(path);
        const auto session = reply.find("session");
        if (session != reply.end() && !session->is_null()) {
            const ActiveSession active = ActiveSession::fromJson(*session);
            setActiveSession(active);
            co_return active;
        }
        clearActiveSession();
        co_return std::nullopt;
    } catch (...) {
        logSessionManagement("Active session request failed: " + exceptionText(std::current_exception()));
    }
    co_return m_activeSession;
}

QCoro::Task<> SessionManagementService::refreshActiveSession()
{
    co_await getActiveSessionFromBackend();
}

void SessionManagementService::setActiveSession(const ActiveSession& session)
{
    m_activeSession = session;
    try {
        Preferences::instance().saveActiveSession(WireJson::dump(session.toJson()));
    } catch (...) {
        logSessionManagement("Caching the session failed: " + exceptionText(std::current_exception()));
    }
    emit changed();
}

void SessionManagementService::clearActiveSession()
{
    m_activeSession.reset();
    try {
        Preferences::instance().clearActiveSession();
    } catch (...) {
        logSessionManagement("Clearing the cached session failed: " + exceptionText(std::current_exception()));
    }
    emit changed();
}
