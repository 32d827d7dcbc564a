#pragma once

#include "tools/fake-backend/fake_backend.h"

#include <QObject>
#include <QString>

#include <optional>

// The backend's fault switch, for the app's fault tests and for trying faults by hand: it hangs
// (takes requests in and answers none until it wakes, then handles them all, as a stopped process
// does), refuses connections (nothing listens; open connections are cut), answers 401
// "Invalid token" to ID tokens it took until now, drops the messaging sockets, and answers every
// request with one status or with a body that is not JSON. Each fault ends by itself after the
// seconds given, on the app's clock (the answering faults answer /dev/ too while they last). By
// hand, on the loopback address:
//   POST /dev/faults/hang?seconds=N
//   POST /dev/faults/refuse?seconds=N
//   POST /dev/faults/status?code=C&seconds=N          (every request answered C with "{}")
//   POST /dev/faults/garbage?seconds=N                (every request answered 200, not JSON)
//   POST /dev/faults/unauthorized[?token=ID_TOKEN]   (every token issued so far without one)
//   POST /dev/faults/drop-sockets[?seconds=N]        (handshakes refused for N s afterwards)
class FaultArea : public FakeBackendArea {
public:
    void install(FakeBackend& backend) override;

    void hang(qint64 ms);
    void refuse(qint64 ms);
    // Answers every request with response for ms.
    void answerEverything(const FakeResponse& response, qint64 ms);
    // Refuses idToken, or every ID token issued so far.
    void refuseTokens(const std::optional<QString>& idToken = std::nullopt);
    // Cuts every messaging socket; for ms afterwards handshakes are refused.
    void dropSockets(qint64 ms = 0);
    bool isHanging() const;

private:
    // Runs end after ms on the clock seam, unless a later fault of the same kind replaced it.
    void endAfter(qint64 ms, quint64& generation, std::function<void()> end);

    FakeBackend* m_backend = nullptr;
    QObject m_context;
    quint64 m_hangGeneration = 0;
    quint64 m_refuseGeneration = 0;
    quint64 m_socketGeneration = 0;
    quint64 m_answerGeneration = 0;
};
