#include "app/config/env_config.h"
#include "app/models/dm_websocket_credentials.h"
#include "app/services/api/dm_service.h"
#include "app/utils/sigv4_signer.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>
#include <QWebSocket>

#include <stdexcept>

namespace {

Json sigv4SignerParse(const QByteArray& text)
{
    return WireJson::parse(text);
}

// The example of a pre-signed GET in Amazon S3's documentation, "Authenticating Requests: Using
// Query Parameters (AWS Signature Version 4)": the object test.txt of examplebucket, signed on
// 24 May 2013 at 00:00:00 UTC for 86400 seconds with the documentation's example keys. The
// canonical request, the hash inside the string to sign and the signature below are the ones
// printed there.
constexpr auto kExampleAccessKey = "AKIAIOSFODNN7EXAMPLE";
constexpr auto kExampleSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
constexpr auto kExampleCanonicalRequest = "GET\n"
                                          "/test.txt\n"
                                          "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%"
                                          "2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
                                          "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host\n"
                                          "host:examplebucket.s3.amazonaws.com\n"
                                          "\n"
                                          "host\n"
                                          "UNSIGNED-PAYLOAD";
constexpr auto kExampleStringToSign = "AWS4-HMAC-SHA256\n"
                                      "20130524T000000Z\n"
                                      "20130524/us-east-1/s3/aws4_request\n"
                                      "3bfa292879f6447bbcda7001decf97f4a54dc650c8942174ae0a9121cf58ad04";
constexpr auto kExampleSignature = "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404";

// The signing-key examples of the AWS General Reference, "Examples of how to derive a signing key
// for Signature Version 4": the secret wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY for IAM in
// us-east-1 on 15 February 2012, and on 30 August 2015 (the date of its GET ListUsers example).
constexpr auto kKeyExampleSecret = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
constexpr auto kKeyExample20120215 = "f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d";
constexpr auto kKeyExample20150830 = "c4afb1cc5771d871763a393e44b703571b55cc28424d1a5e86da6ed3c154a4b9";

// Signing time of the address tests: 2026-01-15 12:00:00.250 UTC.
const QDateTime kSignedAt(QDate(2026, 1, 15), QTime(12, 0, 0, 250), QTimeZone::utc());

SigV4Signer messagingSigner(const QString& sessionToken = QStringLiteral("FwoG+token/with=="))
{
    return SigV4Signer(QStringLiteral("ASIAEXAMPLE"), QStringLiteral("secret/Key+1"), sessionToken,
        QStringLiteral("us-east-1"), QStringLiteral("chime"));
}

QStringList signedHeaderNames(const QUrl& url)
{
    QStringList out;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded))
        out << name;
    return out;
}

QString rawValue(const QUrl& url, const QString& name)
{
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        if (key == name)
            return value;
    }
    return QStringLiteral("<none>");
}

QString sigv4SignerFailureOf(const QString& endpoint)
{
    try {
        messagingSigner().signWebSocketUrl(endpoint, QStringLiteral("arn:u"));
    } catch (const std::invalid_argument& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

const QByteArray kCredentials
    = R"({"endpoint":"https://ws.messaging.example","user_arn":"arn:aws:chime:us-east-1:1:app-instance/a/user/u-1",)"
      R"("access_key_id":"ASIA1","secret_access_key":"s/k","session_token":"t+k",)"
      R"("expiration":"2026-01-15T12:15:00.000Z"})";

// The fake backend, the app pointed at it, and the demo user signed in.
struct Backend {
    ApiTestFixture f;
    FakeBackend backend;
    QString token;

    Backend()
    {
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        token = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
    }

    DMWebSocketCredentials credentials()
    {
        return *TaskTest::waitForTask(DMService::instance().getWebSocketCredentials(token)).data();
    }
};

// Opens a WebSocket at url: the first frame it receives, or the empty text when it was refused.
QString firstFrame(const QUrl& url)
{
    QWebSocket socket;
    QString frame;
    bool failed = false;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString& text) { frame = text; });
    QObject::connect(
        &socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &socket, [&] { failed = true; });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [&] { failed = true; });
    socket.open(url);
    if (!QTest::qWaitFor([&] { return !frame.isEmpty() || failed; }, 5000))
        return QStringLiteral("<no answer>");
    socket.close();
    return frame;
}

} // namespace

class TestSigV4Signer : public QObject {
    Q_OBJECT

private slots:
    // ---- the published examples ----

    void signsThePublishedPresignedExample()
    {
        const SigV4Signer signer(QString::fromLatin1(kExampleAccessKey), QString::fromLatin1(kExampleSecret), QString(),
            QStringLiteral("us-east-1"), QStringLiteral("s3"));
        const QDateTime time(QDate(2013, 5, 24), QTime(0, 0), QTimeZone::utc());
        QCOMPARE(SigV4Signer::formatDateStamp(time), QStringLiteral("20130524"));
        QCOMPARE(SigV4Signer::formatAmzDate(time), QStringLiteral("20130524T000000Z"));
        // Given out of order, as the sort must put them right.
        const SigV4Signer::QueryParams params {
            { QStringLiteral("X-Amz-SignedHeaders"), QStringLiteral("host") },
            { QStringLiteral("X-Amz-Expires"), QStringLiteral("86400") },
            { QStringLiteral("X-Amz-Algorithm"), QStringLiteral("AWS4-HMAC-SHA256") },
            { QStringLiteral("X-Amz-Date"), SigV4Signer::formatAmzDate(time) },
            { QStringLiteral("X-Amz-Credential"),
                QString::fromLatin1(kExampleAccessKey) + QLatin1Char('/')
                    + signer.credentialScope(SigV4Signer::formatDateStamp(time)) },
        };
        const QString canonical = SigV4Signer::canonicalRequest(QStringLiteral("GET"), QStringLiteral("/test.txt"),
            SigV4Signer::buildCanonicalQueryString(params), QStringLiteral("examplebucket.s3.amazonaws.com"),
            QStringLiteral("UNSIGNED-PAYLOAD"));
        QCOMPARE(canonical, QString::fromLatin1(kExampleCanonicalRequest));
        QCOMPARE(signer.stringToSign(canonical, time), QString::fromLatin1(kExampleStringToSign));
        QCOMPARE(signer.signature(canonical, time), QString::fromLatin1(kExampleSignature));
    }

    void derivesThePublishedSigningKeys()
    {
        QFETCH(QString, date);
        QFETCH(QString, key);
        const SigV4Signer signer(QStringLiteral("AKIDEXAMPLE"), QString::fromLatin1(kKeyExampleSecret), QString(),
            QStringLiteral("us-east-1"), QStringLiteral("iam"));
        QCOMPARE(QString::fromLatin1(signer.getSignatureKey(date).toHex()), key);
    }
    void derivesThePublishedSigningKeys_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("key");
        QTest::newRow("2012-02-15") << "20120215" << QString::fromLatin1(kKeyExample20120215);
        QTest::newRow("2015-08-30") << "20150830" << QString::fromLatin1(kKeyExample20150830);
    }

    // Letters, digits and "-._~" stay; every other UTF-8 byte is %XX in upper case.
    void canonicalQueryEncodesEveryOtherByte()
    {
        const QString query
            = SigV4Signer::buildCanonicalQueryString({ { QStringLiteral("b"), QStringLiteral("a b+c/d:e=f") },
                { QStringLiteral("a"), QStringLiteral("-._~é") }, { QStringLiteral("B"), QStringLiteral("%") } });
        QCOMPARE(query, QStringLiteral("B=%25&a=-._~%C3%A9&b=a%20b%2Bc%2Fd%3Ae%3Df"));
        QCOMPARE(SigV4Signer::sha256Hash(QString()),
            QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        // A key longer than the 64-byte block is hashed first (RFC 4231, test case 6).
        QCOMPARE(SigV4Signer::hmacSha256Hex(
                     QByteArray(131, '\xaa'), QStringLiteral("Test Using Larger Than Block-Size Key - Hash Key First")),
            QStringLiteral("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"));
    }

    // ---- the messaging address ----

    void signedAddressCarriesNineParametersInOrder()
    {
        VirtualClock clock(kSignedAt.toLocalTime());
        const SigV4Signer signer = messagingSigner();
        const QString arn = QStringLiteral("arn:aws:chime:us-east-1:123:app-instance/abc/user/u-1");
        const QUrl url = signer.signWebSocketUrl(QStringLiteral("Node-1.Messaging.example:8443/some/path?x=1"), arn);
        QCOMPARE(url.scheme(), QStringLiteral("wss"));
        QCOMPARE(url.host(), QStringLiteral("node-1.messaging.example"));
        // The port says where the service listens; path and query make way for the signed ones.
        QCOMPARE(url.port(), 8443);
        QCOMPARE(url.path(), QStringLiteral("/connect"));
        QCOMPARE(signedHeaderNames(url),
            QStringList({ "X-Amz-Algorithm", "X-Amz-Credential", "X-Amz-Date", "X-Amz-Expires", "X-Amz-Security-Token",
                "X-Amz-Signature", "X-Amz-SignedHeaders", "sessionId", "userArn" }));
        QCOMPARE(rawValue(url, "X-Amz-Credential"),
            QStringLiteral("ASIAEXAMPLE%2F20260115%2Fus-east-1%2Fchime%2Faws4_request"));
        QCOMPARE(rawValue(url, "X-Amz-Date"), QStringLiteral("20260115T120000Z"));
        QCOMPARE(rawValue(url, "X-Amz-Expires"), QStringLiteral("300"));
        QCOMPARE(rawValue(url, "X-Amz-Security-Token"), QStringLiteral("FwoG%2Btoken%2Fwith%3D%3D"));
        QCOMPARE(rawValue(url, "sessionId"), QStringLiteral("session-%1").arg(kSignedAt.toMSecsSinceEpoch()));
        QCOMPARE(rawValue(url, "userArn"),
            QStringLiteral("arn%3Aaws%3Achime%3Aus-east-1%3A123%3Aapp-instance%2Fabc%2Fuser%2Fu-1"));

        // The signature covers the other eight parameters and the host with the port it keeps.
        const QString signedQuery
            = url.query(QUrl::FullyEncoded).remove(QRegularExpression(QStringLiteral("X-Amz-Signature=[0-9a-f]{64}&")));
        const QString canonical = SigV4Signer::canonicalRequest(QStringLiteral("GET"), QStringLiteral("/connect"),
            signedQuery, QStringLiteral("node-1.messaging.example:8443"), SigV4Signer::sha256Hash(QString()));
        QCOMPARE(rawValue(url, "X-Amz-Signature"), signer.signature(canonical, kSignedAt));

        // A millisecond later: a new session, the same request time.
        clock.advance(1);
        const QUrl again = signer.signWebSocketUrl(QStringLiteral("node-1.messaging.example"), arn);
        QVERIFY(rawValue(again, "sessionId") != rawValue(url, "sessionId"));
        QCOMPARE(rawValue(again, "X-Amz-Date"), rawValue(url, "X-Amz-Date"));
        QVERIFY(rawValue(again, "X-Amz-Signature") != rawValue(url, "X-Amz-Signature"));
    }

    // The signature holds for a standard verifier, which signs the Host header the connection
    // sends: computed here step by step without the signer, over the host with its port when the
    // address keeps one. A port that is the scheme's own is dropped and not signed.
    void signatureCoversTheHostAsSent_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("hostHeader");
        QTest::addColumn<int>("port");
        QTest::newRow("other port") << "https://example.amazonaws.com:8443"
                                    << "example.amazonaws.com:8443" << 8443;
        QTest::newRow("no port") << "example.amazonaws.com"
                                 << "example.amazonaws.com" << -1;
        QTest::newRow("the scheme's own port") << "wss://example.amazonaws.com:443/x"
                                               << "example.amazonaws.com" << -1;
        QTest::newRow("443 on a plain loopback address") << "ws://127.0.0.1:443"
                                                         << "127.0.0.1:443" << 443;
        QTest::newRow("loopback") << "http://127.0.0.1:8787"
                                  << "127.0.0.1:8787" << 8787;
        QTest::newRow("loopback ipv6") << "ws://[::1]:9000"
                                       << "[::1]:9000" << 9000;
    }
    void signatureCoversTheHostAsSent()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, hostHeader);
        QFETCH(int, port);
        VirtualClock clock(kSignedAt.toLocalTime());
        const QUrl url = messagingSigner().signWebSocketUrl(endpoint, QStringLiteral("arn:u"));
        QCOMPARE(url.port(), port);
        QCOMPARE(url.authority(QUrl::FullyEncoded), hostHeader);

        QString query = url.query(QUrl::FullyEncoded);
        const QRegularExpressionMatch given
            = QRegularExpression(QStringLiteral("X-Amz-Signature=([0-9a-f]{64})&")).match(query);
        QVERIFY(given.hasMatch());
        query.remove(given.capturedStart(), given.capturedLength());
        const auto sha256
            = [](const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(); };
        const auto hmac = [](const QByteArray& key, const QByteArray& data) {
            return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
        };
        const QByteArray canonical = "GET\n/connect\n" + query.toLatin1() + "\nhost:" + hostHeader.toLatin1()
            + "\n\nhost\n" + sha256(QByteArray());
        const QByteArray toSign
            = "AWS4-HMAC-SHA256\n20260115T120000Z\n20260115/us-east-1/chime/aws4_request\n" + sha256(canonical);
        QByteArray key = hmac("AWS4secret/Key+1", "20260115");
        key = hmac(hmac(hmac(key, "us-east-1"), "chime"), "aws4_request");
        QCOMPARE(given.captured(1).toLatin1(), hmac(key, toSign).toHex());
    }

    // The query carries the session token: a signed address goes in the clear only to this machine.
    void schemeOfTheSignedAddress_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("bare host") << "ws.messaging.example"
                                   << "wss";
        QTest::newRow("https") << "https://ws.messaging.example"
                               << "wss";
        QTest::newRow("wss") << "wss://ws.messaging.example/ignored"
                             << "wss";
        QTest::newRow("http elsewhere") << "http://ws.messaging.example"
                                        << "wss";
        QTest::newRow("ws elsewhere") << "ws://ws.messaging.example"
                                      << "wss";
        QTest::newRow("http loopback") << "http://127.0.0.1:8080"
                                       << "ws";
        QTest::newRow("ws loopback") << "ws://localhost:9000"
                                     << "ws";
        QTest::newRow("ws loopback ipv6") << "ws://[::1]:9000"
                                          << "ws";
        QTest::newRow("https loopback") << "https://127.0.0.1"
                                        << "wss";
    }
    void schemeOfTheSignedAddress()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, scheme);
        VirtualClock clock(kSignedAt.toLocalTime());
        const QUrl url = messagingSigner().signWebSocketUrl(endpoint, QStringLiteral("arn:u"));
        QCOMPARE(url.scheme(), scheme);
        QCOMPARE(url.path(), QStringLiteral("/connect"));
        QVERIFY(!url.hasFragment());
    }

    void endpointsWithoutAHostAreRefused()
    {
        QCOMPARE(sigv4SignerFailureOf(QStringLiteral("https://")),
            QStringLiteral("Invalid endpoint URL: cannot extract host from https://"));
        QCOMPARE(sigv4SignerFailureOf(QString()), QStringLiteral("Invalid endpoint URL: cannot extract host from "));
        QVERIFY(!sigv4SignerFailureOf(QStringLiteral("https://exa mple.com")).isEmpty());
    }

    // ---- the credentials ----

    void credentialsReadAndWrite()
    {
        const DMWebSocketCredentials read = DMWebSocketCredentials::fromJson(sigv4SignerParse(kCredentials));
        QCOMPARE(read.endpoint, QStringLiteral("https://ws.messaging.example"));
        QCOMPARE(read.secretAccessKey.value_or("<none>"), QStringLiteral("s/k"));
        QCOMPARE(WireJson::dump(read.toJson()), QString::fromUtf8(kCredentials));
        const DMWebSocketCredentials bare = DMWebSocketCredentials::fromJson(
            sigv4SignerParse(R"({"endpoint":"e","user_arn":"a","expiration":"tomorrow"})"));
        QVERIFY(!bare.accessKeyId && !bare.expiration);
        QCOMPARE(WireJson::dump(bare.toJson()), QStringLiteral(R"({"endpoint":"e","user_arn":"a"})"));
        for (const QByteArray& bad :
            { QByteArray(R"({"endpoint":"e"})"), QByteArray(R"({"endpoint":1,"user_arn":"a"})"),
                QByteArray(R"({"endpoint":"e","user_arn":"a","expiration":1760000000})"),
                QByteArray(R"({"endpoint":"e","user_arn":"a","session_token":5})") })
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, DMWebSocketCredentials::fromJson(sigv4SignerParse(bad)));
    }

    void credentialsExpireStrictlyAfterTheirTime_data()
    {
        QTest::addColumn<QByteArray>("expiration");
        QTest::addColumn<bool>("expired");
        // The clock stands at 2026-01-15 12:00:00.250 UTC.
        QTest::newRow("none") << QByteArray("null") << false;
        QTest::newRow("not a date") << QByteArray(R"("soon")") << false;
        QTest::newRow("this instant") << QByteArray(R"("2026-01-15T12:00:00.250Z")") << false;
        QTest::newRow("a microsecond ago") << QByteArray(R"("2026-01-15T12:00:00.249999Z")") << true;
        QTest::newRow("a second ahead") << QByteArray(R"("2026-01-15T12:00:01.250Z")") << false;
        QTest::newRow("same instant, other zone") << QByteArray(R"("2026-01-15T13:00:00.250+01:00")") << false;
        QTest::newRow("past, other zone") << QByteArray(R"("2026-01-15T12:59:00+01:00")") << true;
    }
    void credentialsExpireStrictlyAfterTheirTime()
    {
        QFETCH(QByteArray, expiration);
        QFETCH(bool, expired);
        VirtualClock clock(kSignedAt.toLocalTime());
        Json json = sigv4SignerParse(R"({"endpoint":"e","user_arn":"a"})");
        json["expiration"] = sigv4SignerParse(expiration);
        QCOMPARE(DMWebSocketCredentials::fromJson(json).isExpired(), expired);
    }

    // ---- against the fake backend, which checks the signature with its own code ----

    void fakeBackendAcceptsTheSignedAddress()
    {
        Backend b;
        const DMWebSocketCredentials credentials = b.credentials();
        QVERIFY(!credentials.isExpired());
        const SigV4Signer signer(*credentials.accessKeyId, *credentials.secretAccessKey, *credentials.sessionToken,
            QStringLiteral("us-east-1"), QStringLiteral("chime"));
        const QUrl url = signer.signWebSocketUrl(credentials.endpoint, credentials.userArn);
        QCOMPARE(url.scheme(), QStringLiteral("ws")); // the loopback fake backend
        QCOMPARE(url.port(), b.backend.baseUrl().port());
        const Json frame = sigv4SignerParse(firstFrame(url).toUtf8());
        QCOMPARE(
            frame.at("Headers").at("x-amz-chime-event-type").get<QString>(), QStringLiteral("SESSION_ESTABLISHED"));
    }

    void fakeBackendRefusesWhatWasNotSignedRight_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another user") << "userArn";
        QTest::newRow("another session token") << "token";
        QTest::newRow("a forged signature") << "signature";
        QTest::newRow("another secret") << "secret";
        QTest::newRow("another service") << "service";
        QTest::newRow("expired") << "late";
    }
    void fakeBackendRefusesWhatWasNotSignedRight()
    {
        QFETCH(QString, change);
        Backend b;
        const DMWebSocketCredentials credentials = b.credentials();
        const SigV4Signer signer(*credentials.accessKeyId,
            change == "secret" ? QStringLiteral("guess") : *credentials.secretAccessKey,
            change == "token" ? QStringLiteral("other") : *credentials.sessionToken, QStringLiteral("us-east-1"),
            change == "service" ? QStringLiteral("s3") : QStringLiteral("chime"));
        QUrl url = signer.signWebSocketUrl(credentials.endpoint,
            change == "userArn" ? QStringLiteral("arn:aws:chime:us-east-1:000000000000:app-instance/talvio-dev/user/x")
                                : credentials.userArn);
        if (change == "signature") {
            QString query = url.query(QUrl::FullyEncoded);
            const qsizetype at = query.indexOf(QLatin1String("X-Amz-Signature=")) + 16;
            query[at] = query[at] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
            url.setQuery(query, QUrl::StrictMode);
        }
        if (change == "late")
            b.f.clock.advance(301'000);
        QCOMPARE(firstFrame(url), QString());
        QCOMPARE(b.backend.server().requestsTo("/connect").size(), 1);
        QCOMPARE(b.backend.server().requestsTo("/connect").constLast().method, QByteArray("GET"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestSigV4Signer)
#include "tst_sigv4_signer.moc"
