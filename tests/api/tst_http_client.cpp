/*
 * Checks HttpClient::send against fake servers that record the requests they get. One table sends
 * a request with one header into a 302 and looks at where that header arrives; the other asks for
 * bodies around a size limit. Requests come from get(), and httpFailureOf() turns the way a
 * request ended into text that a row can be compared with. An empty text means that the request
 * was answered.
 */
#include "app/api/http_client.h"
#include "app/api/http_errors.h"
#include "app/utils/exception_text.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"

#include <QTest>

namespace {

// Leaves maxBodyBytes as HttpRequest sets it; a test with its own limit sets it on the result.
HttpRequest get(const QUrl& url, HttpHeaders headers = {})
{
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.headers = std::move(headers);
    request.timeoutMs = 5000;
    return request;
}

// The type name of what the request raised, with its message for a refused redirect; empty when
// it answered.
QString httpFailureOf(HttpRequest request)
{
    try {
        TaskTest::waitForTask(HttpClient::send(std::move(request)));
    } catch (const HttpException& e) {
        // The full text is kept for a refused redirect alone, so other failures are compared by
        // type and their wording may change freely.
        if (e.isRefusedRedirect())
            return exceptionText(std::current_exception());
        return exceptionTypeName(std::current_exception());
    } catch (...) {
        // Catches what is not an HttpException too, so an unexpected failure shows up as a type
        // name in the comparison.
        return exceptionTypeName(std::current_exception());
    }
    return {};
}

} // namespace

// The request core on its own: where a redirect may take credentials, and how much it reads.
class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void credentialsStayInTheirOrigin_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<bool>("followed");
        QTest::newRow("a bearer token, to another port") << QByteArray("Authorization") << true << false;
        // Authorization is not the only header that counts as credentials.
        QTest::newRow("an API key, to another port") << QByteArray("xi-api-key") << true << false;
        QTest::newRow("a bearer token, on its own server") << QByteArray("Authorization") << false << true;
        // Not a credential, so the redirect is followed and the header still goes along to the
        // other server.
        QTest::newRow("no credentials, to another port") << QByteArray("X-Device-ID") << true << true;
    }

    // A 302 to another origin must never receive the header: the request fails as a protocol
    // error instead, marked as a refused redirect. The same origin, or a request without
    // credentials, follows it.
    void credentialsStayInTheirOrigin()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, elsewhere);
        QFETCH(bool, followed);
        FakeHttpServer origin;
        FakeHttpServer other;
        QVERIFY(origin.listen());
        QVERIFY(other.listen());
        FakeHttpServer& target = elsewhere ? other : origin;
        origin.on("GET", "/start",
            FakeResponse::empty(302).withHeader("Location", target.url(QStringLiteral("/landed")).toUtf8()));
        // Answers normally, so a redirect followed by mistake would give an empty failure and a
        // recorded request.
        target.on("GET", "/landed", FakeResponse::json({ { "ok", true } }));

        const QString failure
            = httpFailureOf(get(QUrl(origin.url(QStringLiteral("/start"))), { { header, "Bearer secret-token" } }));
        const QList<RecordedRequest> landed = target.requestsTo(QStringLiteral("/landed"));
        if (followed) {
            QCOMPARE(failure, QString());
            QCOMPARE(landed.size(), 1);
            QCOMPARE(landed[0].header(header), QByteArray("Bearer secret-token"));
        } else {
            QCOMPARE(failure, QStringLiteral("HttpException: Redirect to another origin refused"));
            QCOMPARE(landed.size(), 0);
            // Counts requests to any path, not just /landed.
            QCOMPARE(other.requestCount(), 0);
        }
    }

    void bodiesHaveALimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<bool>("taken");
        // The limit is inclusive: 4096 bytes pass a limit of 4096, 4097 do not.
        QTest::newRow("at the limit") << qint64(4096) << 4096 << false << true;
        QTest::newRow("one byte over, announced") << qint64(4096) << 4097 << false << false;
        QTest::newRow("over, in chunks of unknown length") << qint64(4096) << 9000 << true << false;
        // A limit of 0 stands for kDefaultMaxBodyBytes, not for an empty or an unlimited body.
        QTest::newRow("the default limit") << qint64(0) << int(HttpClient::kDefaultMaxBodyBytes) + 1 << false << false;
    }

    // A server that sends more than the request takes is cut off: the body never fills memory.
    void bodiesHaveALimit()
    {
        QFETCH(qint64, limit);
        QFETCH(int, bytes);
        QFETCH(bool, streamed);
        QFETCH(bool, taken);
        FakeHttpServer server;
        QVERIFY(server.listen());
        const QByteArray body(bytes, 'x');
        if (streamed) {
            std::vector<FakeResponse::Chunk> chunks;
            // 9000 bytes become nine chunks of 1000. The fifth brings the sum to 5000, the first
            // above 4096, so the limit has to be noticed while reading.
            for (qsizetype at = 0; at < body.size(); at += 1000)
                chunks.push_back({ 0, body.mid(at, 1000) });
            FakeResponse response = FakeResponse::eventStream(chunks);
            server.on("GET", "/big", response);
        } else {
            server.on("GET", "/big", FakeResponse::text(body));
        }
        HttpRequest request = get(QUrl(server.url(QStringLiteral("/big"))));
        request.maxBodyBytes = limit;
        if (taken) {
            const HttpResponse response = TaskTest::waitForTask(HttpClient::send(std::move(request)));
            QCOMPARE(response.body.size(), bytes);
        } else {
            // The bare type name also shows that this failure is not marked as a refused redirect,
            // which would have added its message.
            QCOMPARE(httpFailureOf(std::move(request)), QStringLiteral("HttpException"));
        }
    }
};

// The .moc include below has to stay: the Q_OBJECT class is declared in this source file, so its
// meta-object code is compiled here.
TALVIO_TEST_MAIN(TestHttpClient)
#include "tst_http_client.moc"
