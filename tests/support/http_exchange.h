#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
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

    FakeResponse& withHeader(QByteArray name, QByteArray value);
    FakeResponse& after(qint64 ms);
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest&)>;
