/*
 * Carries a refused tip's error text and the day's count to the handler, with the what() text made
 * once in the constructor.
 */
#pragma once

#include <QString>

#include <exception>
#include <string>

// The coach refused a tip because today's tips are used up.
class CoachTipLimitException : public std::exception {
public:
    CoachTipLimitException(QString error, qint64 tipsUsedToday)
        : m_error(std::move(error))
        , m_tipsUsedToday(tipsUsedToday)
        , m_what(QStringLiteral("CoachTipLimitException: %1 (tips used: %2)")
                     .arg(m_error)
                     .arg(tipsUsedToday)
                     .toStdString())
    {
    }

    const QString& error() const { return m_error; }
    qint64 tipsUsedToday() const { return m_tipsUsedToday; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_error;
    qint64 m_tipsUsedToday;
    // Must stay declared after m_error: members are initialised in declaration order, and this
    // text is built from m_error once error has been moved away. Holding it here keeps the pointer
    // from what() valid as long as the exception lives.
    std::string m_what;
};
