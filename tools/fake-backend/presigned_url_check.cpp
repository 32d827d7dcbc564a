/*
 * Rebuilds the signature of a pre-signed WebSocket address and compares it with the one sent.
 * refusal first takes the query apart, then checks the fixed fields, the issued keys and the time
 * window, and only then computes the signature, which needs the secret found by the lookup. The
 * first check that fails decides the text returned. The helpers supply the exact encoding and
 * hashing, where one differing byte changes the result.
 */
#include "tools/fake-backend/presigned_url_check.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QTimeZone>

#include <map>

namespace {

// RFC 3986 encoding: unreserved bytes stay, every other byte becomes %XX (upper-case hex).
QByteArray encode(const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : bytes) {
        // char may be signed, and a negative value would index outside hex below. The byte 0x2F, a
        // slash, becomes %2F.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' || byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

QByteArray hmac(const QByteArray& key, const QByteArray& data)
{
    // Qt takes the message first and the key second, the reverse of this helper. The digest stays
    // raw because it serves as the key of the next round.
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

QByteArray sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// The Host header without its port.
// The signed host is the Host header as it came, port included, as the service checks it.
QByteArray hostOf(const RecordedRequest& request)
{
    // Only the case changes: "LocalHost:8080" becomes "localhost:8080".
    return request.header("Host").toLower();
}

} // namespace

PresignedUrlCheck::PresignedUrlCheck(QString region, QString service, QString path)
    : m_region(std::move(region))
    , m_service(std::move(service))
    , m_path(std::move(path))
{
}

QString PresignedUrlCheck::refusal(const RecordedRequest& request, const Lookup& lookup, const QDateTime& now) const
{
    // Compared undecoded, as the raw path also goes into the signed text.
    if (request.rawPath != m_path.toUtf8())
        return QStringLiteral("Unexpected path");

    // Decoded name → decoded value; a name twice is refused.
    std::map<QByteArray, QByteArray> params;
    for (const QByteArray& pair : request.rawQuery.split('&')) {
        // Split at the first equals sign, so a value may contain more of them.
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = QByteArray::fromPercentEncoding(equals < 0 ? pair : pair.left(equals));
        const QByteArray value = equals < 0 ? QByteArray() : QByteArray::fromPercentEncoding(pair.mid(equals + 1));
        // Names are compared after decoding, so "a=1&%61=2" counts as a repeat.
        if (!params.emplace(name, value).second)
            return QStringLiteral("Repeated query parameter");
    }
    // An absent parameter reads as empty, so the loop below refuses absent and empty ones alike.
    const auto param = [&](const char* name) {
        const auto it = params.find(name);
        return it == params.end() ? QByteArray() : it->second;
    };
    for (const char* required : { "X-Amz-Algorithm", "X-Amz-Credential", "X-Amz-Date", "X-Amz-Expires",
             "X-Amz-Security-Token", "X-Amz-SignedHeaders", "X-Amz-Signature", "sessionId", "userArn" }) {
        if (param(required).isEmpty())
            return QStringLiteral("Missing %1").arg(QLatin1String(required));
    }
    if (param("X-Amz-Algorithm") != "AWS4-HMAC-SHA256" || param("X-Amz-SignedHeaders") != "host")
        return QStringLiteral("Unsupported signing");

    const QList<QByteArray> credential = param("X-Amz-Credential").split('/');
    const QByteArray amzDate = param("X-Amz-Date");
    // The five parts are key id, day, region, service and a fixed ending. The size is tested first
    // because the other tests index into the list. The day must begin the full date, as 20240102
    // begins 20240102T030405Z.
    if (credential.size() != 5 || credential[2] != m_region.toUtf8() || credential[3] != m_service.toUtf8()
        || credential[4] != "aws4_request" || !amzDate.startsWith(credential[1]))
        return QStringLiteral("Malformed credential");
    // The pointer is used until the secret is read below, so the lookup must return something that
    // outlives this call.
    const Issued* issued = lookup(QString::fromUtf8(credential[0]));
    if (!issued)
        return QStringLiteral("Unknown access key");
    if (param("X-Amz-Security-Token") != issued->sessionToken.toUtf8())
        return QStringLiteral("Security token mismatch");
    if (param("userArn") != issued->userArn.toUtf8())
        return QStringLiteral("User ARN does not belong to these credentials");

    QDateTime signedAt = QDateTime::fromString(QString::fromLatin1(amzDate), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // The quoted Z is matched as a plain letter, so the parsed time counts as local. This relabels
    // the same clock reading as UTC without shifting it.
    signedAt.setTimeZone(QTimeZone::utc());
    bool expiresOk = false;
    const int expires = param("X-Amz-Expires").toInt(&expiresOk);
    if (!signedAt.isValid() || !expiresOk || expires < 1 || expires > 300)
        return QStringLiteral("Malformed date or lifetime");
    // Five minutes of clock skew are forgiven, as the service does.
    if (now < signedAt.addSecs(-300))
        return QStringLiteral("Signed in the future");
    // Both ends are included: signed at 12:00:00 with a lifetime of 300, the address holds from
    // 11:55:00 to 12:05:00.
    if (now > signedAt.addSecs(expires))
        return QStringLiteral("Request has expired");

    // Sorted by encoded name, each name and value encoded afresh.
    std::map<QByteArray, QByteArray> encoded;
    for (const auto& [name, value] : params) {
        // The signature cannot cover itself. Every other parameter is covered, so one added after
        // signing makes the comparison fail.
        if (name != "X-Amz-Signature")
            encoded.emplace(encode(name), encode(value));
    }
    QList<QByteArray> pairs;
    for (const auto& [name, value] : encoded)
        pairs << name + '=' + value;
    // The lines are method, path, query, the host header, a blank line, the signed header names
    // and the hash of an empty body.
    const QByteArray canonical = "GET\n" + request.rawPath + '\n' + pairs.join('&') + "\nhost:" + hostOf(request)
        + "\n\nhost\n" + sha256Hex(QByteArray());
    const QByteArray scope = credential[1] + '/' + credential[2] + '/' + credential[3] + "/aws4_request";
    const QByteArray toSign = "AWS4-HMAC-SHA256\n" + amzDate + '\n' + scope + '\n' + sha256Hex(canonical);
    // Each digest is the key for the next part, so day, region, service and ending must come in
    // this order.
    QByteArray key = "AWS4" + issued->secretAccessKey.toUtf8();
    for (const QByteArray& part : { credential[1], credential[2], credential[3], QByteArray("aws4_request") })
        key = hmac(key, part);
    // toHex writes lower-case digits, so a signature in upper case does not match.
    if (hmac(key, toSign).toHex() != param("X-Amz-Signature"))
        return QStringLiteral("Signature does not match");
    return {};
}
