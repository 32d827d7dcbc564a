#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// Blocking work (a large file written, ...) run on the shared thread pool, so the event loop keeps
// turning; the task resumes on the UI thread with the work's result. The work must touch no
// object of the UI thread.
namespace OffThread {

QCoro::Task<bool> run(std::function<bool()> work);
// Writes bytes to path atomically (QSaveFile) off the UI thread; true once it is committed.
QCoro::Task<bool> writeFile(QString path, QByteArray bytes);

} // namespace OffThread
