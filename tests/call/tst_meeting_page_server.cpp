#include "app/services/call/meeting_page_server.h"
#include "tests/support/test_registration.h"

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

// The loopback server of the meeting page: the page comes back to every request that names the
// server by its address, only from 127.0.0.1, and only with a policy that lets nothing but its own
// scripts run.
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

    // What a browser may send on one connection: a request in pieces, several in a row, a body to
    // pass over; what none sends is refused and the connection closed.
    void answersEachRequestOfAConnection_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<QByteArrayList>("statuses");
        // How many times the page itself comes back.
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("closed");
        const QByteArray page = "GET /chime.html HTTP/1.1\r\nHost: HOST\r\n\r\n";
        QTest::newRow("in pieces") << QByteArrayList { "GET /chi", "me.html HTTP/1.1\r\nHo", "st: HOST\r\n\r", "\n" }
                                   << QByteArrayList { "200" } << 1 << false;
        QTest::newRow("two in a row") << QByteArrayList { page + page } << QByteArrayList { "200", "200" } << 2
                                      << false;
        QTest::newRow("a body passed over")
            << QByteArrayList { "POST /x HTTP/1.1\r\nHost: HOST\r\nContent-Length: 5\r\n\r\nab", "cde" + page }
            << QByteArrayList { "200", "200" } << 2 << false;
        QTest::newRow("a head, then a get")
            << QByteArrayList { "HEAD /chime.html HTTP/1.1\r\nHost: HOST\r\n\r\n" + page }
            << QByteArrayList { "200", "200" } << 1 << false;
        QTest::newRow("no host") << QByteArrayList { "GET /chime.html HTTP/1.1\r\n\r\n" } << QByteArrayList { "404" }
                                 << 0 << false;
        QTest::newRow("two hosts") << QByteArrayList { "GET /chime.html HTTP/1.1\r\nHost: HOST\r\nHost: HOST\r\n\r\n" }
                                   << QByteArrayList { "404" } << 0 << false;
        QTest::newRow("asks to close")
            << QByteArrayList { "GET /chime.html HTTP/1.1\r\nHost: HOST\r\nConnection: close\r\n\r\n" }
            << QByteArrayList { "200" } << 1 << true;
        QTest::newRow("a body in chunks")
            << QByteArrayList { "POST /x HTTP/1.1\r\nHost: HOST\r\nTransfer-Encoding: chunked\r\n\r\n" }
            << QByteArrayList { "400" } << 0 << true;
        QTest::newRow("no request line") << QByteArrayList { "hello\r\n\r\n" } << QByteArrayList { "400" } << 0 << true;
        QTest::newRow("a head without end")
            << QByteArrayList { "GET / HTTP/1.1\r\nX: " + QByteArray(MeetingPageServer::kMaxHeadBytes, 'a') }
            << QByteArrayList { "431" } << 0 << true;
    }
    void answersEachRequestOfAConnection()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(QByteArrayList, statuses);
        QFETCH(int, pages);
        QFETCH(bool, closed);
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
        QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).count("HTTP/1.1 ") == statuses.size()
                && (statuses.constLast() != "200" || received.endsWith(QByteArray(kPage))),
            5000);
        QByteArrayList answered;
        for (qsizetype at = 0; (at = received.indexOf("HTTP/1.1 ", at)) >= 0; at += 9)
            answered << received.mid(at + 9, 3);
        QCOMPARE(answered, statuses);
        QCOMPARE(int(received.count(QByteArray(kPage))), pages);
        if (closed)
            QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        else
            QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    }

    void closingDropsConnectionsAndStopsListening()
    {
        MeetingPageServer server(kPage);
        const quint16 port = server.listen();
        QTcpSocket open;
        open.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(open.waitForConnected(2000));
        // A connection kept open after its answer.
        open.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QTRY_VERIFY(open.bytesAvailable() > 0);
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
