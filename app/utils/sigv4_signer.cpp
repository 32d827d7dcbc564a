#include "app/utils/sigv4_signer.h"

#include "packages/core/clock/clock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace {

bool isLoopback(const QString& host)
{
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

} // namespace

SigV4Signer::SigV4Signer(
    QString accessKeyId, QString secretAccessKey, QString sessionToken, QString region, QString service)
    : m_accessKeyId(std::move(accessKeyId))
    , m_secretAccessKey(std::move(secretAccessKey))
    , m_sessionToken(std::move(sessionToken))
    , m_region(std::move(region))
    , m_service(std::move(service))
{
}

QUrl SigV4Signer::signWebSocketUrl(const QString& endpoint, const QString& userArn) const
{
    static const char* const schemes[] = { "http://", "https://", "ws://", "wss://" };
    const bool hasScheme = std::any_of(std::begin(schemes), std::end(schemes),
        [&](const char* scheme) { return endpoint.startsWith(QLatin1String(scheme)); });
    const QUrl parsed(hasScheme ? endpoint : QStringLiteral("https://") + endpoint, QUrl::StrictMode);
    if (!parsed.isValid())
        throw std::invalid_argument(parsed.errorString().toStdString());
    const QString host = parsed.host();
    if (host.isEmpty())
        throw std::invalid_argument(("Invalid endpoint URL: cannot extract host from " + endpoint).toStdString());
    const bool plain = parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("ws");
    const QString scheme = plain && isLoopback(host) ? QStringLiteral("ws") : QStringLiteral("wss");

    // An endpoint that names a port other than the scheme's own is reached there. The signed
    // host is then what the connection sends as its Host header: the host with that port.
    QUrl address;
    address.setScheme(scheme);
    address.setHost(host);
    const int defaultPort = scheme == QLatin1String("ws") ? 80 : 443;
    if (parsed.port() != -1 && parsed.port() != defaultPort)
        address.setPort(parsed.port());
    const QString signedHost = address.authority(QUrl::FullyEncoded);

    const QDateTime now = Clock::instance().now().toUTC();
    const QString dateStamp = formatDateStamp(now);
    QueryParams params {
        { QStringLiteral("X-Amz-Algorithm"), QLatin1String(kAlgorithm) },
        { QStringLiteral("X-Amz-Credential"), m_accessKeyId + QLatin1Char('/') + credentialScope(dateStamp) },
        { QStringLiteral("X-Amz-Date"), formatAmzDate(now) },
        { QStringLiteral("X-Amz-Expires"), QString::number(kExpiresSeconds) },
        { QStringLiteral("X-Amz-Security-Token"), m_sessionToken },
        { QStringLiteral("X-Amz-SignedHeaders"), QStringLiteral("host") },
        { QStringLiteral("sessionId"), generateSessionId() },
        { QStringLiteral("userArn"), userArn },
    };
    const QString request = canonicalRequest(QStringLiteral("GET"), QStringLiteral("/connect"),
        buildCanonicalQueryString(params), signedHost, sha256Hash(QString()));
    params.append({ QStringLiteral("X-Amz-Signature"), signature(request, now) });

    address.setPath(QStringLiteral("/connect"));
    address.setQuery(buildCanonicalQueryString(params), QUrl::StrictMode);
    return address;
}

QString SigV4Signer::formatDateStamp(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd"));
}

QString SigV4Signer::formatAmzDate(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString SigV4Signer::sha256Hash(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QByteArray SigV4Signer::hmacSha256(const QByteArray& key, const QString& text)
{
    return QMessageAuthenticationCode::hash(text.toUtf8(), key, QCryptographicHash::Sha256);
}

QString SigV4Signer::hmacSha256Hex(const QByteArray& key, const QString& text)
{
    return QString::fromLatin1(hmacSha256(key, text).toHex());
}

QString SigV4Signer::buildCanonicalQueryString(const QueryParams& params)
{
    QueryParams sorted = params;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList pairs;
    for (const auto& [name, value] : sorted) {
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=')
                + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return pairs.join(QLatin1Char('&'));
}

QString SigV4Signer::canonicalRequest(const QString& method, const QString& path, const QString& canonicalQuery,
    const QString& host, const QString& payloadHash)
{
    return QStringList { method, path, canonicalQuery, QStringLiteral("host:") + host, QString(),
        QStringLiteral("host"), payloadHash }
        .join(QLatin1Char('\n'));
}

QString SigV4Signer::credentialScope(const QString& dateStamp) const
{
    return dateStamp + QLatin1Char('/') + m_region + QLatin1Char('/') + m_service + QStringLiteral("/aws4_request");
}

QByteArray SigV4Signer::getSignatureKey(const QString& dateStamp) const
{
    const QByteArray dateKey = hmacSha256(QStringLiteral("AWS4").toUtf8() + m_secretAccessKey.toUtf8(), dateStamp);
    const QByteArray regionKey = hmacSha256(dateKey, m_region);
    const QByteArray serviceKey = hmacSha256(regionKey, m_service);
    return hmacSha256(serviceKey, QStringLiteral("aws4_request"));
}

QString SigV4Signer::stringToSign(const QString& canonicalRequest, const QDateTime& time) const
{
    return QStringList { QLatin1String(kAlgorithm), formatAmzDate(time), credentialScope(formatDateStamp(time)),
        sha256Hash(canonicalRequest) }
        .join(QLatin1Char('\n'));
}

QString SigV4Signer::signature(const QString& canonicalRequest, const QDateTime& time) const
{
    return hmacSha256Hex(getSignatureKey(formatDateStamp(time)), stringToSign(canonicalRequest, time));
}

QString SigV4Signer::generateSessionId() const
{
    return QStringLiteral("session-") + QString::number(Clock::instance().nowMs());
}
