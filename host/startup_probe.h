#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWindow>

#include <cstdio>
#include <ctime>

// For scripts/bench-startup.sh: with TALVIO_STARTUP_PROBE set to the moment the program was started
// (nanoseconds since the epoch), prints "first-window-ms N" on standard error when a window is first
// exposed on screen. Header-only, so the bare Qt window it is compared with uses the same code.
class StartupProbe final : public QObject {
public:
    static void install(QCoreApplication& application)
    {
        bool ok = false;
        const qint64 startedNs = qEnvironmentVariable("TALVIO_STARTUP_PROBE").toLongLong(&ok);
        if (ok)
            application.installEventFilter(new StartupProbe(startedNs, &application));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed()) {
            timespec now {};
            clock_gettime(CLOCK_REALTIME, &now);
            const qint64 nowNs = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
            std::fprintf(stderr, "first-window-ms %.1f\n", double(nowNs - m_startedNs) / 1e6);
            std::fflush(stderr);
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    StartupProbe(qint64 startedNs, QObject* parent)
        : QObject(parent)
        , m_startedNs(startedNs)
    {
    }

    qint64 m_startedNs;
};
