#pragma once

#include <QObject>

class QSocketNotifier;

// The signals a desktop or a terminal sends to end the program (SIGTERM at log-out, SIGINT for
// Ctrl+C, SIGHUP when the terminal goes) reach the event loop as received(), so the program ends
// the way its Quit does. The handler only writes the signal's number to a pipe; while this object
// lives it handles them, and afterwards they act as before.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // False when the signals could not be taken over (they then end the program at once).
    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void received(int signal);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};
