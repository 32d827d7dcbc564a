#pragma once

#include "app/core/async/exit_guard.h"
#include "host/meeting_page/meeting_helper_receiver.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class QLocalSocket;
class QProcess;
class QProcessEnvironment;

// One meeting helper's process from its start to its end. It runs as a child of the app, in a
// process group of its own, so a terminal's Ctrl+C reaches the app alone, which has the page leave
// its meeting before the helper goes. When its page closes, the helper gets its last words out:
// the scripts asked for so far reach the page and the page answers, for at most kLastWordsMs, and
// the program does not end meanwhile; then its socket closes. A helper that has not ended
// kExitGraceMs later is ended by its process id. The object deletes itself once the process has
// ended and its page has closed.
class MeetingHelperProcess final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLastWordsMs = 2000;
    static constexpr qint64 kExitGraceMs = 5000;

    MeetingHelperProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment);
    ~MeetingHelperProcess() override;

    // 0 when the process did not start.
    qint64 pid() const { return m_pid; }
    bool hasEnded() const { return m_ended; }

    // The page has closed. socket: the helper's connection (none when it never connected or is
    // lost), receiver: what of its messages has been read so far.
    void release(QLocalSocket* socket, MeetingHelperReceiver receiver);

signals:
    // The process ended, or could not start.
    void ended();

private:
    void onEnded();
    void onReadyRead();
    // The last words are out (or their time is up): the socket closes and the grace begins.
    void closeSocket();

    QProcess* m_process;
    qint64 m_pid = 0;
    bool m_ended = false;
    bool m_released = false;
    // The socket has closed (or there was none): only the process's end is awaited.
    bool m_closed = false;
    QPointer<QLocalSocket> m_socket;
    MeetingHelperReceiver m_receiver;
    std::optional<ExitGuard::Hold> m_lastWords;
};
