#pragma once

#include "app/services/sse_client.h"

// The event-stream client of the companion's replies: a POST with a JSON body.
class SSEClientWithBody : public SSEClient {
    Q_OBJECT
public:
    // body is the JSON text sent, encoded as UTF-8.
    SSEClientWithBody(QString url, HttpHeaders headers, QString body, MessageCallback onMessage, ErrorCallback onError,
        DoneCallback onDone, PhaseCallback onPhase = {}, QObject* parent = nullptr);

    const QString& body() const { return m_body; }

    // Sends the request and, on status 200, starts reading. Completes when reading has been set
    // up or the failure has been reported through onError; never raises. One call per client.
    virtual QCoro::Task<> connect();

private:
    QString m_body;
};
