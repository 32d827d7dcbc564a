#pragma once

#include "packages/core/clock/clock.h"

#include <QObject>

// A QTimer look-alike that runs on the clock seam: single-shot or periodic, stopped when it is
// destroyed, so an owner's timers end with the owner.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;

    void setInterval(qint64 ms) { m_intervalMs = ms; }
    qint64 interval() const { return m_intervalMs; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    bool isActive() const { return m_pending != 0; }

    void start();
    void start(qint64 ms);
    void stop();

    // Calls callback once after ms unless context is destroyed first.
    static void singleShot(qint64 ms, QObject* context, std::function<void()> callback);

signals:
    void timeout();

private:
    void arm();

    qint64 m_intervalMs = 0;
    bool m_singleShot = false;
    Clock::TimerId m_pending = 0;
};
