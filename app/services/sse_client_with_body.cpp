#include "app/services/sse_client_with_body.h"

SSEClientWithBody::SSEClientWithBody(QString url, HttpHeaders headers, QString body, MessageCallback onMessage,
    ErrorCallback onError, DoneCallback onDone, PhaseCallback onPhase, QObject* parent)
    : SSEClient(std::move(url), std::move(headers), std::move(onMessage), std::move(onError), std::move(onDone),
        std::move(onPhase), parent)
    , m_body(std::move(body))
{
}

QCoro::Task<> SSEClientWithBody::connect()
{
    return open(m_body.toUtf8());
}
