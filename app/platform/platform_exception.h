#pragma once

#include <QString>

#include <exception>
#include <string>

// A failure reported by a platform plugin: a code ("unavailable", "unimplemented", ...) and a text.
// Its text form (what()) is a plain sentence that a page can show after its own words: the
// message, capitalised and ending with a full stop.
class PlatformException : public std::exception {
public:
    PlatformException(QString code, QString message);

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    // An exception whose text form is text rather than its message.
    PlatformException(QString code, QString message, const QString& text);

private:
    QString m_code;
    QString m_message;
    std::string m_what;
};

// Raised when the app calls a channel (or a method of it) that no registered plugin answers. Its
// text form names the missing service in words ("Permission handler is not available on this
// computer."); its message keeps the method and the channel.
class MissingPluginException : public PlatformException {
public:
    MissingPluginException(const QString& method, const QString& channel);
};

// The code plugins use when the platform has no counterpart of a service.
inline constexpr auto kPlatformUnavailable = "unavailable";
