#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <stdexcept>

// JSON as it travels to and from the backend: keys keep their order and 3 stays apart from 3.0.
using Json = nlohmann::ordered_json;

// A record that does not have the shape its reader expects: an absent required key, a value of
// the wrong kind, or text that is not JSON. Services catch it at their boundary.
class JsonFormatError : public std::runtime_error {
public:
    explicit JsonFormatError(const QString& message);

    QString message() const { return QString::fromStdString(what()); }
};

// QString converts to and from JSON text values: Json j = {{"name", someQString}}; j.get<QString>().
void to_json(Json& json, const QString& text);
void from_json(const Json& json, QString& text);

namespace WireJson {

// Text longer than this is not parsed: no reply or stored value comes near it.
constexpr qsizetype kMaxTextBytes = 32LL * 1024 * 1024;
// Arrays and objects nested deeper than this are not parsed: the code that writes, redacts and
// reads values walks them recursively.
constexpr int kMaxDepth = 128;

// Parses text; raises JsonFormatError when it is not exactly one JSON value (anything after the
// value but white space, a NUL byte included, makes it no JSON), or passes the limits above.
Json parse(QByteArrayView utf8);
Json parse(const QByteArray& utf8);
Json parse(const QString& text);
// The same without raising: none when the text is not JSON.
std::optional<Json> tryParse(QByteArrayView utf8);
// Compact text, keys in their order (the form the backend receives).
QString dump(const Json& json);
QByteArray dumpUtf8(const Json& json);

// The name of a value's kind, for error messages ("string", "integer", "double", ...).
QString kindName(const Json& value);

// A value as text: a string as it is, anything else written compactly (12, 3.5, true, null).
QString text(const Json& value);
// The text of the first of keys that object holds with a value other than null, else fallback
// (also when object is not an object): how a reply's "error", else its "message", becomes a text.
QString textOr(const Json& object, std::initializer_list<const char*> keys, const QString& fallback);
// object's value of key when it is present and not null, else fallback.
Json valueOr(const Json& object, const char* key, Json fallback);

// A whole number that fits a qint64: an integer as it is, a floating-point number with its
// fraction dropped. None for anything else, and for a number beyond the range (an unsigned
// integer above the largest qint64, an infinity, 1e300), which would wrap if cast.
std::optional<qint64> wholeNumber(const Json& value);

} // namespace WireJson

// Reads the fields of one JSON object. Required readers fail on an absent key, a null and a value
// of another kind; optional readers give none for an absent key or null and fail on another kind.
// A floating-point reader refuses an integer (3 is not 3.0); number() takes either.
class JsonReader {
public:
    // Raises JsonFormatError when json is not an object; record names the record in messages.
    JsonReader(const Json& json, QString record = {});

    const Json& json() const { return m_json; }
    bool has(const char* key) const;
    // Present and not null.
    bool hasValue(const char* key) const;

    QString string(const char* key) const;
    std::optional<QString> optString(const char* key) const;
    qint64 integer(const char* key) const;
    std::optional<qint64> optInteger(const char* key) const;
    double real(const char* key) const;
    std::optional<double> optReal(const char* key) const;
    double number(const char* key) const;
    std::optional<double> optNumber(const char* key) const;
    bool boolean(const char* key) const;
    std::optional<bool> optBoolean(const char* key) const;
    const Json& object(const char* key) const;
    const Json* optObject(const char* key) const;
    const Json& array(const char* key) const;
    const Json* optArray(const char* key) const;
    QStringList stringList(const char* key) const;
    std::optional<QStringList> optStringList(const char* key) const;

    [[noreturn]] void fail(const char* key, const QString& problem) const;

private:
    const Json* find(const char* key) const;
    const Json& require(const char* key) const;
    void expect(const char* key, const Json& value, bool ok, const char* kind) const;

    const Json& m_json;
    QString m_record;
};
