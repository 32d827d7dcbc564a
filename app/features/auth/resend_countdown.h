#pragma once

#include <QObject>

class ClockTimer;

// The wait before another one-time code may be asked for: 30 seconds counted down once a second
// on the clock seam. It ends with its owner, so nothing ticks for a closed view.
class ResendCountdown : public QObject {
    Q_OBJECT
public:
    explicit ResendCountdown(QObject* parent = nullptr);

    // Starts again from 30; a new code may not be asked for until it reaches 0.
    void start();

    int seconds() const { return m_seconds; }
    bool canResend() const { return m_canResend; }

    static constexpr int kSeconds = 30;

signals:
    void changed();

private:
    void tick();

    ClockTimer* m_timer;
    int m_seconds = kSeconds;
    bool m_canResend = false;
};
