// Linked into every test program and the gallery: their connect() stands in for the C library's,
// so that every TCP connection any part of the program tries (Qt's sockets, the web engine's)
// passes the network guard first (tests/support/network_guard.h).
#include "tests/support/network_guard.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <cerrno>

extern "C" int connect(int fd, const struct sockaddr* address, socklen_t length)
{
    using Connect = int (*)(int, const struct sockaddr*, socklen_t);
    static const auto next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    int type = 0;
    socklen_t size = sizeof type;
    const bool stream = getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
    if (stream && !NetworkGuard::permits(address)) {
        errno = ECONNREFUSED;
        return -1;
    }
    return next(fd, address, length);
}
