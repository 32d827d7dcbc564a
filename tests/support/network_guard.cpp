#include "tests/support/network_guard.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaObject>
#include <QTest>
#include <QThread>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>

namespace {

std::mutex& guardMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<quint16>& allowedPorts()
{
    static std::set<quint16> ports;
    return ports;
}

QStringList& refused()
{
    static QStringList connections;
    return connections;
}

struct Endpoint {
    QHostAddress address;
    quint16 port = 0;
};

std::optional<Endpoint> endpointOf(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return Endpoint { QHostAddress(ntohl(v4->sin_addr.s_addr)), ntohs(v4->sin_port) };
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return Endpoint { QHostAddress(v6->sin6_addr.s6_addr), ntohs(v6->sin6_port) };
    }
    return std::nullopt;
}

bool isLoopback(const QHostAddress& address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return address.isLoopback() || (mapped && QHostAddress(v4).isLoopback());
}

// Whether a socket of this process listens on port, on any address.
bool listensHere(quint16 port)
{
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const int fd = std::atoi(entry->d_name);
        int listening = 0;
        socklen_t size = sizeof listening;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
            continue;
        sockaddr_storage bound {};
        socklen_t length = sizeof bound;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
            continue;
        const std::optional<Endpoint> endpoint = endpointOf(reinterpret_cast<const sockaddr*>(&bound));
        if (endpoint && endpoint->port == port) {
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

// Fails the test function under way, on the main thread.
void failCurrentTest(const QByteArray& message)
{
    if (QTest::currentTestFunction())
        QTest::qFail(message.constData(), __FILE__, __LINE__);
}

void report(const QString& connection)
{
    const QByteArray message = QStringLiteral("network guard: %1 was refused: no server of this test listens there")
                                   .arg(connection)
                                   .toLocal8Bit();
    std::fprintf(stderr, "%s\n", message.constData());
    std::fflush(stderr);
    if (!qApp)
        return;
    if (QThread::currentThread() == qApp->thread()) {
        failCurrentTest(message);
        return;
    }
    // From another thread (a worker's socket, the web engine's network): the failure reaches the
    // main thread before the refusal it reports does.
    QMetaObject::invokeMethod(
        qApp, [message] { failCurrentTest(message); }, Qt::QueuedConnection);
}

} // namespace

namespace NetworkGuard {

void allowPort(quint16 port)
{
    const std::lock_guard lock(guardMutex());
    allowedPorts().insert(port);
}

bool permits(const sockaddr* address)
{
    const std::optional<Endpoint> endpoint = address ? endpointOf(address) : std::nullopt;
    if (!endpoint)
        return true;
    if (isLoopback(endpoint->address)) {
        {
            const std::lock_guard lock(guardMutex());
            if (allowedPorts().count(endpoint->port))
                return true;
        }
        if (listensHere(endpoint->port))
            return true;
    }
    const QString connection = (endpoint->address.protocol() == QAbstractSocket::IPv6Protocol
                                       ? QLatin1Char('[') + endpoint->address.toString() + QLatin1Char(']')
                                       : endpoint->address.toString())
        + QLatin1Char(':') + QString::number(endpoint->port);
    {
        const std::lock_guard lock(guardMutex());
        refused() << connection;
    }
    report(connection);
    return false;
}

QStringList violations()
{
    const std::lock_guard lock(guardMutex());
    return refused();
}

} // namespace NetworkGuard
