/*
 * Drives the messaging connection against a local fake backend and checks what it emits, when it
 * reconnects and what it logs. A Messaging object signs the demo user in, points the app at the
 * backend and collects the service's signals in lists; a test then connects, pushes frames or cuts
 * sockets, and compares those lists with the requests the backend recorded. Retries and time-outs
 * run on a clock the test moves itself, while the sockets answer in real time, so each clock step
 * is followed by a wait for the traffic it caused. The service and the user session are singletons
 * shared by the tests, which is why Messaging disconnects the service when it goes. QuietPeer
 * takes the backend's place where protocol pings must be counted or left unanswered.
 */
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/services/api/dm_service.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/messaging/chime_messaging_service.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/log_capture.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/messaging_socket_area.h"

#include <QCryptographicHash>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <stdexcept>

namespace {

// Serves both to replace the backend's answer and to count fetches: an attempt to connect shows up
// as one request to this path.
constexpr auto kCredentialsPath = "/dm/websocket-credentials";

// Lets a test body, which is no coroutine, use an awaitable call like a plain one. The task is
// moved on into the waiting helper, so the caller's copy is spent.
template <class T> T messagingWait(QCoro::Task<T> task)
{
    return TaskTest::waitForTask(std::move(task));
}

// A message as a row of a table: id|channel|sender|content|created|edited ("-" for no edit time).
QString messagingRow(const DMMessage& message)
{
    // The fields are joined without escaping, so contents must hold no '|' where a test splits the
    // row again with section(). Empty fields stay visible: a message with nothing but a creation
    // time gives "||||time|-".
    return QStringList { message.messageId, message.channelId, message.senderId, message.content,
        message.createdAt.toString(), message.editedAt ? message.editedAt->toString() : QStringLiteral("-") }
        .join(QLatin1Char('|'));
}

// A channel-message event of the messaging service; the payload as JSON text, as the service
// sends it, or as an object.
QString messagingEvent(const char* type, const Json& payload, bool payloadAsText = true, const Json& headers = {})
{
    Json head = { { "x-amz-chime-event-type", type }, { "x-amz-chime-message-type", "STANDARD" } };
    // Given headers are added to the two defaults and win over them on the same key. Leaving the
    // argument out adds nothing.
    if (headers.is_object())
        head.update(headers);
    // A text payload is encoded twice: dump() turns it into a string, and the outer dump escapes
    // that string's quotes. The receiver therefore has to parse the frame and then the payload;
    // the object form needs one parse only.
    return WireJson::dump(Json { { "Headers", head }, { "Payload", payloadAsText ? Json(payload.dump()) : payload } });
}

// The channel is fixed to ch-1 and there is no LastEditedTimestamp, so an edit event built from
// this payload carries no edit time unless the test adds one.
Json messagingPayload(const QString& messageId, const QString& senderArn, const QString& content)
{
    return { { "ChannelArn", MessagingSocketArea::channelArn(QStringLiteral("ch-1")) }, { "MessageId", messageId },
        { "Content", content }, { "Sender", { { "Arn", senderArn } } },
        { "CreatedTimestamp", "2026-01-14T09:30:00.123Z" } };
}

// The fake backend with the demo user signed in (the session holds the token and the id, as the
// sign-in leaves them), the app pointed at it, and everything the messaging connection says
// collected.
class Messaging {
public:
    // The backend listens before its address is handed to the app. The signals are connected last,
    // so whatever the service emits while the session is being filled is not collected.
    Messaging()
    {
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        me = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        // The id is read back from the token just issued. It is the key under which the socket
        // area finds this user's sockets, frames and close codes.
        myId = backend.area<CognitoArea>().validateIdToken(me)->userId;
        messagingWait(UserSession::instance().saveToken(me));
        UserSession::instance().saveUserId(myId);
        ChimeMessagingService* s = &service;
        // The context object is the receiver of all six connections, so they end with it. The
        // service outlives this fixture, and the lambdas capture this.
        QObject::connect(s, &ChimeMessagingService::messageStream, &context,
            [this](const DMMessage& m) { messages << QStringLiteral("message|") + messagingRow(m); });
        QObject::connect(s, &ChimeMessagingService::messageUpdatedStream, &context,
            [this](const DMMessage& m) { messages << QStringLiteral("updated|") + messagingRow(m); });
        // Deletion and redaction share one signal and differ only in its flag; the prefix keeps
        // them apart in the list.
        QObject::connect(s, &ChimeMessagingService::messageDeletedStream, &context, [this](const DMMessage& m, bool r) {
            messages << (r ? QStringLiteral("redacted|") : QStringLiteral("deleted|")) + messagingRow(m);
        });
        QObject::connect(s, &ChimeMessagingService::errorStream, &context, [this](const QString& e) { errors << e; });
        QObject::connect(s, &ChimeMessagingService::connectionStream, &context, [this](bool c) { connection << c; });
        QObject::connect(s, &ChimeMessagingService::reconnected, &context, [this] { ++reconnections; });
    }
    ~Messaging()
    {
        // Must run while the backend and the lists still exist: disconnecting drops the socket and
        // any pending retry, which would otherwise carry over into the next test through the
        // singleton.
        service.disconnect();
        EnvConfig::setApiBaseUrlOverride({});
    }

    MessagingSocketArea& sockets() { return backend.area<MessagingSocketArea>(); }
    int credentialRequests() { return int(backend.server().requestsTo(kCredentialsPath).size()); }
    QList<RecordedRequest> handshakes()
    {
        // Only requests that ask for the WebSocket upgrade count; the header value is compared in
        // lower case because its spelling is free. The order of the recorded requests is kept, so
        // the last entry belongs to the latest attempt.
        QList<RecordedRequest> upgrades;
        for (const RecordedRequest& r : backend.server().requestsTo(QStringLiteral("/connect"))) {
            if (r.header("Upgrade").toLower() == "websocket")
                upgrades << r;
        }
        return upgrades;
    }

    // Blocks until the attempt has ended; false means that it ended without an open socket.
    bool connect(const QString& token) { return messagingWait(service.connect(token)); }

    // Moves the clock while no answer of the local server is on its way, then lets the sockets
    // answer until settled holds and the answers that followed arrive.
    void advance(qint64 ms, const std::function<bool()>& settled = {})
    {
        // These helpers throw instead of using QVERIFY, which would only return from the helper
        // and let the test run on with a broken state.
        if (!ServerTime::run(f.clock, ms))
            throw std::runtime_error("the local server did not answer in time");
        // The condition is polled in real time with the event loop running, because the clock step
        // only starts the work and the local sockets finish it. Without a condition the step is
        // followed by the final settling alone, which suits checks that nothing happened.
        if (settled && !QTest::qWaitFor(settled))
            throw std::runtime_error("the connection did not settle");
        if (!ServerTime::settle())
            throw std::runtime_error("the local server did not answer in time");
    }

    // Sends frames to the user's socket, then a marker message, and waits for the marker: every
    // frame before it has been handled.
    void deliver(const QStringList& frames)
    {
        // Frames of one socket arrive in the order they were sent. Once the marker is through, a
        // frame that emitted nothing is known to have been ignored, with no need to wait out a
        // delay. The user must have an open socket, or the marker never comes.
        for (const QString& frame : frames)
            sockets().sendFrame(myId, frame);
        const QString otherArn = MessagingSocketArea::userArn(QStringLiteral("marker"));
        // The marker is sent in another user's name, since the service skips the user's own new
        // messages.
        sockets().sendFrame(
            myId, messagingEvent("CREATE_CHANNEL_MESSAGE", messagingPayload(QStringLiteral("marker"), otherArn, "")));
        // Only the last entry is compared, as the messages from the tested frames stand before the
        // marker.
        if (!QTest::qWaitFor(
                [this] { return !messages.isEmpty() && messages.constLast().startsWith("message|marker|"); }))
            throw std::runtime_error("the marker did not arrive");
        // With the marker gone the list holds just what the tested frames produced.
        messages.removeLast();
    }

    ApiTestFixture f;
    FakeBackend backend;
    ChimeMessagingService& service = ChimeMessagingService::instance();
    // Declared after the backend and so destroyed before it: sockets closing as the backend goes
    // away no longer reach the lambdas.
    QObject context;
    QString me;
    QString myId;
    // Rows in order of arrival across the three message signals, each prefixed with message,
    // updated, deleted or redacted.
    QStringList messages;
    QStringList errors;
    // One entry per reported change, so a drop and a return read true, false, true. A list of one
    // true also proves that the socket was not lost in between.
    QList<bool> connection;
    // Counts sockets that came back after a loss; a user's first connection is expected to leave
    // it at 0.
    int reconnections = 0;
};

// A WebSocket peer on a port of its own: it takes the handshake and then sends nothing. It
// answers the protocol's pings when told to, as a live peer does; otherwise it is a network gone
// without a word.
class QuietPeer : public QObject {
public:
    explicit QuietPeer(bool answersPings)
        : m_answersPings(answersPings)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied each time. The sockets are children of the server and live as long as it
            // does.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                m_buffers.insert(socket, {});
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    // No port is given, so the system picks a free one; port() is useful only after this has
    // succeeded.
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    int pings() const { return m_pings; }
    int connections() const { return m_connections; }

private:
    // TCP delivers bytes in pieces of any size, so they are gathered per socket and consumed only
    // when a whole unit is there: first the handshake up to its blank line, then frame by frame.
    // An incomplete unit stays in the buffer until the next readyRead.
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!m_open.contains(socket)) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            // The request's headers are not complete yet; the next piece is appended to what is
            // kept here.
            if (end < 0)
                return;
            QByteArray key;
            for (const QByteArray& line : buffer.left(end).split('\n')) {
                if (line.toLower().startsWith("sec-websocket-key:"))
                    key = line.mid(line.indexOf(':') + 1).trimmed();
            }
            // Removes the headers and the four bytes of the blank line. Anything after them
            // already belongs to the first frame and is handled by the loop below in this same
            // call.
            buffer.remove(0, end + 4);
            // The WebSocket standard's proof of a handshake: the client's key, still as the Base64
            // text it came in, followed by the standard's fixed GUID, hashed with SHA-1 and
            // encoded as Base64. A client rejects the upgrade if the value does not match.
            const QByteArray accept
                = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                      .toBase64();
            socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: "
                + accept + "\r\n\r\n");
            // From here on the bytes of this socket are read as frames, not as a handshake.
            m_open.insert(socket);
        }
        // Frames from the client: short ones only (pings, a close), always masked.
        while (buffer.size() >= 6) {
            // A masked short frame has two header bytes and four bytes of mask key, hence the
            // minimum of 6; a ping without payload is exactly that long. The low four bits of the
            // first byte are the opcode.
            const int opcode = quint8(buffer[0]) & 0x0F;
            // The top bit of the second byte is the mask flag and is cut off. A remaining 126 or
            // 127 would announce a longer length field, which this reader does not take.
            const int length = quint8(buffer[1]) & 0x7F;
            // A frame with a payload of 4 needs 10 bytes; with fewer in the buffer the rest is
            // awaited.
            if (length > 125 || buffer.size() < 6 + length)
                return;
            QByteArray payload = buffer.mid(6, length);
            // Undoes the client's masking: each payload byte is XORed with one of the four key
            // bytes at offsets 2 to 5, taken in turn.
            for (int i = 0; i < length; ++i)
                payload[i] = char(payload[i] ^ buffer[2 + i % 4]);
            // Consumed before the opcode is looked at, since a skipped frame left in the buffer
            // would be read again without end.
            buffer.remove(0, 6 + length);
            // Opcode 9 is a ping; other frames, such as a close, get no reply.
            if (opcode != 0x9)
                continue;
            // Counted whether or not it is answered, so a test can see that a silent peer was
            // asked.
            ++m_pings;
            // 0x8A is a final frame with the pong opcode. The length byte has no mask flag,
            // because a server sends unmasked, and the payload is the ping's own, which is what
            // ties the answer to the question.
            if (m_answersPings)
                socket->write(QByteArray(1, char(0x8A)) + QByteArray(1, char(payload.size())) + payload);
        }
    }

    QTcpServer m_server;
    bool m_answersPings = false;
    int m_pings = 0;
    int m_connections = 0;
    // Bytes received per socket that do not yet form a complete handshake or frame.
    QHash<QTcpSocket*, QByteArray> m_buffers;
    // Sockets whose handshake has been answered.
    QSet<QTcpSocket*> m_open;
};

} // namespace

// Qt Test runs the private slots one by one, and a slot with a partner ending in _data once for
// each row of it. A test that needs the connection builds its own Messaging, so requests, frames
// and signals are counted from zero.
class TestChimeMessagingService : public QObject {
    Q_OBJECT

private slots:
    // The address carries the nine signed keys and is accepted by the backend, which recomputes
    // the signature; connecting again while open fetches nothing and keeps the one socket.
    void connectsOnASignedAddress()
    {
        Messaging m;
        QVERIFY(m.connect(m.me));
        QVERIFY(m.service.isConnected());
        QCOMPARE(m.connection, QList<bool> { true });
        QCOMPARE(m.credentialRequests(), 1);
        QCOMPARE(m.handshakes().size(), 1);
        QStringList keys;
        // The items come in the order of the address; they are sorted below so that only the set
        // of keys matters.
        for (const auto& [key, value] : m.handshakes().constFirst().query.queryItems())
            keys << key;
        keys.sort();
        // Written in sorted order, in which capitals come before small letters: the two plain keys
        // stand last.
        QCOMPARE(keys,
            QStringList({ "X-Amz-Algorithm", "X-Amz-Credential", "X-Amz-Date", "X-Amz-Expires", "X-Amz-Security-Token",
                "X-Amz-Signature", "X-Amz-SignedHeaders", "sessionId", "userArn" }));
        QCOMPARE(m.handshakes().constFirst().queryValue("userArn"), MessagingSocketArea::userArn(m.myId));
        QCOMPARE(m.sockets().openSocketCount(m.myId), 1);

        // Connecting again reports success from the socket already open, so both counts stay at 1.
        QVERIFY(m.connect(m.me));
        QCOMPARE(m.credentialRequests(), 1);
        QCOMPARE(m.sockets().openSocketCount(m.myId), 1);
        QCOMPARE(m.errors, QStringList());
    }

    // Credentials not had end the attempt with their reason; while the user is signed in it is
    // tried again a second later, whatever the reason (the backend may be down, or the network).
    void refusedCredentials_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // An unfinished JSON object holding only the endpoint and the ARN; the rows append the
        // fields they need and close it.
        const QByteArray keys = "\"endpoint\":\"http://127.0.0.1:9\",\"user_arn\":\"arn:x/user/u\"";
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"Database down"})") << "Database down";
        QTest::newRow("not registered") << 403 << QByteArray(R"({"message":"Not registered"})") << "Not registered";
        QTest::newRow("no keys") << 200 << "{" + keys + "}"
                                 << "WebSocket credentials missing or expired";
        // A field that is present but empty is treated like a missing one.
        QTest::newRow("empty secret") << 200
                                      << "{" + keys
                + R"(,"access_key_id":"A","secret_access_key":"","session_token":"T"})"
                                      << "WebSocket credentials missing or expired";
        QTest::newRow("no session token") << 200 << "{" + keys + R"(,"access_key_id":"A","secret_access_key":"S"})"
                                          << "WebSocket credentials missing or expired";
        // The keys are complete here, but the expiry falls on the day before the date at which the
        // tests' clock stands.
        QTest::newRow("expired") << 200
                                 << "{" + keys
                + R"(,"access_key_id":"A","secret_access_key":"S","session_token":"T","expiration":"2026-01-14T10:59:59Z"})"
                                 << "WebSocket credentials missing or expired";
        // All keys are filled in, so the attempt gets as far as reading the endpoint and fails
        // there, with a reason that names the address.
        QTest::newRow("endpoint without a host")
            << 200
            << QByteArray("{\"endpoint\":\"https://\",\"user_arn\":\"u\",\"access_key_id\":\"A\","
                          "\"secret_access_key\":\"S\",\"session_token\":\"T\"}")
            << "Connection error: Invalid endpoint URL: cannot extract host from https://";
    }
    void refusedCredentials()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Messaging m;
        // Replaces the backend's own answer for this path and has to be in place before connect
        // fetches it.
        m.backend.server().on("GET", kCredentialsPath, FakeResponse::json(WireJson::parse(body), status));
        QVERIFY(!m.connect(m.me));
        // value(0) gives an empty string when nothing was reported, so the comparison fails
        // instead of reading past the end.
        QCOMPARE(m.errors.value(0), error);
        QCOMPARE(m.credentialRequests(), 1);
        QVERIFY(!m.service.isConnected());
        // One millisecond short of the retry delay: no second request may have been made.
        m.advance(999);
        QCOMPARE(m.credentialRequests(), 1);
        m.advance(1, [&] { return m.credentialRequests() == 2; });
        // Signed out, it stops.
        TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
        // Taken after the sign-out, so a retry that was made before it does not count. The 180 s
        // that follow are far longer than the first six retry delays together (1 + 2 + 4 + 8 + 16
        // + 30 = 61 s), so a surviving retry would show.
        const int asked = m.credentialRequests();
        m.advance(180'000);
        QCOMPARE(m.credentialRequests(), asked);
    }

    // A handshake that is never answered ends after the opening time-out as a failed connection,
    // which is retried.
    void aSilentHandshakeTimesOut()
    {
        Messaging m;
        // The system accepts the TCP connection, but nobody reads the request, so the upgrade
        // stays unanswered.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const Json credentials = { { "endpoint", QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()) },
            { "user_arn", MessagingSocketArea::userArn(m.myId) }, { "access_key_id", "A" },
            { "secret_access_key", "S" }, { "session_token", "T" } };
        m.backend.server().on("GET", kCredentialsPath, FakeResponse::json(credentials));
        // Only started, not waited for: the attempt can end only once the clock is moved further
        // down.
        const auto connecting = TaskTest::start(m.service.connect(m.me));
        // The clock may move only when the socket is on its way; time passed before that would not
        // count towards the opening time-out.
        QVERIFY(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }));
        m.advance(ChimeMessagingService::kOpenTimeoutMs - 1);
        QVERIFY(!connecting.done());
        m.advance(1, [&] { return connecting.done(); });
        QVERIFY(!connecting.result());
        QCOMPARE(m.errors, QStringList { "WebSocket connection failed: timed out" });
        // The failure is followed by the usual first retry after one second, seen as a second
        // fetch.
        m.advance(1000, [&] { return m.credentialRequests() == 2; });
    }

    // Events of the messaging service, as text or object payloads in either spelling, become
    // messages on their streams; the user's own new messages are skipped, its edits are not;
    // anything else is ignored and the socket stays.
    void events_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("emitted");
        const QString other = MessagingSocketArea::userArn(QStringLiteral("u-2"));
        // The user's id is known only once a Messaging exists, which is after the rows are made.
        // The rows hold placeholders that the test fills in.
        const QString mine = QStringLiteral("{me}");
        const Json hello = messagingPayload("m-1", other, QStringLiteral("Hello"));
        // Ends with a bar so that each row can append its edit time, or "-" for none.
        const QString helloRow = "m-1|ch-1|u-2|Hello|2026-01-14T09:30:00.123Z|";
        // The time at which the tests' clock stands; messages without a readable date are expected
        // to carry it.
        const QString now = IsoDateTime::fromDateTime(QDateTime(QDate(2026, 1, 15), QTime(12, 0))).toString();
        Json edited = hello;
        edited["LastEditedTimestamp"] = "2026-01-14T09:31:00.000Z";
        Json undated = hello;
        undated["CreatedTimestamp"] = "yesterday";
        Json editUndated = hello;
        editUndated["LastEditedTimestamp"] = "later";
        Json noChannel = hello;
        noChannel.erase("ChannelArn");

        QTest::newRow("new, text payload")
            << messagingEvent("CREATE_CHANNEL_MESSAGE", hello) << "message|" + helloRow + "-";
        QTest::newRow("new, object payload")
            << messagingEvent("CREATE_CHANNEL_MESSAGE", hello, false) << "message|" + helloRow + "-";
        QTest::newRow("new, other spelling")
            << messagingEvent("CreateChannelMessage", hello) << "message|" + helloRow + "-";
        // A creation time that cannot be read is replaced by the present time, not by an empty
        // one.
        QTest::newRow("new, created no date")
            << messagingEvent("CREATE_CHANNEL_MESSAGE", undated) << "message|m-1|ch-1|u-2|Hello|" + now + "|-";
        QTest::newRow("edit") << messagingEvent("UPDATE_CHANNEL_MESSAGE", edited)
                              << "updated|" + helloRow + "2026-01-14T09:31:00.000Z";
        QTest::newRow("edit, other spelling") << messagingEvent("UpdateChannelMessage", edited, false)
                                              << "updated|" + helloRow + "2026-01-14T09:31:00.000Z";
        // An edit without any edit time is stamped with the present time.
        QTest::newRow("edit, no edit time")
            << messagingEvent("UPDATE_CHANNEL_MESSAGE", hello) << "updated|" + helloRow + now;
        // An edit time that is there but unreadable leaves the message without one, unlike the
        // missing time in the row above.
        QTest::newRow("edit, edit time no date")
            << messagingEvent("UPDATE_CHANNEL_MESSAGE", editUndated) << "updated|" + helloRow + "-";
        // An empty expectation means that no signal is emitted.
        QTest::newRow("own new message") << messagingEvent(
            "CREATE_CHANNEL_MESSAGE", messagingPayload("m-2", mine, "Hi"))
                                         << "";
        // The same sender and message as in the row above, but as an edit it is passed on.
        QTest::newRow("own edit") << messagingEvent("UPDATE_CHANNEL_MESSAGE", messagingPayload("m-2", mine, "Hi"))
                                  << "updated|m-2|ch-1|{myId}|Hi|2026-01-14T09:30:00.123Z|" + now;
        // The channel ARN in the headers is the fallback for a payload that has none; with
        // neither, as in the next row, the message is still emitted, with an empty channel.
        QTest::newRow("channel from the header") << messagingEvent("CREATE_CHANNEL_MESSAGE", noChannel, true,
            Json { { "x-amz-chime-channel-arn", MessagingSocketArea::channelArn("ch-h") } })
                                                 << "message|m-1|ch-h|u-2|Hello|2026-01-14T09:30:00.123Z|-";
        QTest::newRow("no channel") << messagingEvent("CREATE_CHANNEL_MESSAGE", noChannel)
                                    << "message|m-1||u-2|Hello|2026-01-14T09:30:00.123Z|-";
        // Nothing in the payload is mandatory: each text field becomes empty and the creation time
        // is the clock's.
        QTest::newRow("empty payload") << messagingEvent("CREATE_CHANNEL_MESSAGE", Json::object())
                                       << "message|||||" + now + "|-";
        // Values of an unexpected type count as absent. The number given as the creation time is
        // not converted, so the present time is used, and a sender that is plain text yields no
        // id.
        QTest::newRow("fields of other types") << messagingEvent("CREATE_CHANNEL_MESSAGE",
            Json { { "MessageId", 5 }, { "Content", Json::object() }, { "Sender", "u-2" },
                { "CreatedTimestamp", 1700000000 } })
                                               << "message|||||" + now + "|-";
        QTest::newRow("delete") << messagingEvent("DELETE_CHANNEL_MESSAGE", hello) << "deleted|" + helloRow + "-";
        QTest::newRow("redact, other spelling")
            << messagingEvent("RedactChannelMessage", hello) << "redacted|" + helloRow + "-";
        QTest::newRow("session established") << messagingEvent("SESSION_ESTABLISHED", Json::object()) << "";
        QTest::newRow("other event") << messagingEvent("CREATE_CHANNEL_MEMBERSHIP", hello) << "";
        QTest::newRow("no event type") << WireJson::dump(Json { { "Headers", Json::object() }, { "Payload", "{}" } })
                                       << "";
        QTest::newRow("headers not an object")
            << WireJson::dump(Json { { "Headers", "x" }, { "Payload", "{}" } }) << "";
        QTest::newRow("payload a number") << WireJson::dump(
            Json { { "Headers", { { "x-amz-chime-event-type", "CREATE_CHANNEL_MESSAGE" } } }, { "Payload", 5 } })
                                          << "";
        // The text is valid JSON, but a list, so there are no fields to read and the event is
        // dropped.
        QTest::newRow("payload text not an object") << WireJson::dump(
            Json { { "Headers", { { "x-amz-chime-event-type", "CREATE_CHANNEL_MESSAGE" } } }, { "Payload", "[1]" } })
                                                    << "";
        QTest::newRow("legacy typing") << R"({"type":"TYPING","channel_id":"ch-1"})"
                                       << "";
        QTest::newRow("neither form") << R"({"hello":"there"})"
                                      << "";
        QTest::newRow("a list") << "[1,2]"
                                << "";
        QTest::newRow("not json") << "garbage{"
                                  << "";
    }
    void events()
    {
        QFETCH(QString, frame);
        QFETCH(QString, emitted);
        Messaging m;
        QVERIFY(m.connect(m.me));
        // Replaced as text inside JSON that is already encoded, so the ARN must hold nothing that
        // JSON would have to escape.
        frame.replace("{me}", MessagingSocketArea::userArn(m.myId));
        emitted.replace("{myId}", m.myId);
        m.deliver({ frame });
        QCOMPARE(m.messages, emitted.isEmpty() ? QStringList() : QStringList { emitted });
        QVERIFY(m.service.isConnected());
        // A single true shows that the frame did not make the service drop the socket and open
        // another; the one fetch confirms it.
        QCOMPARE(m.connection, QList<bool> { true });
        QCOMPARE(m.credentialRequests(), 1);
        QCOMPARE(m.errors, QStringList());
    }

    // A binary frame and a text that is no JSON are logged as parse errors and ignored; the
    // connection stays up.
    void unreadableFramesAreLoggedAndIgnored()
    {
        Messaging m;
        QVERIFY(m.connect(m.me));
        // Starts after the connection is up; only lines written from here on are compared.
        LogCapture log;
        // The length is passed explicitly because the data begins with a zero byte, at which a
        // plain C string would end. These 4 bytes are the count in the expected log line.
        m.sockets().sendBinaryFrame(m.myId, QByteArray("\x00\x01{}", 4));
        // The marker sent by deliver also proves that the binary frame before it has been handled.
        // The text is 8 characters long, as the log line says; its content is not logged.
        m.deliver({ QStringLiteral("garbage{") });
        QCOMPARE(m.messages, QStringList());
        QVERIFY(m.service.isConnected());
        QCOMPARE(m.sockets().openSocketCount(m.myId), 1);
        QCOMPARE(log.linesStartingWith(QStringLiteral("DM_WS: Error parsing message: ")),
            QStringList({ QStringLiteral("DM_WS: Error parsing message: a binary frame (4 bytes)"),
                QStringLiteral("DM_WS: Error parsing message: not a JSON object (8 characters)") }));
    }

    // A frame past the limit is never read into a message: the socket closes instead.
    void anOversizedFrameClosesTheSocket()
    {
        Messaging m;
        QVERIFY(m.connect(m.me));
        // The content alone is as long as the limit, so the JSON around it takes the frame past
        // it.
        const QString huge(int(ChimeMessagingService::kMaxIncomingBytes), QLatin1Char('x'));
        // Sent directly and not through deliver, which would wait for a marker that a closed
        // socket can no longer receive.
        m.sockets().sendFrame(m.myId,
            messagingEvent(
                "CREATE_CHANNEL_MESSAGE", messagingPayload("m-big", MessagingSocketArea::userArn("u-2"), huge)));
        QTRY_VERIFY(!m.service.isConnected());
        QCOMPARE(m.messages, QStringList());
    }

    // The rows fix the rule for ids: the part after the first part equal to the marker, or the
    // last part when the marker is absent or has nothing after it. So "x/channel/ch-1/extra" gives
    // ch-1, while "ch-1", which has no slash at all, is its own id.
    void idsFromArns_data()
    {
        QTest::addColumn<QString>("arn");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("id");
        QTest::newRow("channel") << "arn:aws:chime:us-east-1:1:app-instance/a/channel/ch-1"
                                 << "channel"
                                 << "ch-1";
        QTest::newRow("user") << "arn:aws:chime:us-east-1:1:app-instance/a/user/u-1"
                              << "user"
                              << "u-1";
        QTest::newRow("parts after the id") << "x/channel/ch-1/extra"
                                            << "channel"
                                            << "ch-1";
        QTest::newRow("first marker wins") << "channel/a/channel/b"
                                           << "channel"
                                           << "a";
        QTest::newRow("no marker") << "arn:x/app-instance/a/bot/b-1"
                                   << "user"
                                   << "b-1";
        // The marker is found but no part follows it, so the last part, the marker itself, is
        // returned.
        QTest::newRow("marker last") << "arn:x/channel"
                                     << "channel"
                                     << "channel";
        QTest::newRow("no slash") << "ch-1"
                                  << "channel"
                                  << "ch-1";
        QTest::newRow("empty") << ""
                               << "user"
                               << "";
    }
    void idsFromArns()
    {
        QFETCH(QString, arn);
        QFETCH(QString, marker);
        QFETCH(QString, id);
        QCOMPARE(ChimeMessagingService::idFromArn(arn, marker), id);
    }

    // Messages another user sends through the backend arrive with the ids of the REST calls; the
    // user's own message does not, its own edit does.
    void messagesThroughTheBackend()
    {
        Messaging m;
        // The account must exist before its sign-in below can issue a token.
        m.backend.area<CognitoArea>().addAccount(QStringLiteral("sam@talvio.app"), QStringLiteral("Password1!"));
        const QString sam = m.backend.area<CognitoArea>().signInIdToken(QStringLiteral("sam@talvio.app"));
        const QString samId = m.backend.area<CognitoArea>().validateIdToken(sam)->userId;
        // Both have come by once, so each can reach the other.
        QVERIFY(messagingWait(FriendRequestService::instance().getFriends(m.me)).success());
        QVERIFY(messagingWait(FriendRequestService::instance().getFriends(sam)).success());
        // The channel is set up before the socket is opened, so only the messages and the edit
        // that follow can produce events.
        const auto channel = messagingWait(DMService::instance().getOrCreateDirectChannel(samId, m.me));
        QVERIFY(channel.success());
        const QString channelId = channel.data()->channelId;
        QVERIFY(m.connect(m.me));

        // Sent before the other user's message, so if it were not skipped it would be the first
        // row in the list.
        const auto mine = messagingWait(DMService::instance().sendMessage(channelId, QStringLiteral("Hi Sam"), m.me));
        QVERIFY(mine.success());
        const auto theirs
            = messagingWait(DMService::instance().sendMessage(channelId, QStringLiteral("Hi there ✨"), sam));
        QVERIFY(theirs.success());
        QTRY_COMPARE(m.messages.size(), 1);
        // The first five fields only: the two times are set by the backend and are not compared.
        QCOMPARE(m.messages[0].section('|', 0, 4),
            QStringList({ "message", theirs.data()->messageId, channelId, samId, "Hi there ✨" }).join('|'));

        // The edit arrives although the new message did not, and under the id that the sending
        // call returned.
        const auto edit = messagingWait(DMService::instance().editMessage(
            channelId, QStringLiteral("Hi Sam!"), std::nullopt, mine.data()->messageId, m.me));
        QVERIFY(edit.success());
        QTRY_COMPARE(m.messages.size(), 2);
        QCOMPARE(m.messages[1].section('|', 0, 4),
            QStringList({ "updated", mine.data()->messageId, channelId, m.myId, "Hi Sam!" }).join('|'));
    }

    // The backend's legacy PING every 30 s is answered with a bare PONG; a typing frame is written
    // byte for byte, and only once the user's ARN is known.
    void pingAndTyping()
    {
        Messaging m;
        // Not connected yet, so this must write nothing; the PONG standing alone in the list of
        // frames below proves it.
        m.service.sendTypingIndicator(QStringLiteral("ch-1"));
        QVERIFY(m.connect(m.me));
        m.advance(MessagingSocketArea::kPingIntervalMs, [&] { return !m.sockets().framesFrom(m.myId).isEmpty(); });
        QCOMPARE(m.sockets().framesFrom(m.myId), QStringList { R"({"type":"PONG"})" });

        m.service.sendTypingIndicator(QStringLiteral("ch-1"));
        QTRY_COMPARE(m.sockets().framesFrom(m.myId).size(), 2);
        // Compared as text, so the order of the keys and the absence of spaces count as well.
        QCOMPARE(m.sockets().framesFrom(m.myId).constLast(),
            R"({"type":"TYPING","channel_id":"ch-1","user_arn":")" + MessagingSocketArea::userArn(m.myId) + R"("})");

        m.service.disconnect();
        m.service.sendTypingIndicator(QStringLiteral("ch-1"));
        // A frame written before the close would reach the backend ahead of it. Once the close
        // code is there, the count of 2 is final and the typing call after disconnect has written
        // nothing.
        QTRY_COMPARE(m.sockets().closeCodes(m.myId), QList<int> { 1000 });
        QCOMPARE(m.sockets().framesFrom(m.myId).size(), 2);
    }

    // A socket the backend drops is back a second later, signed with fresh credentials and a new
    // session id, and says it reconnected; nothing is reported as an error.
    void aDroppedSocketComesBack()
    {
        Messaging m;
        QVERIFY(m.connect(m.me));
        // Kept as a copy, to be compared with the handshake of the socket that replaces this one.
        const RecordedRequest first = m.handshakes().constFirst();
        QCOMPARE(m.sockets().cut(m.myId), 1);
        // The drop must have been noticed before the clock moves, because the retry delay starts
        // with it.
        QTRY_COMPARE(m.connection, QList<bool>({ true, false }));
        m.advance(999);
        QCOMPARE(m.credentialRequests(), 1);
        m.advance(1, [&] { return m.service.isConnected(); });
        QCOMPARE(m.credentialRequests(), 2);
        QCOMPARE(m.handshakes().size(), 2);
        const RecordedRequest second = m.handshakes().constLast();
        QVERIFY(second.queryValue("sessionId") != first.queryValue("sessionId"));
        // A different credential shows that the reconnect signs with newly fetched keys and does
        // not reuse the first set.
        QVERIFY(second.queryValue("X-Amz-Credential") != first.queryValue("X-Amz-Credential"));
        QCOMPARE(m.connection, QList<bool>({ true, false, true }));
        QCOMPARE(m.reconnections, 1);
        QCOMPARE(m.errors, QStringList());
        QCOMPARE(m.sockets().openSocketCount(m.myId), 1);
        // One row for one event shows that the new socket is wired up, and only once.
        m.deliver({ messagingEvent("CREATE_CHANNEL_MESSAGE",
            messagingPayload("m-9", MessagingSocketArea::userArn("u-2"), QStringLiteral("after"))) });
        QCOMPARE(m.messages.size(), 1);
    }

    // While the service stays out of reach the reconnects come 1, 2, 4, 8 and 16 s apart, then every
    // 30 s, never longer: the connection never gives up while the user is signed in. A screen
    // connecting, the network coming back or the app being resumed starts afresh at once, and the
    // count begins again.
    void anOutageBacksOffToThirtySecondsAndNeverGivesUp_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("a screen connects") << "connect";
        QTest::newRow("the network is back") << "network";
        QTest::newRow("the app is resumed") << "resume";
        QTest::newRow("the next 30 s come") << "wait";
    }
    void anOutageBacksOffToThirtySecondsAndNeverGivesUp()
    {
        QFETCH(QString, trigger);
        Messaging m;
        QVERIFY(m.connect(m.me));
        // Set before the cut, so that the very first retry already meets the outage.
        m.sockets().setOutage(true);
        m.sockets().cut(m.myId);
        QTRY_COMPARE(m.connection, QList<bool>({ true, false }));
        int failures = 0;
        // Each delay doubles the one before; after 16 s the doubled value would be 32 s and is
        // held at 30 s. The repeated 30 s show that it neither grows further nor stops.
        for (const qint64 delay : { 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000 }) {
            const int before = m.credentialRequests();
            m.advance(delay - 1);
            QCOMPARE(m.credentialRequests(), before);
            // Waiting for the error makes sure that the attempt has ended and the next delay is
            // running before the clock moves again.
            m.advance(1, [&] { return m.errors.size() > failures; });
            ++failures;
            // The outage hits the sockets and not the credentials, so each attempt costs exactly
            // one fetch.
            QCOMPARE(m.credentialRequests(), before + 1);
            QVERIFY2(
                m.errors[failures - 1].startsWith("WebSocket connection failed: "), qPrintable(m.errors.join('\n')));
        }
        QVERIFY(!m.errors.contains("Max reconnect attempts reached"));

        m.sockets().setOutage(false);
        // The first three triggers are checked without moving the clock: the connection must come
        // back although up to 30 s of the current delay are still left. In the last row only the
        // delay itself brings it back.
        const int asked = m.credentialRequests();
        if (trigger == "connect") {
            QVERIFY(m.connect(m.me));
        } else if (trigger == "network") {
            emit m.f.connectivity->connectivityChanged({ ConnectivityResult::wifi });
        } else if (trigger == "resume") {
            m.service.didChangeAppLifecycleState(AppLifecycleState::resumed);
        } else {
            m.advance(ChimeMessagingService::kMaxReconnectDelayMs, [&] { return m.service.isConnected(); });
        }
        QTRY_VERIFY(m.service.isConnected());
        // One more fetch, not two: the trigger takes the place of the pending retry instead of
        // adding to it.
        QCOMPARE(m.credentialRequests(), asked + 1);
        QCOMPARE(m.reconnections, 1);

        // The count began again: the next drop is retried after one second.
        m.sockets().cut(m.myId);
        // Retried after 1 s although the last delay was 30 s, so the successful connection has
        // reset the count.
        QTRY_VERIFY(!m.service.isConnected());
        m.advance(1000, [&] { return m.service.isConnected(); });
        QCOMPARE(m.reconnections, 2);
    }

    // A socket that has been quiet for a while is asked with the WebSocket protocol's ping. A peer
    // that answers keeps it open however long nothing else comes: the service's own PING may come
    // at any rate, or not at all. A peer that never answers (a network gone without a word) has
    // lost it: it counts as dropped and is opened again.
    void aQuietSocketIsAskedWithAPing_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("answers");
        QTest::newRow("a peer that answers pings and says nothing else") << "quiet" << true;
        QTest::newRow("the backend, its own PINGs stopped") << "backend" << true;
        QTest::newRow("a peer that never answers") << "quiet" << false;
    }
    void aQuietSocketIsAskedWithAPing()
    {
        QFETCH(QString, peer);
        QFETCH(bool, answers);
        Messaging m;
        QuietPeer quiet(answers);
        if (peer == "quiet") {
            QVERIFY(quiet.listen());
            // The endpoint in the credentials decides where the socket goes, so this answer leads
            // the service to the quiet peer instead of the backend.
            const Json credentials = { { "endpoint", QStringLiteral("http://127.0.0.1:%1").arg(quiet.port()) },
                { "user_arn", MessagingSocketArea::userArn(m.myId) }, { "access_key_id", "A" },
                { "secret_access_key", "S" }, { "session_token", "T" } };
            m.backend.server().on("GET", kCredentialsPath, FakeResponse::json(credentials));
        }
        LogCapture log;
        // Protocol pings are handled below the level of text frames, so the service's log line is
        // the sign of an answer that works for both kinds of peer.
        const auto answered = [&] { return log.linesStartingWith(QStringLiteral("DM_WS: Ping answered")).size(); };
        QVERIFY(m.connect(m.me));
        // A backend that hangs sends nothing of its own.
        if (peer == "backend")
            m.backend.server().hold();

        // A silent peer gets a single round, because its unanswered first ping costs it the
        // connection before a second is due.
        for (int ping = 1; ping <= (answers ? 4 : 1); ++ping) {
            m.advance(ChimeMessagingService::kKeepAliveIntervalMs - 1);
            // With the backend as the peer the quiet one is never connected, so its count stays 0.
            QCOMPARE(quiet.pings(), peer == "quiet" ? ping - 1 : 0);
            QCOMPARE(answered(), ping - 1);
            if (peer == "quiet")
                m.advance(1, [&] { return quiet.pings() == ping; });
            else
                m.advance(1);
            // The answer has to be in before the clock moves on; otherwise the time allowed for
            // the pong could run out while it is still on its way.
            if (answers)
                QVERIFY(QTest::qWaitFor([&] { return answered() == ping; }));
        }
        if (answers) {
            // Four intervals without a frame: still open, and nothing was fetched again.
            m.advance(ChimeMessagingService::kPongTimeoutMs);
            // The time allowed for a pong has passed since the last ping, so the answer must have
            // called off the deadline.
            QVERIFY(m.service.isConnected());
            QCOMPARE(m.connection, QList<bool> { true });
            QCOMPARE(m.credentialRequests(), 1);
            if (peer == "backend")
                m.backend.server().release();
            return;
        }
        // The time for the pong counts from the ping just sent: one millisecond before its end the
        // socket still counts as open.
        m.advance(ChimeMessagingService::kPongTimeoutMs - 1);
        QVERIFY(m.service.isConnected());
        m.advance(1, [&] { return !m.service.isConnected(); });
        QCOMPARE(m.connection, QList<bool>({ true, false }));
        // A lost peer is treated like a dropped socket: no error is reported, and the usual retry
        // follows a second later.
        QCOMPARE(m.errors, QStringList());
        m.advance(1000, [&] { return m.service.isConnected(); });
        QCOMPARE(m.credentialRequests(), 2);
        // Both the first socket and its replacement went to the quiet peer, as its credentials
        // answer is still in place.
        QCOMPARE(quiet.connections(), 2);
        QCOMPARE(m.reconnections, 1);
    }

    // The network coming back or the app being resumed changes nothing while the socket is open,
    // or for a user who never connected.
    void nothingToResume()
    {
        Messaging m;
        // A signed-in session is not enough: without an earlier connect neither signal may fetch
        // credentials.
        emit m.f.connectivity->connectivityChanged({ ConnectivityResult::wifi });
        m.service.didChangeAppLifecycleState(AppLifecycleState::resumed);
        QVERIFY(ServerTime::settle());
        QCOMPARE(m.credentialRequests(), 0);
        QVERIFY(m.connect(m.me));
        emit m.f.connectivity->connectivityChanged({ ConnectivityResult::ethernet });
        m.service.didChangeAppLifecycleState(AppLifecycleState::resumed);
        QVERIFY(ServerTime::settle());
        QCOMPARE(m.credentialRequests(), 1);
        QCOMPARE(m.sockets().openSocketCount(m.myId), 1);
    }

    // disconnect closes with 1000 and nothing reconnects.
    void disconnectClosesForGood()
    {
        Messaging m;
        QVERIFY(m.connect(m.me));
        m.service.disconnect();
        // Holds at once, without waiting for the closing handshake; the backend's view is polled
        // on the next line.
        QVERIFY(!m.service.isConnected());
        QTRY_COMPARE(m.sockets().closeCodes(m.myId), QList<int> { 1000 });
        // Longer than several of the longest retry delays, so a reconnect still pending would have
        // been seen.
        m.advance(120'000);
        QCOMPARE(m.credentialRequests(), 1);
        QCOMPARE(m.connection, QList<bool>({ true, false }));
        QCOMPARE(m.errors, QStringList());
    }

    // Two screens connecting at the same moment share one attempt: one fetch, one socket, one
    // delivery of each event.
    void overlappingConnectsShareOneSocket()
    {
        Messaging m;
        // Both attempts are started before either is waited for, so the second call meets the
        // first one unfinished.
        const auto first = TaskTest::start(m.service.connect(m.me));
        const auto second = TaskTest::start(m.service.connect(m.me));
        QVERIFY(first.finish());
        // Both callers get a true, the one that joined as well as the one that began the attempt.
        QVERIFY(second.finish());
        QCOMPARE(m.credentialRequests(), 1);
        QCOMPARE(m.sockets().openSocketCount(m.myId), 1);
        QCOMPARE(m.connection, QList<bool> { true });
        m.deliver({ messagingEvent(
            "CREATE_CHANNEL_MESSAGE", messagingPayload("m-1", MessagingSocketArea::userArn("u-2"), "once")) });
        // An event handled by two sockets, or by one wired twice, would leave more than one row.
        QCOMPARE(m.messages.size(), 1);
    }

    // Signing out, or another user signing in, closes the socket with 1000 and forgets the user:
    // nothing reconnects, and the next user's connect fetches credentials of its own. A newer token
    // of the same user only serves the next reconnect.
    void theConnectionFollowsTheSession_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("closes");
        QTest::newRow("sign-out") << "sign-out" << true;
        QTest::newRow("another user") << "another user" << true;
        QTest::newRow("a newer token") << "newer token" << false;
    }
    void theConnectionFollowsTheSession()
    {
        QFETCH(QString, change);
        QFETCH(bool, closes);
        Messaging m;
        QVERIFY(m.connect(m.me));
        // The clock moves so that the demo user's second sign-in gives a token different from the
        // first, which is checked below.
        m.f.clock.advance(1000);
        m.backend.area<CognitoArea>().addAccount(QStringLiteral("sam@talvio.app"), QStringLiteral("Password1!"));
        const QString sam = m.backend.area<CognitoArea>().signInIdToken(QStringLiteral("sam@talvio.app"));
        const QString samId = m.backend.area<CognitoArea>().validateIdToken(sam)->userId;
        const QString newer = m.backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        QVERIFY(newer != m.me);
        if (change == "sign-out") {
            messagingWait(UserSession::instance().signOut());
        } else if (change == "another user") {
            // Saved in the order token, then id. The service must notice that the session has
            // another user and close the socket.
            messagingWait(UserSession::instance().saveToken(sam));
            UserSession::instance().saveUserId(samId);
        } else {
            messagingWait(UserSession::instance().saveToken(newer));
        }
        QCOMPARE(m.service.isConnected(), !closes);
        if (!closes) {
            // The newer token leaves the open socket alone, so a drop is needed to see which token
            // the next fetch carries.
            m.sockets().cut(m.myId);
            m.advance(1000, [&] { return m.service.isConnected(); });
            QCOMPARE(m.backend.server().requestsTo(kCredentialsPath).constLast().header("Authorization"),
                "Bearer " + newer.toUtf8());
            return;
        }
        QTRY_COMPARE(m.sockets().closeCodes(m.myId), QList<int> { 1000 });
        // The user's ARN is forgotten with the session, so this must write nothing; the empty list
        // of frames below checks it.
        m.service.sendTypingIndicator(QStringLiteral("ch-1"));
        m.advance(120'000);
        QCOMPARE(m.credentialRequests(), 1);
        QCOMPARE(m.sockets().framesFrom(m.myId), QStringList());

        // In the row where another user signed in, the session already holds these values; saving
        // them again lets both closing rows go on alike.
        messagingWait(UserSession::instance().saveToken(sam));
        UserSession::instance().saveUserId(samId);
        QVERIFY(m.connect(sam));
        QCOMPARE(m.credentialRequests(), 2);
        QCOMPARE(m.sockets().openSocketCount(samId), 1);
        QCOMPARE(m.sockets().openSocketCount(m.myId), 0);
        // The next user's socket is a first connection and not the return of the earlier one.
        QCOMPARE(m.reconnections, 0);
    }

    // A connect with another user's token does not find the first user's socket open: that one is
    // closed, and the new user gets a socket of its own.
    void anotherUsersConnectReplacesTheSocket()
    {
        Messaging m;
        QVERIFY(m.connect(m.me));
        m.backend.area<CognitoArea>().addAccount(QStringLiteral("sam@talvio.app"), QStringLiteral("Password1!"));
        const QString sam = m.backend.area<CognitoArea>().signInIdToken(QStringLiteral("sam@talvio.app"));
        const QString samId = m.backend.area<CognitoArea>().validateIdToken(sam)->userId;
        // The session still belongs to the demo user here; only the token passed to connect
        // differs, and that alone must replace the socket.
        QVERIFY(m.connect(sam));
        QCOMPARE(m.credentialRequests(), 2);
        QTRY_COMPARE(m.sockets().closeCodes(m.myId), QList<int> { 1000 });
        QCOMPARE(m.sockets().openSocketCount(samId), 1);
        QCOMPARE(m.handshakes().constLast().queryValue("userArn"), MessagingSocketArea::userArn(samId));
        QCOMPARE(m.reconnections, 0);
    }

    // Signing out while the credentials are on their way opens no socket for the user who left.
    void signingOutWhileConnecting()
    {
        Messaging m;
        const auto connecting = TaskTest::start(m.service.connect(m.me));
        // The sign-out comes before the attempt is waited for, so the attempt has to find out on
        // its way that its user has left.
        messagingWait(UserSession::instance().signOut());
        QVERIFY(!connecting.finish());
        // The fetch had already been made; what must not follow is the handshake.
        QTRY_COMPARE(m.credentialRequests(), 1);
        QVERIFY(ServerTime::settle());
        m.advance(120'000);
        QCOMPARE(m.handshakes().size(), 0);
        QCOMPARE(m.sockets().openSocketCount(m.myId), 0);
        QVERIFY(!m.service.isConnected());
        // Giving up because the user left is no failure and is not reported as one.
        QCOMPARE(m.errors, QStringList());
    }

    // The connection's log lines name event types, ids and lengths: never a message's text, the
    // session token, the temporary credentials or the signed address.
    void logsKeepSecretsAndTexts()
    {
        Messaging m;
        // Capturing begins before connect, so the lines about fetching the credentials and opening
        // the socket are searched too.
        LogCapture log;
        QVERIFY(m.connect(m.me));
        m.deliver({ messagingEvent("CREATE_CHANNEL_MESSAGE",
            messagingPayload("m-1", MessagingSocketArea::userArn("u-2"), QStringLiteral("my secret plans"))) });
        m.service.sendTypingIndicator(QStringLiteral("ch-1"));
        // The drop brings the lines about losing and reopening the connection into the search.
        m.sockets().cut(m.myId);
        QTRY_VERIFY(!m.service.isConnected());
        m.advance(1000, [&] { return m.service.isConnected(); });
        QCOMPARE(m.messages.size(), 1);

        // The fixed fragments catch any piece of the signed address, even one cut short; the exact
        // values of each handshake are added below.
        QStringList secrets { QStringLiteral("my secret plans"), m.me, QStringLiteral("X-Amz"),
            QStringLiteral("Signature"), QStringLiteral("ws://") };
        for (const RecordedRequest& handshake : m.handshakes()) {
            // None of these may be empty, since an empty text is found in every line. Both
            // handshakes are covered, as each has values of its own.
            secrets << handshake.queryValue("X-Amz-Security-Token") << handshake.queryValue("X-Amz-Signature")
                    << handshake.queryValue("sessionId");
        }
        const QStringList lines = log.linesStartingWith(QStringLiteral("DM_WS: "));
        // Guards against a test that passes only because hardly anything was logged.
        QVERIFY(lines.size() > 5);
        // The text "my secret plans" has 15 characters; its length may be logged, its words may
        // not.
        QVERIFY(
            lines.contains(QStringLiteral("DM_WS: Event CREATE_CHANNEL_MESSAGE: message m-1 in ch-1 (15 characters)")));
        for (const QString& line : lines) {
            for (const QString& secret : secrets)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }
};

#include "tests/support/test_registration.h"
// The .moc file included after this line holds the meta-object code for the Q_OBJECT class defined
// in this source, through which Qt Test finds the slots to run.
TALVIO_TEST_GUILESS_MAIN(TestChimeMessagingService)
#include "tst_chime_messaging_service.moc"
