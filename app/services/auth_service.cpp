#include "app/services/auth_service.h"

#include "app/platform/auth_exception.h"
#include "app/utils/exception_text.h"

#include <QDebug>

AuthService& AuthService::instance()
{
    static AuthService service;
    return service;
}

QCoro::Task<ChatServiceResult<QString>> AuthService::refreshToken()
{
    QString failure;
    try {
        const QString token = co_await m_authApi.refreshToken();
        co_return ChatServiceResult<QString>::success(token);
    } catch (const AuthException& e) {
        // No session, a refusal, no network or any other trouble of the authentication client: the
        // token cannot be had now. Nobody is signed out here; the caller only reports it.
        failure = QStringLiteral("Session expired. Please login again.");
        qDebug().noquote() << "[AuthService] Token refresh failed: " + e.kind();
    } catch (...) {
        failure = QStringLiteral("Failed to refresh session");
        qDebug().noquote() << "[AuthService] Token refresh failed: " + exceptionText(std::current_exception());
    }
    co_return ChatServiceResult<QString>::error(failure);
}
