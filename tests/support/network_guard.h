#pragma once

#include <QStringList>

#include <cstdint>

struct sockaddr;

// Tests talk to no server but their own. A test program refuses every TCP connection to an address
// other than the loopback one, and to a loopback port on which no server of the program listens
// and which no server of the test support ever opened; each such try is written out at once, fails
// the test function that made it, and fails the program (tests/support/network_guard_connect.cpp).
// A test that starts a server in a process of its own names its port with allowPort().
namespace NetworkGuard {

// The port is the test's own: a server it started listens there, or listened (a port closed on
// purpose, to be refused).
void allowPort(quint16 port);
// Whether a connection to address may go ahead; a refused one is recorded.
bool permits(const sockaddr* address);
// The connections refused so far, as "address:port".
QStringList violations();

} // namespace NetworkGuard
