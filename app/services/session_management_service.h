#pragma once

#include "app/models/active_session.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class NetworkService;

// The user's active companion-chat session: created on the backend for the day, asked of the
// backend, kept in memory and in the preferences store (so it survives a restart). Watchers follow
// changed(), emitted synchronously on every change of the session, in the order of connection.
// Every operation catches its own failures and logs them.
class SessionManagementService : public QObject {
    Q_OBJECT
public:
    static SessionManagementService& instance();

    // The cached session first (no signal), then the backend's answer. Never raises.
    QCoro::Task<> initialize();
    // A new session with initialMessage as its first message text; none without a stored user id
    // or on any failure (the current session then stays as it was).
    QCoro::Task<std::optional<ActiveSession>> createSession(QString initialMessage);
    // The last createSession got no answer at all: no network, refused, or nothing in time.
    bool lastCreateUnanswered() const { return m_lastCreateUnanswered; }
    // The backend's active session, made current; a reply without one clears the current session.
    // On a failure the current session is returned unchanged and no one is told.
    QCoro::Task<std::optional<ActiveSession>> getActiveSessionFromBackend();
    QCoro::Task<> refreshActiveSession();
    void setActiveSession(const ActiveSession& session);

    const std::optional<ActiveSession>& activeSession() const { return m_activeSession; }

signals:
    void changed();

private:
    SessionManagementService();
    ~SessionManagementService() override;

    void clearActiveSession();

    std::optional<ActiveSession> m_activeSession;
    std::unique_ptr<NetworkService> m_networkService;
    bool m_lastCreateUnanswered = false;
};
