#include "tests/support/http_exchange.h"

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString RecordedRequest::queryValue(const QString& name) const
{
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

nlohmann::ordered_json RecordedRequest::json() const
{
    return nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

FakeResponse FakeResponse::json(const nlohmann::ordered_json& value, int status)
{
    return rawJson(QByteArray::fromStdString(value.dump()), status);
}

FakeResponse FakeResponse::rawJson(QByteArray body, int status)
{
    return text(std::move(body), status, "application/json");
}

FakeResponse FakeResponse::text(QByteArray body, int status, QByteArray contentType)
{
    FakeResponse r;
    r.status = status;
    r.body = std::move(body);
    r.headers.append({"Content-Type", std::move(contentType)});
    return r;
}

FakeResponse FakeResponse::empty(int status)
{
    FakeResponse r;
    r.status = status;
    return r;
}

FakeResponse FakeResponse::reply(int status, QByteArray body)
{
    if (body.isEmpty())
        return empty(status);
    if (body.startsWith('<'))
        return text(std::move(body), status, "text/html");
    return rawJson(std::move(body), status);
}

FakeResponse FakeResponse::eventStream(std::vector<Chunk> chunks, bool finish)
{
    FakeResponse r;
    r.streamed = true;
    r.chunks = std::move(chunks);
    r.finishStream = finish;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/event-stream")));
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
    return r;
}

FakeResponse FakeResponse::manual(std::function<void(ResponseWriter*)> onOpen, int status, QByteArray contentType)
{
    FakeResponse r;
    r.status = status;
    r.streamed = true;
    r.finishStream = false;
    r.onOpen = std::move(onOpen);
    r.headers.append({"Content-Type", std::move(contentType)});
    return r;
}

FakeResponse FakeResponse::drop()
{
    FakeResponse r;
    r.dropConnection = true;
    return r;
}

FakeResponse FakeResponse::resetAfterHeaders(int status, quint32 http2ErrorCode)
{
    FakeResponse r;
    r.status = status;
    r.resetStreamWith = http2ErrorCode;
    return r;
}

FakeResponse& FakeResponse::withHeader(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

FakeResponse& FakeResponse::after(qint64 ms)
{
    delayMs = ms;
    return *this;
}

namespace {

constexpr char kH2cAllowed[] = "QT_NETWORK_H2C_ALLOWED";

} // namespace

Http2CleartextOffered::Http2CleartextOffered()
    : m_before(qEnvironmentVariableIsSet(kH2cAllowed) ? std::optional(qgetenv(kH2cAllowed)) : std::nullopt)
{
    qputenv(kH2cAllowed, "1");
}

Http2CleartextOffered::~Http2CleartextOffered()
{
    if (m_before)
        qputenv(kH2cAllowed, *m_before);
    else
        qunsetenv(kH2cAllowed);
}
