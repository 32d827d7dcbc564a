/*
 * Lets one process own a local socket and lets later starts pass it a single line. A start tries
 * handOver() first; when nothing answers it calls listen(), which takes the lock file before it
 * touches the socket and keeps it from then on. On the listening side onNewConnection() compares
 * the peer's user id with its own, and readMessage() gathers the bytes of each connection until a
 * newline, then emits messageReceived().
 */
#include "host/single_instance.h"

#include "build_config.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char kMessageEnd = '\n';
constexpr auto kBufferProperty = "talvioMessage";

// The user id of the process at the other end of a local socket; -1 when it cannot be told.
qint64 peerUserId(const QLocalSocket& socket)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    if (descriptor < 0 || getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    // A user id is an unsigned 32-bit number, so widened to qint64 it cannot be mistaken for -1.
    return credentials.uid;
}

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock that guards it.
    delete m_server;
    m_server = nullptr;
}

QString SingleInstance::defaultServerName()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/talvio-")
        + QStringLiteral(TALVIO_ENVIRONMENT) + QStringLiteral(".links");
}

bool SingleInstance::handOver(const QString& link) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(kHandOverTimeoutMs))
        return false;
    QByteArray message = link.toUtf8();
    // The newline counts towards the limit, so a link may take 8191 bytes of UTF-8. A link that
    // breaks either rule is replaced by an empty message, which still reaches the running
    // instance, and the call can still return true.
    if (message.size() + 1 > kMaxMessageBytes || message.contains(kMessageEnd)) {
        qDebug() << "[SingleInstance] Link not handed over: too long or more than one line";
        message.clear();
    }
    socket.write(message + kMessageEnd);
    if (!socket.waitForBytesWritten(kHandOverTimeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kHandOverTimeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    if (!m_lock) {
        m_lock = std::make_unique<QLockFile>(m_serverName + QStringLiteral(".lock"));
        // Held as long as the instance runs, however long: only a lock whose process is gone is stale.
        m_lock->setStaleLockTime(0);
    }
    // tryLock(0) does not wait. Only LockFailedError means that another process has the lock; with
    // other errors, such as a folder that cannot be written, m_heldElsewhere stays false and the
    // caller has no holder to wait for.
    if (!m_lock->isLocked() && !m_lock->tryLock(0)) {
        m_heldElsewhere = m_lock->error() == QLockFile::LockFailedError;
        m_listenError = m_heldElsewhere ? QStringLiteral("Another start holds the socket")
                                        : QStringLiteral("The socket's lock file cannot be made");
        qDebug().noquote() << "[SingleInstance] " + m_listenError;
        return false;
    }
    m_heldElsewhere = false;
    // A repeated call reuses the lock and the server, so newConnection is connected only once.
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    }
    if (m_server->listen(m_serverName))
        return true;
    // This start holds the lock, so a socket still there was left behind by one that ended.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError && QLocalServer::removeServer(m_serverName)
        && m_server->listen(m_serverName))
        return true;
    m_listenError = m_server->errorString();
    qDebug().noquote() << "[SingleInstance] Not listening for later starts: " + m_listenError;
    return false;
}

bool SingleInstance::handOverWhenReady(const QString& link) const
{
    QElapsedTimer waited;
    waited.start();
    // The time is checked between tries, and each try can block by itself: one begun at 1900 ms
    // may still wait 2000 ms for its connection.
    do {
        if (handOver(link))
            return true;
        QThread::msleep(50);
    } while (waited.elapsed() < kHandOverTimeoutMs);
    return false;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

QString SingleInstance::fullServerName() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Connected before the user check, so that the disconnect caused by abort() also releases
        // the socket.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUserId(*socket) != static_cast<qint64>(geteuid())) {
            qDebug() << "[SingleInstance] Connection of another user refused";
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        // Bytes that came before readyRead was connected may get no further signal, so they are
        // read here.
        readMessage(socket);
    }
}

void SingleInstance::readMessage(QLocalSocket* socket)
{
    // A readyRead that comes after the abort() below must not deliver a second message.
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf(kMessageEnd);
    // An unfinished line is kept on the socket itself and put before the next read. At 8192 bytes
    // without a newline waiting is pointless, as the newline would be byte 8193; a newline at
    // index 8191 is the last one accepted.
    if (end < 0 && buffer.size() < kMaxMessageBytes) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    // One message a connection: whatever follows it is not read.
    socket->abort();
    if (end < 0 || end + 1 > kMaxMessageBytes) {
        qDebug() << "[SingleInstance] Message too long: dropped";
        return;
    }
    emit messageReceived(QString::fromUtf8(buffer.left(end)));
}
