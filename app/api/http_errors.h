#pragma once

#include <QString>

#include <exception>
#include <string>

// A failure of the HTTP client itself, before any response arrived. Its text reads
// "<kind>: <message>", the kind being the class name ("SocketException: Connection refused").
class HttpClientError : public std::exception {
public:
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    HttpClientError(const char* kind, QString message)
        : m_message(std::move(message))
        // Joined as QString: GCC 12 takes std::string's operator+ at -O3 for an out-of-bounds copy.
        , m_what((QLatin1String(kind) + QStringLiteral(": ") + m_message).toStdString())
    {
    }

private:
    QString m_message;
    std::string m_what;
};

// The network could not be reached: no connection, refused, reset or closed by the peer.
class SocketException final : public HttpClientError {
public:
    explicit SocketException(QString message)
        : HttpClientError("SocketException", std::move(message))
    {
    }
};

// The peer broke the HTTP protocol (a malformed or cut response head), or redirected a request
// that carries credentials to another origin. Such a redirect is refused, not followed; it would
// come again, so it is never worth repeating.
class HttpException final : public HttpClientError {
public:
    explicit HttpException(QString message, bool refusedRedirect = false)
        : HttpClientError("HttpException", std::move(message))
        , m_refusedRedirect(refusedRedirect)
    {
    }

    bool isRefusedRedirect() const { return m_refusedRedirect; }

private:
    bool m_refusedRedirect = false;
};

// No complete response within the request's time-out.
class TimeoutException final : public HttpClientError {
public:
    explicit TimeoutException(QString message)
        : HttpClientError("TimeoutException", std::move(message))
    {
    }
};

// Whether error says that no answer came at all: no network, refused or cut, or none in time.
inline bool isUnanswered(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SocketException&) {
        return true;
    } catch (const TimeoutException&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Whether error is a redirect to another origin that a request with credentials refused.
inline bool isRefusedRedirect(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpException& e) {
        return e.isRefusedRedirect();
    } catch (...) {
    }
    return false;
}
