#include "app/utils/log_redaction.h"

#include "app/config/env_config.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

bool LogRedaction::isSensitiveKey(const QString& key)
{
    static const QRegularExpression sensitive(
        QStringLiteral("token|password|secret|credential|signature|authorization|otp|(^|_)code$|^transcript$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression harmless(
        QStringLiteral("^(error|status|country|language|currency)_code$"), QRegularExpression::CaseInsensitiveOption);
    return sensitive.match(key).hasMatch() && !harmless.match(key).hasMatch();
}

bool LogRedaction::isPersonalKey(const QString& key)
{
    static const QRegularExpression personalKey(
        QStringLiteral("^(e-?mail(_address)?|phone(_?number)?|(first|last|full|display|given|family|user|contact|"
                       "partner|sender|recipient|requester|creator|caller|host)_?name|name|username|handle|bio|"
                       "message|content|text|reply|caption(_text)?|query|address|dob|date_of_birth)$"),
        QRegularExpression::CaseInsensitiveOption);
    return personalKey.match(key).hasMatch();
}

bool LogRedaction::isIdentifierKey(const QString& key)
{
    static const QRegularExpression spelled(
        QStringLiteral("(^|_)(id|ids|uid|sub|arn)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression camel(QStringLiteral("[a-z](Id|Ids|ID|Arn)$"));
    return spelled.match(key).hasMatch() || camel.match(key).hasMatch();
}

namespace {

std::optional<bool>& keepsPrefixesSetting()
{
    static std::optional<bool> setting;
    return setting;
}

// The key of this run's hashes: drawn once, never kept, so a hash cannot be matched against a
// list of known ids or tried against every short share code.
const QByteArray& identifierKey()
{
    static const QByteArray key = [] {
        QByteArray bytes(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        return bytes;
    }();
    return key;
}

bool isRouteWord(const QString& segment)
{
    static const QRegularExpression word(QStringLiteral("^(v[0-9]+|[a-z]+([A-Z][a-z]+)*([-_][a-z]+([A-Z][a-z]+)*)*)$"));
    return word.match(segment).hasMatch();
}

} // namespace

bool LogRedaction::keepsPrefixes()
{
    return keepsPrefixesSetting().value_or(EnvConfig::isDevelopment());
}

void LogRedaction::setKeepsPrefixes(std::optional<bool> keep)
{
    keepsPrefixesSetting() = keep;
}

QString LogRedaction::personal(const QString& text)
{
    if (!keepsPrefixes())
        return QStringLiteral("<%1 characters>").arg(text.size());
    return text.size() > kDevelopmentPrefix ? text.left(kDevelopmentPrefix) + QStringLiteral("…") : text;
}

QString LogRedaction::identifier(const QString& id)
{
    if (id.isEmpty() || keepsPrefixes())
        return id;
    const QByteArray mac = QMessageAuthenticationCode::hash(id.toUtf8(), identifierKey(), QCryptographicHash::Sha256);
    return QLatin1Char('#') + QString::fromLatin1(mac.left(4).toHex());
}

QString LogRedaction::path(const QString& pathOrLink)
{
    if (pathOrLink.isEmpty() || keepsPrefixes())
        return pathOrLink;
    static const QRegularExpression parts(
        QStringLiteral("^(?:([a-zA-Z][a-zA-Z0-9+.\\-]*:)//(?:[^/?#@]*@)?([^/?#]*))?([^?#]*)(?:\\?([^#]*))?(?:#(.*))?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = parts.match(pathOrLink);
    if (!match.hasMatch())
        return identifier(pathOrLink);
    QString out;
    if (match.capturedLength(1) > 0)
        out = match.captured(1) + QStringLiteral("//") + match.captured(2);
    QStringList segments = match.captured(3).split(QLatin1Char('/'));
    for (QString& segment : segments) {
        if (!segment.isEmpty() && !isRouteWord(segment))
            segment = identifier(segment);
    }
    out += segments.join(QLatin1Char('/'));
    if (match.capturedStart(4) >= 0)
        out += QLatin1Char('?') + identifier(match.captured(4));
    if (match.capturedStart(5) >= 0)
        out += QLatin1Char('#') + identifier(match.captured(5));
    return out;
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

Json LogRedaction::identifiers(const Json& json)
{
    if (!json.is_array())
        return json.is_null() ? json : Json(identifier(WireJson::text(json)));
    Json out = Json::array();
    for (const Json& item : json)
        out.push_back(item.is_array() || item.is_object() ? Json(kRedacted) : identifiers(item));
    return out;
}

Json LogRedaction::redact(const Json& json)
{
    return redactAt(json, 0);
}

Json LogRedaction::redactAt(const Json& json, int depth)
{
    if (json.is_string())
        return redactSignedUrl(json.get<QString>());
    if (!json.is_array() && !json.is_object())
        return json;
    // Deeper than any reply goes: left out rather than walked further.
    if (depth >= kMaxDepth)
        return Json(kTooDeep);
    if (json.is_array()) {
        Json out = Json::array();
        for (const Json& item : json)
            out.push_back(redactAt(item, depth + 1));
        return out;
    }
    Json out = Json::object();
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const Json& value = it.value();
        if (value.is_null())
            out[it.key()] = value;
        else if (isSensitiveKey(key))
            out[it.key()] = kRedacted;
        else if (isPersonalKey(key) && !value.is_array() && !value.is_object())
            out[it.key()] = personal(WireJson::text(value));
        else if (!keepsPrefixes() && isIdentifierKey(key) && !value.is_object())
            out[it.key()] = identifiers(value);
        else
            out[it.key()] = redactAt(value, depth + 1);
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
