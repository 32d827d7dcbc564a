#include "host/plugins/meeting_helper_process.h"

#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QLocalSocket>
#include <QProcess>

#include <unistd.h>

using MeetingHelperChannel::Kind;

MeetingHelperProcess::MeetingHelperProcess(
    const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    : m_process(new QProcess(this))
{
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    m_process->setProcessEnvironment(environment);
    // The helper writes its log where the app writes its own; it reads nothing.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(m_process, &QProcess::finished, this, &MeetingHelperProcess::onEnded);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onEnded();
    });
    m_process->start();
    m_pid = m_process->state() == QProcess::NotRunning ? 0 : m_process->processId();
    if (m_pid == 0)
        onEnded();
}

MeetingHelperProcess::~MeetingHelperProcess()
{
    // Only once the process has ended, or when the app itself goes: the helper then dies with it.
    m_process->disconnect(this);
}

void MeetingHelperProcess::onEnded()
{
    if (std::exchange(m_ended, true))
        return;
    // Told on the event loop's next turn: a process that never started ends before its owner
    // could listen.
    QMetaObject::invokeMethod(
        this, [this] { emit ended(); }, Qt::QueuedConnection);
    if (m_closed)
        deleteLater();
}

void MeetingHelperProcess::release(QLocalSocket* socket, MeetingHelperReceiver receiver)
{
    if (std::exchange(m_released, true))
        return;
    if (!socket || socket->state() != QLocalSocket::ConnectedState || m_ended) {
        delete socket;
        closeSocket();
        return;
    }
    socket->setParent(this);
    m_socket = socket;
    m_receiver = std::move(receiver);
    m_lastWords.emplace();
    connect(socket, &QLocalSocket::readyRead, this, &MeetingHelperProcess::onReadyRead);
    connect(socket, &QLocalSocket::disconnected, this, &MeetingHelperProcess::closeSocket);
    MeetingHelperChannel::send(*socket, Kind::finish, QString());
    Clock::instance().schedule(kLastWordsMs, this, [this] {
        if (m_lastWords)
            qDebug().noquote() << QStringLiteral("[MeetingPage] The page did not answer its last scripts in time");
        closeSocket();
    });
    onReadyRead();
}

void MeetingHelperProcess::onReadyRead()
{
    if (!m_socket || !m_lastWords)
        return;
    // Frames and news still on their way are passed over.
    while (const std::optional<MeetingHelperReceiver::Message> message = m_receiver.next(*m_socket)) {
        if (message->kind == Kind::finished) {
            closeSocket();
            return;
        }
    }
    if (m_receiver.failed())
        closeSocket();
}

void MeetingHelperProcess::closeSocket()
{
    if (std::exchange(m_closed, true))
        return;
    m_lastWords.reset();
    if (QLocalSocket* socket = m_socket.data()) {
        m_socket = nullptr;
        socket->disconnect(this);
        // What is still to be written goes first.
        socket->disconnectFromServer();
        socket->deleteLater();
    }
    if (m_ended) {
        deleteLater();
        return;
    }
    Clock::instance().schedule(kExitGraceMs, this, [this] {
        if (m_ended)
            return;
        qDebug().noquote() << QStringLiteral("[MeetingPage] The meeting helper did not end: ending it");
        m_process->kill();
    });
}
