#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

class ResponseWriter;

// One request as the fake server received it.
struct RecordedRequest {
    QByteArray method;
    QString path;        // percent-decoded
    QByteArray rawPath;  // as sent
    QByteArray rawQuery; // as sent, without "?"
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
    QByteArray body;
    QHash<QString, QString> params; // "{name}" segments of the matched route

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray& name) const;
    QString queryValue(const QString& name) const; // fully decoded
    // The body as JSON (discarded value when it is not JSON).
    nlohmann::ordered_json json() const;
};

// What the fake server answers. A plain response is sent at once (after delayMs); a streamed one
// goes out with chunked transfer encoding, chunk by chunk with the chosen delays; a manual one
// hands a ResponseWriter to the test, which writes when it likes (as it is, not in chunks, when
// the test gave it a Content-Length header).
struct FakeResponse {
    struct Chunk {
        qint64 delayMs = 0;
        QByteArray data;
    };

    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 delayMs = 0;
    bool streamed = false;
    std::vector<Chunk> chunks;
    bool finishStream = true; // false: the stream stays open after the last chunk
    bool dropConnection = false;
    // An HTTP/2 error code (RST_STREAM) that ends the answer right after its headers.
    std::optional<quint32> resetStreamWith;
    std::function<void(ResponseWriter*)> onOpen;

    static FakeResponse json(const nlohmann::ordered_json& value, int status = 200);
    static FakeResponse rawJson(QByteArray body, int status = 200);
    static FakeResponse text(QByteArray body, int status = 200, QByteArray contentType = "text/plain; charset=utf-8");
    static FakeResponse empty(int status = 204);
    // body as a test writes it: none when empty, an HTML page when it starts with "<", else JSON.
    static FakeResponse reply(int status, QByteArray body);
    static FakeResponse eventStream(std::vector<Chunk> chunks, bool finish = true);
    static FakeResponse manual(std::function<void(ResponseWriter*)> onOpen, int status = 200,
                               QByteArray contentType = "text/event-stream");
    // Closes the connection without answering.
    static FakeResponse drop();
    // The status and headers, then a broken transfer, as an HTTP/2 server or proxy that gives up
    // on a stream: over HTTP/2 the stream is reset with http2ErrorCode (2 INTERNAL_ERROR, 1
    // PROTOCOL_ERROR, ...). The fake speaks HTTP/2 only to a client that offers the cleartext
    // upgrade on a new connection (QT_NETWORK_H2C_ALLOWED set in the environment); to any other
    // it sends the status line and cuts the connection.
    static FakeResponse resetAfterHeaders(int status, quint32 http2ErrorCode);

    FakeResponse& withHeader(QByteArray name, QByteArray value);
    FakeResponse& after(qint64 ms);
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest&)>;

// While one lives, every new connection of the process to a plain-HTTP server offers the upgrade
// to HTTP/2 (Qt reads QT_NETWORK_H2C_ALLOWED at each request), so that a
// FakeResponse::resetAfterHeaders answer can reset its stream.
class Http2CleartextOffered {
public:
    Http2CleartextOffered();
    ~Http2CleartextOffered();
    Http2CleartextOffered(const Http2CleartextOffered&) = delete;
    Http2CleartextOffered& operator=(const Http2CleartextOffered&) = delete;

private:
    std::optional<QByteArray> m_before;
};
