#include "app/utils/wire_json.h"

#include <cmath>
#include <limits>

JsonFormatError::JsonFormatError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

void to_json(Json& json, const QString& text)
{
    json = text.toStdString();
}

void from_json(const Json& json, QString& text)
{
    if (!json.is_string())
        throw JsonFormatError(QStringLiteral("expected a string, found %1").arg(WireJson::kindName(json)));
    text = QString::fromStdString(json.get_ref<const std::string&>());
}

namespace {

// Why text cannot be taken as JSON before it is parsed: a NUL byte (which the parser takes for
// the end of the text, accepting what came before it), a size past the limit, or arrays and
// objects nested deeper than the code that walks them (recursively) can go. Empty when it may be
// parsed.
QString wireJsonRefusal(QByteArrayView utf8)
{
    if (utf8.size() > WireJson::kMaxTextBytes)
        return QStringLiteral("longer than %1 bytes").arg(WireJson::kMaxTextBytes);
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (c == '\0')
            return QStringLiteral("a NUL byte in the text");
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > WireJson::kMaxDepth)
                return QStringLiteral("nested deeper than %1 levels").arg(WireJson::kMaxDepth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return {};
}

} // namespace

namespace WireJson {

Json parse(QByteArrayView utf8)
{
    if (const QString why = wireJsonRefusal(utf8); !why.isEmpty())
        throw JsonFormatError(QStringLiteral("invalid JSON: ") + why);
    try {
        return Json::parse(utf8.begin(), utf8.end());
    } catch (const Json::exception& e) {
        throw JsonFormatError(QStringLiteral("invalid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
}

Json parse(const QByteArray& utf8)
{
    return parse(QByteArrayView(utf8));
}

std::optional<Json> tryParse(QByteArrayView utf8)
{
    if (!wireJsonRefusal(utf8).isEmpty())
        return std::nullopt;
    Json json = Json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

Json parse(const QString& text)
{
    return parse(text.toUtf8());
}

QString dump(const Json& json)
{
    return QString::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QByteArray dumpUtf8(const Json& json)
{
    return QByteArray::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString kindName(const Json& value)
{
    if (value.is_number_integer())
        return QStringLiteral("integer");
    if (value.is_number_float())
        return QStringLiteral("double");
    return QString::fromLatin1(value.type_name());
}

QString text(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get_ref<const std::string&>()) : dump(value);
}

QString textOr(const Json& object, std::initializer_list<const char*> keys, const QString& fallback)
{
    if (!object.is_object())
        return fallback;
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null())
            return text(*it);
    }
    return fallback;
}

Json valueOr(const Json& object, const char* key, Json fallback)
{
    if (!object.is_object())
        return fallback;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? std::move(fallback) : *it;
}

std::optional<qint64> wholeNumber(const Json& value)
{
    if (value.is_number_unsigned()) {
        const std::uint64_t number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (!value.is_number_float())
        return std::nullopt;
    // 2^63 is exact as a double; every double below it in size converts without overflow.
    const double whole = std::trunc(value.get<double>());
    constexpr double kLimit = 9223372036854775808.0;
    if (!(whole > -kLimit - 1 && whole < kLimit))
        return std::nullopt;
    return static_cast<qint64>(whole);
}

} // namespace WireJson

JsonReader::JsonReader(const Json& json, QString record)
    : m_json(json)
    , m_record(std::move(record))
{
    if (!json.is_object()) {
        throw JsonFormatError(
            QStringLiteral("%1expected an object, found %2")
                .arg(m_record.isEmpty() ? QString() : m_record + QStringLiteral(": "), WireJson::kindName(json)));
    }
}

void JsonReader::fail(const char* key, const QString& problem) const
{
    const QString where
        = m_record.isEmpty() ? QString::fromUtf8(key) : m_record + QLatin1Char('.') + QString::fromUtf8(key);
    throw JsonFormatError(QStringLiteral("%1: %2").arg(where, problem));
}

const Json* JsonReader::find(const char* key) const
{
    auto it = m_json.find(key);
    return it == m_json.end() ? nullptr : &*it;
}

bool JsonReader::has(const char* key) const
{
    return find(key) != nullptr;
}

bool JsonReader::hasValue(const char* key) const
{
    const Json* value = find(key);
    return value && !value->is_null();
}

const Json& JsonReader::require(const char* key) const
{
    const Json* value = find(key);
    if (!value)
        fail(key, QStringLiteral("required key is absent"));
    if (value->is_null())
        fail(key, QStringLiteral("required value is null"));
    return *value;
}

void JsonReader::expect(const char* key, const Json& value, bool ok, const char* kind) const
{
    if (!ok)
        fail(key, QStringLiteral("expected %1, found %2").arg(QLatin1String(kind), WireJson::kindName(value)));
}

QString JsonReader::string(const char* key) const
{
    const Json& value = require(key);
    expect(key, value, value.is_string(), "a string");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<QString> JsonReader::optString(const char* key) const
{
    return hasValue(key) ? std::optional<QString>(string(key)) : std::nullopt;
}

qint64 JsonReader::integer(const char* key) const
{
    const Json& value = require(key);
    expect(key, value, value.is_number_integer(), "an integer");
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        fail(key, QStringLiteral("integer out of range"));
    return value.get<std::int64_t>();
}

std::optional<qint64> JsonReader::optInteger(const char* key) const
{
    return hasValue(key) ? std::optional<qint64>(integer(key)) : std::nullopt;
}

double JsonReader::real(const char* key) const
{
    const Json& value = require(key);
    expect(key, value, value.is_number_float(), "a double");
    return value.get<double>();
}

std::optional<double> JsonReader::optReal(const char* key) const
{
    return hasValue(key) ? std::optional<double>(real(key)) : std::nullopt;
}

double JsonReader::number(const char* key) const
{
    const Json& value = require(key);
    expect(key, value, value.is_number(), "a number");
    return value.get<double>();
}

std::optional<double> JsonReader::optNumber(const char* key) const
{
    return hasValue(key) ? std::optional<double>(number(key)) : std::nullopt;
}

bool JsonReader::boolean(const char* key) const
{
    const Json& value = require(key);
    expect(key, value, value.is_boolean(), "a boolean");
    return value.get<bool>();
}

std::optional<bool> JsonReader::optBoolean(const char* key) const
{
    return hasValue(key) ? std::optional<bool>(boolean(key)) : std::nullopt;
}

const Json& JsonReader::object(const char* key) const
{
    const Json& value = require(key);
    expect(key, value, value.is_object(), "an object");
    return value;
}

const Json* JsonReader::optObject(const char* key) const
{
    return hasValue(key) ? &object(key) : nullptr;
}

const Json& JsonReader::array(const char* key) const
{
    const Json& value = require(key);
    expect(key, value, value.is_array(), "a list");
    return value;
}

const Json* JsonReader::optArray(const char* key) const
{
    return hasValue(key) ? &array(key) : nullptr;
}

QStringList JsonReader::stringList(const char* key) const
{
    QStringList out;
    for (const Json& item : array(key)) {
        if (!item.is_string())
            fail(key,
                QStringLiteral("expected a list of strings, found an element of kind %1")
                    .arg(WireJson::kindName(item)));
        out << QString::fromStdString(item.get_ref<const std::string&>());
    }
    return out;
}

std::optional<QStringList> JsonReader::optStringList(const char* key) const
{
    return hasValue(key) ? std::optional<QStringList>(stringList(key)) : std::nullopt;
}
