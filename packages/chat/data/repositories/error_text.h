#pragma once

#include <QString>

#include <exception>

// The text of the exception being handled, for a failure's message.
inline QString currentErrorText()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
