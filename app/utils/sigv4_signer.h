#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class QDateTime;

// Signs the address of the direct-message WebSocket with AWS Signature Version 4 in its query
// form (a pre-signed URL): GET of "/connect", only the host signed, the hash of an empty payload,
// valid for 300 seconds, with the connection's session id and the user's ARN inside the signed
// query. A signer lives for one signing; it never logs what it makes.
class SigV4Signer {
public:
    using QueryParams = QList<QPair<QString, QString>>;

    static constexpr auto kAlgorithm = "AWS4-HMAC-SHA256";
    static constexpr int kExpiresSeconds = 300;

    SigV4Signer(QString accessKeyId, QString secretAccessKey, QString sessionToken, QString region, QString service);

    // The signed address of endpoint's host and port (an endpoint without a scheme is taken as
    // https); the endpoint's own path and query are dropped, and so is a port that is the
    // scheme's own. The signature covers the host as the connection sends it: with the port when
    // one is kept. Always wss, except for a plain (http or ws) endpoint on the loopback address,
    // which stays ws: the query carries the session token. Raises std::invalid_argument when no
    // host can be taken from endpoint.
    QUrl signWebSocketUrl(const QString& endpoint, const QString& userArn) const;

    // The steps of the signature, each as the standard defines it.
    // "20240102" and "20240102T030405Z" of a time, in UTC.
    static QString formatDateStamp(const QDateTime& time);
    static QString formatAmzDate(const QDateTime& time);
    // Lower-case hexadecimal SHA-256 of text's UTF-8 bytes.
    static QString sha256Hash(const QString& text);
    static QByteArray hmacSha256(const QByteArray& key, const QString& text);
    static QString hmacSha256Hex(const QByteArray& key, const QString& text);
    // Names sorted by code unit; each name and value percent-encoded (letters, digits and "-._~"
    // stay, every other UTF-8 byte becomes %XX), "=" between them and "&" between pairs.
    static QString buildCanonicalQueryString(const QueryParams& params);
    // The seven lines of a request that signs the host header alone.
    static QString canonicalRequest(const QString& method, const QString& path, const QString& canonicalQuery,
        const QString& host, const QString& payloadHash);

    // "<date stamp>/<region>/<service>/aws4_request".
    QString credentialScope(const QString& dateStamp) const;
    QByteArray getSignatureKey(const QString& dateStamp) const;
    QString stringToSign(const QString& canonicalRequest, const QDateTime& time) const;
    // The 64 hexadecimal digits that sign canonicalRequest at time.
    QString signature(const QString& canonicalRequest, const QDateTime& time) const;

private:
    QString generateSessionId() const;

    QString m_accessKeyId;
    QString m_secretAccessKey;
    QString m_sessionToken;
    QString m_region;
    QString m_service;
};
