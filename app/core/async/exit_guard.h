#pragma once

#include <QObject>

// Work that must reach the backend before the program ends, such as leaving the matchmaking queue
// when the window of a running search closes. A Hold counts while it lives; once the event loop
// has returned, the host announces the end (quitting(): a call or a search still open leaves it
// now, while its screen is still there) and drains: it runs the loop a little longer, until
// nothing is held or the time is up.
class ExitGuard : public QObject {
    Q_OBJECT
public:
    // Long enough for a request on a working network, short enough not to hold a quitting app.
    static constexpr qint64 kDrainMs = 3000;

    static ExitGuard& instance();

    // Keeps the program from ending while it lives (a coroutine holds one across its awaits).
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // Deletes what waits for deletion (the closed window, whose screens start their last
    // requests as they go), then runs the event loop until nothing is held or timeoutMs has
    // passed. True when nothing is left.
    bool drain(qint64 timeoutMs = kDrainMs);
    // The program is about to end (its window is closing): quitting(), once.
    void announceQuit();
    // What the program does once its event loop has returned: quitting() unless announced, then
    // drain(). A later quit is announced again.
    bool leaveAndDrain(qint64 timeoutMs = kDrainMs);

signals:
    void released();
    // The program is ending.
    void quitting();

private:
    ExitGuard() = default;
    int m_pending = 0;
    bool m_quitAnnounced = false;
};
