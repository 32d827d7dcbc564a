#include "app/services/call/meeting_page_server.h"
#include "tests/support/network_guard.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

// The loopback server of the meeting page: the page comes back to every request that names the
// server by its address, only from 127.0.0.1, and only with a policy that lets nothing but its own
// scripts run; nobody else on the machine can keep it from the page.
class TestMeetingPageServer : public QObject {
    Q_OBJECT

private:
    static constexpr auto kPage = "<!doctype html><p>meeting ü</p><script>run(1);</script>";

    struct Answer {
        int status = 0;
        QByteArray contentType;
        QByteArray policy;
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
    };

    static Answer ask(
        QNetworkAccessManager& network, const QByteArray& method, const QUrl& url, const QByteArray& host = {})
    {
        QNetworkRequest request(url);
        request.setTransferTimeout(5000);
        if (!host.isEmpty())
            request.setRawHeader("Host", host);
        std::unique_ptr<QNetworkReply> reply(
            network.sendCustomRequest(request, method, method == "POST" ? QByteArray("a=1") : QByteArray()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(5000);
        return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
            reply->rawHeader("Content-Security-Policy"), reply->readAll(), reply->error() };
    }

private slots:
    // Whatever the method and path (a favicon, the root, a path of an earlier version's form), the
    // page comes back to whoever names the server by its address.
    void answersEveryMethodAndPath_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("the room's page") << QByteArray("GET") << "/chime.html";
        QTest::newRow("a peep's page") << QByteArray("GET") << "/peep.html";
        QTest::newRow("the root") << QByteArray("GET") << "/";
        QTest::newRow("a favicon") << QByteArray("GET") << "/favicon.ico";
        QTest::newRow("a deeper path with a query")
            << QByteArray("GET") << "/0123456789abcdef0123456789abcdef/chime.html?x=1";
        QTest::newRow("a post") << QByteArray("POST") << "/x";
        QTest::newRow("a put") << QByteArray("PUT") << "/chime.html";
        QTest::newRow("a delete") << QByteArray("DELETE") << "/anything";
    }
    void answersEveryMethodAndPath()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        MeetingPageServer server(kPage);
        const quint16 port = server.listen();
        QVERIFY(port != 0);
        QCOMPARE(server.port(), port);

        QNetworkAccessManager network;
        const Answer answer = ask(network, method, QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
        QCOMPARE(answer.error, QNetworkReply::NoError);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.contentType, QByteArray("text/html; charset=utf-8"));
        QCOMPARE(answer.body, QByteArray(kPage));
        QCOMPARE(answer.policy, server.contentSecurityPolicy());
    }

    // The address the web view loads: the page's name right under the server's address.
    void theAddressIsThePagesName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("room") << "chime.html";
        QTest::newRow("peep") << "peep.html";
    }
    void theAddressIsThePagesName()
    {
        QFETCH(QString, name);
        MeetingPageServer server(kPage);
        QCOMPARE(server.pageUrl(name), QUrl());
        const quint16 port = server.listen();
        QCOMPARE(server.pageUrl(name), QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(name)));
    }

    // Another page of the browser cannot read the meeting page under a name of its own that
    // resolves to 127.0.0.1, nor through another port.
    void refusesAnotherHost_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("another host name") << QByteArray("attacker.example:PORT");
        QTest::newRow("localhost") << QByteArray("localhost:PORT");
        QTest::newRow("another port") << QByteArray("127.0.0.1:1");
        QTest::newRow("no port") << QByteArray("127.0.0.1");
    }
    void refusesAnotherHost()
    {
        QFETCH(QByteArray, host);
        MeetingPageServer server(kPage);
        const quint16 port = server.listen();
        host.replace("PORT", QByteArray::number(port));

        QNetworkAccessManager network;
        const Answer answer
            = ask(network, "GET", QUrl(QStringLiteral("http://127.0.0.1:%1/chime.html").arg(port)), host);
        QCOMPARE(answer.status, 404);
        QVERIFY(!answer.body.contains("meeting"));
    }

    // Only the page's own inline scripts, by their hashes, and its origin may run.
    void thePolicyNamesThePagesOwnScripts()
    {
        MeetingPageServer server(kPage);
        const QByteArray policy = server.contentSecurityPolicy();
        const QByteArray hash = QCryptographicHash::hash("run(1);", QCryptographicHash::Sha256).toBase64();
        QVERIFY(policy.startsWith("default-src 'none'; script-src 'self' 'sha256-" + hash + "';"));
        QVERIFY(!policy.contains("unsafe-eval"));
        QVERIFY(!policy.contains("script-src 'self' 'unsafe-inline'"));
        QVERIFY(policy.contains("frame-ancestors 'none'"));
    }

    void listensOnlyOnTheLoopbackAddress()
    {
        MeetingPageServer server(kPage);
        const quint16 port = server.listen();
        QVERIFY(port != 0);
        // Another address of this machine finds no server on the port.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), port);
        QVERIFY(!socket.waitForConnected(2000));
    }

    // One request a connection, answered once, and the connection closed: a request in pieces, a
    // short body passed over, what follows the first request left unread; what no page's request
    // is gets refused.
    void answersOnceAndCloses_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("page");
        const QByteArray page = "GET /chime.html HTTP/1.1\r\nHost: HOST\r\n\r\n";
        QTest::newRow("in pieces") << QByteArrayList { "GET /chi", "me.html HTTP/1.1\r\nHo", "st: HOST\r\n\r", "\n" }
                                   << QByteArray("200") << true;
        QTest::newRow("two in a row") << QByteArrayList { page + page } << QByteArray("200") << true;
        QTest::newRow("a short body passed over")
            << QByteArrayList { "POST /x HTTP/1.1\r\nHost: HOST\r\nContent-Length: 5\r\n\r\nab", "cde" + page }
            << QByteArray("200") << true;
        QTest::newRow("a head, then a get")
            << QByteArrayList { "HEAD /chime.html HTTP/1.1\r\nHost: HOST\r\n\r\n" + page } << QByteArray("200")
            << false;
        QTest::newRow("no host") << QByteArrayList { "GET /chime.html HTTP/1.1\r\n\r\n" } << QByteArray("404") << false;
        QTest::newRow("two hosts") << QByteArrayList { "GET /chime.html HTTP/1.1\r\nHost: HOST\r\nHost: HOST\r\n\r\n" }
                                   << QByteArray("404") << false;
        QTest::newRow("asks to close") << QByteArrayList {
            "GET /chime.html HTTP/1.1\r\nHost: HOST\r\nConnection: close\r\n\r\n"
        } << QByteArray("200") << true;
        QTest::newRow("a body in chunks")
            << QByteArrayList { "POST /x HTTP/1.1\r\nHost: HOST\r\nTransfer-Encoding: chunked\r\n\r\n" }
            << QByteArray("400") << false;
        QTest::newRow("a length that is no number")
            << QByteArrayList { "POST /x HTTP/1.1\r\nHost: HOST\r\nContent-Length: -5\r\n\r\n" } << QByteArray("400")
            << false;
        QTest::newRow("a length past 64 bits")
            << QByteArrayList { "POST /x HTTP/1.1\r\nHost: HOST\r\nContent-Length: 9223372036854775808\r\n\r\n" }
            << QByteArray("400") << false;
        QTest::newRow("no request line") << QByteArrayList { "hello\r\n\r\n" } << QByteArray("400") << false;
        QTest::newRow("a head without end")
            << QByteArrayList { "GET / HTTP/1.1\r\nX: " + QByteArray(MeetingPageServer::kMaxHeadBytes, 'a') }
            << QByteArray("431") << false;
    }
    void answersOnceAndCloses()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(QByteArray, status);
        QFETCH(bool, page);
        MeetingPageServer server(kPage);
        const quint16 port = server.listen();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(2000));
        for (QByteArray piece : std::as_const(pieces)) {
            piece.replace("HOST", "127.0.0.1:" + QByteArray::number(port));
            socket.write(piece);
            QVERIFY(socket.waitForBytesWritten(2000));
            QCoreApplication::processEvents(); // the server reads each piece as it comes
        }
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT(
            (received += socket.readAll(), socket.state() == QAbstractSocket::UnconnectedState), 5000);
        received += socket.readAll();
        QCOMPARE(received.count("HTTP/1.1 "), 1);
        QCOMPARE(received.mid(9, 3), status);
        QVERIFY(received.contains("Connection: close\r\n"));
        QCOMPARE(received.endsWith(QByteArray(kPage)), page);
    }

    // Whoever else on this machine connects cannot take the server from the page: a request that
    // announces a body of any length, one that sends 50 MB, 500 connections that say nothing and
    // one that names another host each get little or nothing, and the page's own request is still
    // answered meanwhile. Idle connections go after a few seconds.
    void aNormalRequestIsAnsweredDuringAnother_data()
    {
        QTest::addColumn<QByteArray>("hostile");
        QTest::addColumn<int>("connections");
        QTest::addColumn<qint64>("bodyBytes");
        // What the hostile connection is told; empty: whatever it hears, it is closed (a peer still
        // sending as the server closes may lose the answer to the reset).
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("a length that would overflow")
            << QByteArray("POST / HTTP/1.1\r\nHost: HOST\r\nContent-Length: 9223372036854775807\r\n\r\nabc") << 1
            << qint64(0) << QByteArray("413");
        QTest::newRow("a 50 MB body") << QByteArray("POST / HTTP/1.1\r\nHost: HOST\r\nContent-Length: 52428800\r\n\r\n")
                                      << 1 << qint64(50 * 1024 * 1024) << QByteArray();
        QTest::newRow("500 idle connections") << QByteArray() << 500 << qint64(0) << QByteArray();
        QTest::newRow("another host") << QByteArray("GET /chime.html HTTP/1.1\r\nHost: attacker.example\r\n\r\n") << 1
                                      << qint64(0) << QByteArray("404");
    }
    void aNormalRequestIsAnsweredDuringAnother()
    {
        QFETCH(QByteArray, hostile);
        QFETCH(int, connections);
        QFETCH(qint64, bodyBytes);
        QFETCH(QByteArray, status);
        VirtualClock clock;
        MeetingPageServer server(kPage);
        const quint16 port = server.listen();
        hostile.replace("HOST", "127.0.0.1:" + QByteArray::number(port));
        // What of the body left this side.
        qint64 bodySent = -qint64(hostile.size());
        std::vector<std::unique_ptr<QTcpSocket>> others;
        for (int i = 0; i < connections; ++i) {
            auto& other = others.emplace_back(std::make_unique<QTcpSocket>());
            other->connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(other->waitForConnected(2000));
            if (!hostile.isEmpty())
                other->write(hostile);
            QCoreApplication::processEvents(); // the server takes each as it comes
        }
        if (bodyBytes > 0) {
            connect(others.front().get(), &QTcpSocket::bytesWritten, this, [&](qint64 bytes) { bodySent += bytes; });
            const QByteArray chunk(1024 * 1024, 'x');
            for (qint64 sent = 0; sent < bodyBytes; sent += chunk.size())
                others.front()->write(chunk);
        }
        QTRY_VERIFY_WITH_TIMEOUT(server.openConnections() >= std::min(connections, MeetingPageServer::kMaxConnections)
                || others.front()->state() == QAbstractSocket::UnconnectedState,
            5000);
        QVERIFY(server.openConnections() <= MeetingPageServer::kMaxConnections);

        // The page's own request, meanwhile.
        QNetworkAccessManager network;
        const Answer answer = ask(network, "GET", QUrl(QStringLiteral("http://127.0.0.1:%1/chime.html").arg(port)));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray(kPage));

        if (connections == 1) {
            QTcpSocket& other = *others.front();
            QByteArray received;
            QTRY_VERIFY_WITH_TIMEOUT(
                (received += other.readAll(), other.state() == QAbstractSocket::UnconnectedState), 5000);
            received += other.readAll();
            if (!status.isEmpty())
                QVERIFY2(received.startsWith("HTTP/1.1 " + status), received.constData());
            // The body was not taken: the peer was still sending when the server closed.
            if (bodyBytes > 0)
                QVERIFY2(bodySent < bodyBytes / 2, qPrintable(QString::number(bodySent)));
        } else {
            // Nothing the idle ones said; after a while they are let go.
            clock.advance(MeetingPageServer::kIdleMs);
            QTRY_COMPARE(server.openConnections(), 0);
        }
    }

    void closingDropsConnectionsAndStopsListening()
    {
        MeetingPageServer server(kPage);
        const quint16 port = server.listen();
        // Asked again once closed, to be refused: the port stays the test's.
        NetworkGuard::allowPort(port);
        QTcpSocket open;
        open.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(open.waitForConnected(2000));
        // A connection that has not said anything yet.
        QTRY_COMPARE(server.openConnections(), 1);
        QCOMPARE(open.state(), QAbstractSocket::ConnectedState);

        server.close();
        QCOMPARE(server.port(), quint16(0));
        QTRY_COMPARE(open.state(), QAbstractSocket::UnconnectedState);

        QNetworkAccessManager network;
        const Answer answer = ask(network, "GET", QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        QCOMPARE(answer.error, QNetworkReply::ConnectionRefusedError);
    }
};

TALVIO_TEST_MAIN(TestMeetingPageServer)
#include "tst_meeting_page_server.moc"
