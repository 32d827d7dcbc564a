#pragma once

#include <QString>

#include <exception>
#include <string>

// An error of the authentication client: the kind is the Cognito exception's name
// ("NotAuthorizedException", "SessionExpiredException", ...) or one of the client's own kinds
// below, the message its own text.
class AuthException : public std::exception {
public:
    AuthException(QString kind, QString message, int statusCode = 0)
        : m_kind(std::move(kind))
        , m_message(std::move(message))
        , m_statusCode(statusCode)
        , m_what((m_kind + QStringLiteral(": ") + m_message).toStdString())
    {
    }

    const QString& kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    // The HTTP status of the answer the error was read from; 0 when no answer came (or no request
    // was made).
    int statusCode() const { return m_statusCode; }
    const char* what() const noexcept override { return m_what.c_str(); }
    bool is(const char* kind) const { return m_kind == QLatin1String(kind); }

    // The user pool could not be reached (statusCode() 0), or answered something that is not its
    // API (statusCode() that answer's).
    static constexpr auto kNetwork = "NetworkException";
    // The operation needs a signed-in user and there is none.
    static constexpr auto kSignedOut = "SignedOutException";
    // The stored session can no longer be refreshed; the user must sign in again.
    static constexpr auto kSessionExpired = "SessionExpiredException";
    // The operation does not fit the current state (a user is already signed in, a hosted sign-in
    // is already running).
    static constexpr auto kInvalidState = "InvalidStateException";
    // The client is not configured, or its configuration text is unusable.
    static constexpr auto kConfiguration = "ConfigurationException";
    // The user gave up the hosted sign-in.
    static constexpr auto kUserCancelled = "UserCancelledException";
    // The hosted sign-in got no answer in time.
    static constexpr auto kTimeout = "TimeoutException";
    // The hosted sign-in pages or their token endpoint refused the sign-in.
    static constexpr auto kHostedUi = "HostedUIException";

private:
    QString m_kind;
    QString m_message;
    int m_statusCode = 0;
    std::string m_what;
};
