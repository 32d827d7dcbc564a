#include "app/utils/log_redaction.h"

#include <QRegularExpression>

bool LogRedaction::isSensitiveKey(const QString& key)
{
    static const QRegularExpression sensitive(
        QStringLiteral("token|password|secret|credential|signature|authorization|otp|(^|_)code$|^transcript$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression harmless(
        QStringLiteral("^(error|status|country|language|currency)_code$"), QRegularExpression::CaseInsensitiveOption);
    return sensitive.match(key).hasMatch() && !harmless.match(key).hasMatch();
}

QString LogRedaction::redactSignedUrl(const QString& text)
{
    static const QRegularExpression signedQuery(
        QStringLiteral("(X-Amz-(Signature|Credential|Security-Token)|Signature|Key-Pair-Id)="),
        QRegularExpression::CaseInsensitiveOption);
    const qsizetype query = text.indexOf(QLatin1Char('?'));
    if (query < 0 || !signedQuery.match(text, query).hasMatch())
        return text;
    return text.left(query) + QStringLiteral("?") + QString::fromLatin1(kRedacted);
}

Json LogRedaction::redact(const Json& json)
{
    if (json.is_string())
        return redactSignedUrl(json.get<QString>());
    if (json.is_array()) {
        Json out = Json::array();
        for (const Json& item : json)
            out.push_back(redact(item));
        return out;
    }
    if (!json.is_object())
        return json;
    Json out = Json::object();
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        out[it.key()] = isSensitiveKey(key) && !it.value().is_null() ? Json(kRedacted) : redact(it.value());
    }
    return out;
}

QString LogRedaction::body(const QString& text)
{
    try {
        return WireJson::dump(redact(WireJson::parse(text)));
    } catch (const JsonFormatError&) {
        return redactSignedUrl(text);
    }
}
