#include "app/utils/jwt_decoder.h"

#include "packages/core/clock/clock.h"

#include <QStringDecoder>

QStringList JwtDecoder::parts(const QString& token)
{
    const QStringList split = token.split(QLatin1Char('.'));
    return split.size() == 3 ? split : QStringList();
}

Json JwtDecoder::decodeSegment(const QString& segment)
{
    QByteArray data = segment.toLatin1();
    while (data.size() % 4 != 0)
        data.append('=');
    const auto decoded
        = QByteArray::fromBase64Encoding(data, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw JsonFormatError(QStringLiteral("Invalid base64url data"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(decoded.decoded);
    if (utf8.hasError())
        throw JsonFormatError(QStringLiteral("Invalid UTF-8 data"));
    Json json = WireJson::parse(text);
    if (!json.is_object())
        throw JsonFormatError(QStringLiteral("JWT payload is %1, not an object").arg(WireJson::kindName(json)));
    return json;
}

Json JwtDecoder::payload(const QString& token)
{
    const QStringList split = parts(token);
    if (split.isEmpty())
        throw JsonFormatError(QStringLiteral("A JWT has three parts"));
    return decodeSegment(split[1]);
}

std::optional<QString> JwtDecoder::subject(const QString& token)
{
    try {
        const Json claims = payload(token);
        const auto sub = claims.find("sub");
        if (sub != claims.end() && sub->is_string() && !sub->get<std::string>().empty())
            return QString::fromStdString(sub->get<std::string>());
    } catch (const JsonFormatError&) {
    }
    return std::nullopt;
}

bool JwtDecoder::isExpired(const QString& token)
{
    // The largest instant a date can hold: 100,000,000 days either side of the epoch.
    constexpr qint64 kMaxEpochSeconds = 8'640'000'000'000;
    try {
        const Json claims = payload(token);
        const auto exp = claims.find("exp");
        if (exp == claims.end() || !exp->is_number_integer())
            return true;
        if (exp->is_number_unsigned() && exp->get<quint64>() > quint64(kMaxEpochSeconds))
            return true;
        const qint64 seconds = exp->get<qint64>();
        if (seconds > kMaxEpochSeconds || seconds < -kMaxEpochSeconds)
            return true;
        return Clock::instance().nowMs() > seconds * 1000;
    } catch (const std::exception&) {
        return true;
    }
}
