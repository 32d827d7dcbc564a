/*
 * Checks the JSON layer from raw text to typed values: parsing and dumping, limits on size and
 * depth, the JsonReader accessors, and the JWT decoder that parses its payload by the same rules.
 * Failures are expected as JsonFormatError throughout, except from tryParse, which returns an
 * empty optional, and from the JWT helpers subject and parts, which return nothing or an empty
 * list. Functions ending in _data supply the rows, and the function of the same name runs once for
 * each.
 */
#include "app/utils/jwt_decoder.h"
#include "app/utils/wire_json.h"

#include <QTest>

class TestWireJson : public QObject {
    Q_OBJECT
private slots:
    // Keys come out in the order they went in, z before a, and 3.0 is not shortened to 3, since
    // the integer and real readers tell the two apart.
    void keysKeepTheirOrderAndNumbersTheirKind()
    {
        const Json parsed = WireJson::parse(QByteArray(R"({"z":1,"a":3.0,"m":"x"})"));
        QCOMPARE(WireJson::dump(parsed), QString(R"({"z":1,"a":3.0,"m":"x"})"));
        Json body = { { "user_id", QString("u1") }, { "count", 3 }, { "ratio", 3.0 } };
        QCOMPARE(WireJson::dumpUtf8(body), QByteArray(R"({"user_id":"u1","count":3,"ratio":3.0})"));
    }

    void malformedTextFails()
    {
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, WireJson::parse(QString("{not json")));
        // A reader looks up keys, so it refuses anything but an object as soon as it is
        // constructed.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, JsonReader(Json::array()));
    }

    // Only exactly one JSON value is JSON: anything after it but white space, a NUL byte among
    // it, makes the whole text fail, so a padded or cut body or JWT payload is never taken.
    void textAfterTheValueIsNoJson_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("object") << QByteArray(R"({"a":1})") << true;
        QTest::newRow("trailing white space") << QByteArray("{\"a\":1} \r\n\t") << true;
        // The length is passed because a QByteArray built from a bare C string would end at the
        // first NUL: 7 bytes of object, the NUL and 7 of garbage make 15.
        QTest::newRow("NUL then garbage") << QByteArray("{\"a\":1}\0garbage", 15) << false;
        QTest::newRow("NUL at the end") << QByteArray("{\"a\":1}\0", 8) << false;
        QTest::newRow("NUL inside a string") << QByteArray("{\"a\":\"x\0y\"}", 11) << false;
        // In the raw string the escape stays as six ordinary characters, so the text holds no NUL
        // byte and is valid, unlike the row before.
        QTest::newRow("escaped NUL") << QByteArray(R"({"a":"x\u0000y"})") << true;
        QTest::newRow("garbage") << QByteArray(R"({"a":1}garbage)") << false;
        QTest::newRow("second value") << QByteArray(R"({"a":1}{"b":2})") << false;
    }
    void textAfterTheValueIsNoJson()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        // Both entry points must agree on every row: tryParse reports failure by an empty
        // optional, parse by throwing.
        QCOMPARE(WireJson::tryParse(text).has_value(), valid);
        if (valid)
            QCOMPARE(WireJson::parse(text).at("a").is_null(), false);
        else
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, WireJson::parse(text));
        // A JWT whose payload carries the same bytes.
        const QString token = "eyJhbGciOiJub25lIn0."
            + QString::fromLatin1(text.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
            + ".sig";
        // The payload goes through the same check after base64 decoding, so a row that fails as
        // plain text has to fail inside a token too.
        if (valid)
            QVERIFY(JwtDecoder::payload(token).contains("a"));
        else
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, JwtDecoder::payload(token));
    }

    // Hostile sizes: text nested deeper than the code that walks values can go, or longer than
    // any reply, is refused before the parser builds anything; brackets inside strings count
    // for nothing.
    void limitsOfSizeAndNesting_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        // Builds balanced lists, so depth 2 gives [[]]; the limit alone decides whether such a
        // text passes.
        const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
        QTest::newRow("at the depth limit") << nested(WireJson::kMaxDepth) << true;
        QTest::newRow("one level deeper") << nested(WireJson::kMaxDepth + 1) << false;
        QTest::newRow("a million levels") << nested(1000000) << false;
        QTest::newRow("objects nested deeper") << QByteArray(WireJson::kMaxDepth + 1, '{') + QByteArray("}") << false;
        // The escaped quote after the 1000 brackets does not end the string, so the brace behind
        // it must not be counted either.
        QTest::newRow("brackets in a string") << "[\"" + QByteArray(1000, '[') + "\\\"{\"]" << true;
        // The two quotes count towards the size: kMaxTextBytes - 2 letters fill the limit exactly,
        // and one more letter passes it.
        QTest::newRow("at the size limit") << "\"" + QByteArray(WireJson::kMaxTextBytes - 2, 'x') + "\"" << true;
        QTest::newRow("past the size limit") << "\"" + QByteArray(WireJson::kMaxTextBytes - 1, 'x') + "\"" << false;
    }
    void limitsOfSizeAndNesting()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QCOMPARE(WireJson::tryParse(text).has_value(), valid);
        if (valid)
            WireJson::parse(text);
        else
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, WireJson::parse(text));
    }

    // Each reader against each kind of value: which succeed and which raise JsonFormatError.
    void readersFailOnAbsentKeysAndWrongKinds()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, value);
        QFETCH(bool, ok);
        // An empty value column yields {}, with no key at all; otherwise 3, for example, becomes
        // {"k":3}.
        const Json json = WireJson::parse(value.isEmpty() ? QByteArray("{}") : "{\"k\":" + value + "}");
        const JsonReader r(json, "Record");
        // Maps the name in the reader column to a call on key "k". The values read are dropped, as
        // only success or failure matters here.
        const std::map<QString, std::function<void()>> readers = {
            { "string", [&] { r.string("k"); } },
            { "optString", [&] { r.optString("k"); } },
            { "integer", [&] { r.integer("k"); } },
            { "optInteger", [&] { r.optInteger("k"); } },
            { "real", [&] { r.real("k"); } },
            { "optReal", [&] { r.optReal("k"); } },
            { "number", [&] { r.number("k"); } },
            { "boolean", [&] { r.boolean("k"); } },
            { "object", [&] { r.object("k"); } },
            { "array", [&] { r.array("k"); } },
            { "stringList", [&] { r.stringList("k"); } },
        };
        bool threw = false;
        try {
            // A reader name missing from the map raises std::out_of_range, which the handler below
            // does not catch, so a mistyped row fails instead of passing as a refusal.
            readers.at(reader)();
        } catch (const JsonFormatError& e) {
            threw = true;
            // The message has to begin with the record name given to the reader and the key, so
            // that a failure tells where it happened.
            QVERIFY(e.message().startsWith("Record.k: "));
        }
        QCOMPARE(!threw, ok);
    }
    void readersFailOnAbsentKeysAndWrongKinds_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("value"); // empty: key absent
        QTest::addColumn<bool>("ok");
        QTest::newRow("string") << "string" << QByteArray("\"a\"") << true;
        QTest::newRow("string absent") << "string" << QByteArray() << false;
        QTest::newRow("string null") << "string" << QByteArray("null") << false;
        QTest::newRow("string given a number") << "string" << QByteArray("3") << false;
        // The opt readers forgive an absent key and null, but a value of the wrong kind still
        // raises.
        QTest::newRow("optString absent") << "optString" << QByteArray() << true;
        QTest::newRow("optString null") << "optString" << QByteArray("null") << true;
        QTest::newRow("optString given a bool") << "optString" << QByteArray("true") << false;
        QTest::newRow("integer") << "integer" << QByteArray("3") << true;
        // Kinds are not converted: 3.0 is no integer although it is whole, and further down 3 is
        // no real. The number reader is the one that takes an integer where a fraction could
        // stand.
        QTest::newRow("integer given 3.0") << "integer" << QByteArray("3.0") << false;
        QTest::newRow("integer given text") << "integer" << QByteArray("\"3\"") << false;
        QTest::newRow("optInteger given 2.5") << "optInteger" << QByteArray("2.5") << false;
        QTest::newRow("real") << "real" << QByteArray("3.0") << true;
        QTest::newRow("real given an integer") << "real" << QByteArray("3") << false;
        QTest::newRow("optReal given an integer") << "optReal" << QByteArray("3") << false;
        QTest::newRow("number given an integer") << "number" << QByteArray("3") << true;
        QTest::newRow("number given text") << "number" << QByteArray("\"3\"") << false;
        QTest::newRow("boolean given 1") << "boolean" << QByteArray("1") << false;
        QTest::newRow("object given a list") << "object" << QByteArray("[]") << false;
        QTest::newRow("object") << "object" << QByteArray("{}") << true;
        QTest::newRow("array given an object") << "array" << QByteArray("{}") << false;
        QTest::newRow("stringList") << "stringList" << QByteArray("[\"a\",\"b\"]") << true;
        // One element of the wrong kind fails the whole list; it is not skipped.
        QTest::newRow("stringList with a number") << "stringList" << QByteArray("[\"a\",2]") << false;
    }

    void qstringConvertsBothWays()
    {
        const Json j = QString("é✓");
        QCOMPARE(j.get<QString>(), QString("é✓"));
        // Asking a number for a QString raises the app's own JsonFormatError, so callers need to
        // catch only that one type.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, Json(3).get<QString>());
    }

    // Builds tokens by hand from a fixed header, an encoded payload and a dummy signature, then
    // goes from whole payload to subject to single segments.
    void jwtPayloadDecodesBase64UrlWithoutPadding()
    {
        // {"sub":"abc-123","n":"ü"} has no padding in base64url and needs one "=".
        const QByteArray payload = QByteArray(R"({"sub":"abc-123","n":"ü"})")
                                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        const QString token = "eyJhbGciOiJub25lIn0." + QString::fromLatin1(payload) + ".sig";
        QCOMPARE(JwtDecoder::payload(token).at("sub").get<QString>(), QString("abc-123"));
        QCOMPARE(JwtDecoder::subject(token), std::optional<QString>(QStringLiteral("abc-123")));
        // No user: a token that is not one, or names none.
        QCOMPARE(JwtDecoder::subject(QStringLiteral("a.b")), std::nullopt);
        // An empty sub names no user, so subject() gives nullopt and not an empty string.
        const QString noSubject = "eyJhbGciOiJub25lIn0."
            + QString::fromLatin1(QByteArray(R"({"sub":""})").toBase64(QByteArray::Base64UrlEncoding)) + ".sig";
        QCOMPARE(JwtDecoder::subject(noSubject), std::nullopt);
        // Only three segments make a token; two or four give an empty list instead of an
        // exception.
        QVERIFY(JwtDecoder::parts("a.b").isEmpty());
        QVERIFY(JwtDecoder::parts("a.b.c.d").isEmpty());
        // Two ways to fail: "!!!" is not base64, while [1] decodes to valid JSON that is a list
        // and not the object a segment must hold.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, JwtDecoder::decodeSegment("!!!"));
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, JwtDecoder::decodeSegment(QString::fromLatin1(QByteArray("[1]").toBase64())));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestWireJson)
#include "tst_wire_json.moc"
