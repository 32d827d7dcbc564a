#include "app/services/call/meeting_page_server.h"
#include "tests/support/test_registration.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// The loopback server of the meeting page: whatever is asked, the page comes back, and only from
// 127.0.0.1.
class TestMeetingPageServer : public QObject {
    Q_OBJECT

private:
    static constexpr auto kPage = "<!doctype html><p>meeting ü</p>";

    struct Answer {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
    };

    static Answer ask(QNetworkAccessManager& network, const QByteArray& method, const QUrl& url)
    {
        QNetworkRequest request(url);
        request.setTransferTimeout(5000);
        std::unique_ptr<QNetworkReply> reply(
            network.sendCustomRequest(request, method, method == "POST" ? QByteArray("a=1") : QByteArray()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(5000);
        return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll(), reply->error() };
    }

private slots:
    void answersEveryRequestWithThePage_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("the room's page") << QByteArray("GET") << "/chime.html";
        QTest::newRow("a peep's page") << QByteArray("GET") << "/peep.html";
        QTest::newRow("root") << QByteArray("GET") << "/";
        QTest::newRow("favicon") << QByteArray("GET") << "/favicon.ico";
        QTest::newRow("a post") << QByteArray("POST") << "/x";
        QTest::newRow("a query") << QByteArray("GET") << "/a/b?c=d";
    }

    void answersEveryRequestWithThePage()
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
