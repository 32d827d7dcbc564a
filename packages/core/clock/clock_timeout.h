#pragma once

#include <QCoro/QCoroTask>

// Waits for task at most ms on the clock seam. True when the task completed in time (its
// exception, if it raised one, is raised again); false when the time ran out first, in which case
// the task runs on unobserved and a later failure of it is dropped.
QCoro::Task<bool> completesWithin(QCoro::Task<> task, qint64 ms);
