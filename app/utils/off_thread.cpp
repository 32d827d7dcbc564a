#include "app/utils/off_thread.h"

#include "app/core/async/completion.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QThreadPool>

#include <memory>

namespace OffThread {

QCoro::Task<bool> run(std::function<bool()> work)
{
    Completion done;
    auto result = std::make_shared<bool>(false);
    QThreadPool::globalInstance()->start([work = std::move(work), result, done]() mutable {
        *result = work();
        // Completed on the UI thread, where its awaiter resumes; the queue orders the result's
        // write before the read.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done]() mutable { done.complete(); }, Qt::QueuedConnection);
    });
    co_await done;
    co_return *result;
}

QCoro::Task<bool> writeFile(QString path, QByteArray bytes)
{
    // A named function, not a temporary inside the co_await: the compiler mishandles those.
    std::function<bool()> write = [path = std::move(path), bytes = std::move(bytes)] {
        QSaveFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
    };
    const bool written = co_await run(std::move(write));
    co_return written;
}

} // namespace OffThread
