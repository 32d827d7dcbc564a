#include "host/plugins/cognito_srp_group.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QMessageAuthenticationCode>

namespace {

QByteArray sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

} // namespace

const BigNumber& CognitoSrpGroup::N()
{
    static const BigNumber prime = BigNumber::rfc3526Prime3072();
    return prime;
}

const BigNumber& CognitoSrpGroup::g()
{
    static const BigNumber generator = BigNumber::fromWord(2);
    return generator;
}

const BigNumber& CognitoSrpGroup::k()
{
    static const BigNumber multiplier = BigNumber::fromBytes(sha256(N().toPaddedBytes() + g().toPaddedBytes()));
    return multiplier;
}

BigNumber CognitoSrpGroup::scramblingParameter(const BigNumber& A, const BigNumber& B)
{
    return BigNumber::fromBytes(sha256(A.toPaddedBytes() + B.toPaddedBytes()));
}

BigNumber CognitoSrpGroup::privateKey(
    const QString& poolName, const QString& userId, const QString& password, const BigNumber& salt)
{
    const QByteArray identity = sha256((poolName + userId + QLatin1Char(':') + password).toUtf8());
    return BigNumber::fromBytes(sha256(salt.toPaddedBytes() + identity));
}

QByteArray CognitoSrpGroup::authenticationKey(const BigNumber& S, const BigNumber& u)
{
    // HKDF with one block of output, of which the first 16 bytes are the key.
    static const QByteArray info = QByteArrayLiteral("Caldera Derived Key\x01");
    const QByteArray pseudoRandomKey = hmacSha256(u.toPaddedBytes(), S.toPaddedBytes());
    return hmacSha256(pseudoRandomKey, info).left(16);
}

QByteArray CognitoSrpGroup::claimSignature(const QByteArray& key, const QString& poolName, const QString& userId,
    const QByteArray& secretBlock, const QString& timestamp)
{
    const QByteArray message = poolName.toUtf8() + userId.toUtf8() + secretBlock + timestamp.toUtf8();
    return hmacSha256(key, message).toBase64();
}

QString CognitoSrpGroup::timestamp(const QDateTime& time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd MMM d HH:mm:ss 'UTC' yyyy"));
}
