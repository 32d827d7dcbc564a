#include "app/utils/guarded_call.h"

#include "app/utils/exception_text.h"

#include <QDebug>

void logGuardedFailure(const QString& tag, const std::exception_ptr& error)
{
    try {
        qDebug().noquote() << tag << exceptionText(error);
    } catch (...) {
        // Logging must not throw out of the guard either.
    }
}
