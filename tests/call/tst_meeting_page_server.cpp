#include "app/services/call/meeting_page_server.h"
#include "tests/support/network_guard.h"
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

// The loopback server of the meeting page: the page comes back only to who names the server by
// its address and knows the page's path token, only from 127.0.0.1, and only with a policy that
// lets nothing but its own scripts run.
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
    void answersThePageAtItsAddress_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("name");
        QTest::newRow("the room's page") << QByteArray("GET") << "chime.html";
        QTest::newRow("a peep's page") << QByteArray("GET") << "peep.html";
        QTest::newRow("a post") << QByteArray("POST") << "x";
    }
    void answersThePageAtItsAddress()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, name);
        MeetingPageServer server(kPage);
        const quint16 port = server.listen();
        QVERIFY(port != 0);
        QCOMPARE(server.port(), port);
        const QUrl url = server.pageUrl(name);
        QCOMPARE(url.authority(), QStringLiteral("127.0.0.1:%1").arg(port));

        QNetworkAccessManager network;
        const Answer answer = ask(network, method, url);
        QCOMPARE(answer.error, QNetworkReply::NoError);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.contentType, QByteArray("text/html; charset=utf-8"));
        QCOMPARE(answer.body, QByteArray(kPage));
        QCOMPARE(answer.policy, server.contentSecurityPolicy());
    }

    // Another page of the browser cannot read the meeting page: not under a name of its own that
    // resolves to 127.0.0.1, not without the token, not with the token of an earlier listen.
    void refusesWhoeverDoesNotKnowThePage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("no token") << "/chime.html" << QByteArray();
        QTest::newRow("root") << "/" << QByteArray();
        QTest::newRow("a wrong token") << "/0123456789abcdef0123456789abcdef/chime.html" << QByteArray();
        QTest::newRow("the token without its slash") << "TOKEN" << QByteArray();
        QTest::newRow("another host name") << "TOKEN/chime.html" << QByteArray("attacker.example:PORT");
        QTest::newRow("localhost") << "TOKEN/chime.html" << QByteArray("localhost:PORT");
        QTest::newRow("another port") << "TOKEN/chime.html" << QByteArray("127.0.0.1:1");
        QTest::newRow("the token of an earlier listen") << "OLD/chime.html" << QByteArray();
    }
    void refusesWhoeverDoesNotKnowThePage()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, host);
        MeetingPageServer server(kPage);
        server.listen();
        const QString old = server.pageUrl(QStringLiteral("x")).path().section(QLatin1Char('/'), 1, 1);
        const quint16 port = server.listen();
        const QString token = server.pageUrl(QStringLiteral("x")).path().section(QLatin1Char('/'), 1, 1);
        QCOMPARE(token.size(), 32);
        QVERIFY(token != old);
        path.replace(QStringLiteral("TOKEN"), QLatin1Char('/') + token)
            .replace(QStringLiteral("OLD"), QLatin1Char('/') + old);
        host.replace("PORT", QByteArray::number(port));

        QNetworkAccessManager network;
        const Answer answer
            = ask(network, "GET", QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)), host);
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
        QTest::addColumn<bool>("closed");
        const QByteArray page = "GET TOKEN/chime.html HTTP/1.1\r\nHost: HOST\r\n\r\n";
        QTest::newRow("in pieces") << QByteArrayList { "GET TOKEN/chi", "me.html HTTP/1.1\r\nHo", "st: HOST\r\n\r",
            "\n" } << QByteArrayList { "200" }
                                   << false;
        QTest::newRow("two in a row") << QByteArrayList { page + page } << QByteArrayList { "200", "200" } << false;
        QTest::newRow("a body passed over")
            << QByteArrayList { "POST /x HTTP/1.1\r\nHost: HOST\r\nContent-Length: 5\r\n\r\nab", "cde" + page }
            << QByteArrayList { "404", "200" } << false;
        QTest::newRow("two hosts")
            << QByteArrayList { "GET TOKEN/chime.html HTTP/1.1\r\nHost: HOST\r\nHost: HOST\r\n\r\n" }
            << QByteArrayList { "404" } << false;
        QTest::newRow("asks to close") << QByteArrayList {
            "GET TOKEN/chime.html HTTP/1.1\r\nHost: HOST\r\nConnection: close\r\n\r\n"
        } << QByteArrayList { "200" } << true;
        QTest::newRow("a body in chunks")
            << QByteArrayList { "POST /x HTTP/1.1\r\nHost: HOST\r\nTransfer-Encoding: chunked\r\n\r\n" }
            << QByteArrayList { "400" } << true;
        QTest::newRow("no request line") << QByteArrayList { "hello\r\n\r\n" } << QByteArrayList { "400" } << true;
        QTest::newRow("a head without end")
            << QByteArrayList { "GET / HTTP/1.1\r\nX: " + QByteArray(MeetingPageServer::kMaxHeadBytes, 'a') }
            << QByteArrayList { "431" } << true;
    }
    void answersEachRequestOfAConnection()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(QByteArrayList, statuses);
        QFETCH(bool, closed);
        MeetingPageServer server(kPage);
        const quint16 port = server.listen();
        const QByteArray token = server.pageUrl(QStringLiteral("x")).path().section(QLatin1Char('/'), 1, 1).toLatin1();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(2000));
        for (QByteArray piece : std::as_const(pieces)) {
            piece.replace("TOKEN", '/' + token).replace("HOST", "127.0.0.1:" + QByteArray::number(port));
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
        if (closed)
            QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        else
            QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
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
