/*
 * Checks the request helpers of ApiBaseService from header building to the text shown for an
 * error, with a local test server, a virtual clock and recorded tracking events in place of the
 * real ones. ApiTestFixture is built at the start of the tests that touch the service, and what
 * they look at afterwards is what the server received, what was logged and which events were
 * taken. Retry tests start a task, move the clock by hand and then read its result, so the waits
 * cost no real time. Time zone, language and install id are process-wide state: the first two are
 * set through scope guards, the install id directly by the tests that compare it.
 */
#include "app/api/api_base_service.h"
#include "app/api/api_response.h"
#include "app/api/http_errors.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/time_zone_plugin.h"
#include "app/utils/language_store.h"
#include "app/utils/timezone_helper.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"

#include <QTest>

#include <ctime>

namespace {

using Events = QList<TrackedEvents::Event>;

// Answers a fixed zone name where the service would otherwise ask the system. Passing kChannel to
// the base registers it under the channel that the time zone plugin is looked up by.
class FakeTimeZone final : public TimeZonePlugin {
public:
    explicit FakeTimeZone(QString name)
        : TimeZonePlugin(QString::fromLatin1(kChannel))
        , m_name(std::move(name))
    {
    }
    QString localTimezone() const override { return m_name; }

private:
    QString m_name;
};

// Sets the process's time zone (a POSIX TZ value) for one test and restores it afterwards.
class ScopedTimeZone {
public:
    // The old value is read in the initialisers, before the body overwrites it. Whether TZ existed
    // is kept apart from its value, since qgetenv gives an empty array both for an unset variable
    // and for an empty one.
    explicit ScopedTimeZone(const QByteArray& tz)
        : m_hadValue(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        // Changing the variable alone is not enough: tzset makes the C library read TZ again, and
        // thread-safe calls such as localtime_r need not do so themselves.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // Unsetting matters: C libraries commonly take an empty TZ for UTC, while an unset one
        // means the system's zone. Writing back an empty value could move later tests to another
        // zone.
        if (m_hadValue)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        // Without this second call the C library could go on using the test's zone although the
        // variable is back.
        tzset();
    }

private:
    bool m_hadValue;
    QByteArray m_previous;
};

// Restores the app language when a test is done with it.
struct ScopedLanguage {
    explicit ScopedLanguage(std::optional<QString> code) { LanguageStore::setLanguageCode(std::move(code)); }
    // Clears the code instead of putting an earlier one back, so guards of this type must not be
    // nested.
    ~ScopedLanguage() { LanguageStore::setLanguageCode(std::nullopt); }
};

// Keeps the order and any repeats, so that a comparison with a fixed list also notices a header
// sent twice or out of place.
QByteArrayList names(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QByteArrayList out;
    for (const auto& header : headers)
        out << header.first;
    return out;
}

// Filters by membership but keeps the order of list, not that of wanted. Headers the network stack
// adds by itself drop out, while a missing, repeated or misplaced header of the app still makes
// the comparison fail.
QByteArrayList only(const QByteArrayList& list, const QByteArrayList& wanted)
{
    QByteArrayList out;
    for (const QByteArray& item : list) {
        if (wanted.contains(item))
            out << item;
    }
    return out;
}

// An operation for retryRequest that fails with the first error given, then answers 7.
enum class ErrorKind { Socket, Http, Timeout, Format, Plain };

// Turns a test-data value into a real exception, because an enum can stand in a data table and a
// thrown object cannot.
[[noreturn]] void raise(ErrorKind kind, const QString& message)
{
    switch (kind) {
    case ErrorKind::Socket:
        throw SocketException(message);
    case ErrorKind::Http:
        throw HttpException(message);
    case ErrorKind::Timeout:
        throw TimeoutException(message);
    case ErrorKind::Format:
        throw JsonFormatError(message);
    // Plain leaves the switch and reaches the std::runtime_error at the end, an error of none of
    // the app's own types. That last throw also keeps the noreturn promise on this path.
    case ErrorKind::Plain:
        break;
    }
    throw std::runtime_error(message.toStdString());
}

// The order is part of the expectation: the tests compare filtered lists with this one or with a
// part of it, so a new header must be entered at the position where it is sent.
const QByteArrayList kAppHeaders = { "Content-Type", "Authorization", "X-User-Timezone", "X-Timezone-Offset",
    "X-Timezone-Offset-Minutes", "X-Timezone-Offset-Formatted", "Accept-Language", "X-Device-ID" };

} // namespace

// Lets the enum be a test-data column, which Qt Test hands over through the meta-type system. The
// macro specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(ErrorKind)
Q_DECLARE_METATYPE(std::optional<QueryParams>)

class TestApiBaseService : public QObject {
    Q_OBJECT

private slots:
    // The offset headers follow the zone of the local clock; the app's headers go out in order.
    void headersCarryTheLocalOffset()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QByteArray, offset);
        QFETCH(QByteArray, minutes);
        QFETCH(QByteArray, formatted);
        ApiTestFixture f;
        // Guards declared after the fixture are destroyed before it, so the language is cleared
        // first, then the zone is put back, and the fixture goes last.
        ScopedTimeZone zone(tz);
        ScopedLanguage language(QStringLiteral("de"));
        ApiBaseService::deviceId = QStringLiteral("install-1");
        f.server.on("GET", "/getIntake", FakeResponse::json({ { "ok", true } }));

        const HttpResponse response
            = TaskTest::waitForTask(ApiBaseService::makeGetRequest("getIntake", QStringLiteral("tok")));
        QCOMPARE(response.statusCode, 200);
        const RecordedRequest sent = f.server.requests().last();
        // Compares the full list, Authorization included, because this request carries a token.
        // Equality proves presence, order and the absence of repeats in one step.
        QCOMPARE(only(names(sent.headers), kAppHeaders), kAppHeaders);
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(sent.header("X-Timezone-Offset"), offset);
        QCOMPARE(sent.header("X-Timezone-Offset-Minutes"), minutes);
        QCOMPARE(sent.header("X-Timezone-Offset-Formatted"), formatted);
        QCOMPARE(sent.header("Accept-Language"), QByteArray("de"));
        QCOMPARE(sent.header("X-Device-ID"), QByteArray("install-1"));
    }
    void headersCarryTheLocalOffset_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QByteArray>("offset");
        QTest::addColumn<QByteArray>("minutes");
        QTest::addColumn<QByteArray>("formatted");
        // POSIX counts offsets west of UTC as positive, so the signs look reversed: "-5:30" after
        // the quoted name means five and a half hours east. In minutes that is 5 * 60 + 30 = 330.
        QTest::newRow("UTC+05:30") << QByteArray("<+0530>-5:30") << QByteArray("5:30:00.000000") << QByteArray("330")
                                   << QByteArray("+05:30");
        // A plain 8 lies west of UTC and gives -8 * 60 = -480. The long form writes the hour
        // without padding, \"-8:00:00.000000\", the formatted one with two digits, \"-08:00\".
        QTest::newRow("UTC-08:00") << QByteArray("<-08>8") << QByteArray("-8:00:00.000000") << QByteArray("-480")
                                   << QByteArray("-08:00");
        // A zero offset has a plus sign in the formatted header and no sign in the other two.
        QTest::newRow("UTC") << QByteArray("UTC0") << QByteArray("0:00:00.000000") << QByteArray("0")
                             << QByteArray("+00:00");
        // The hour part is 0 here, and a zero cannot carry a minus by itself. The row makes sure
        // that the sign survives: -30 minutes must read \"-0:30\" and \"-00:30\", not half an hour
        // ahead.
        QTest::newRow("UTC-00:30") << QByteArray("<-0030>0:30") << QByteArray("-0:30:00.000000") << QByteArray("-30")
                                   << QByteArray("-00:30");
    }

    // A request carries the zone name known when it was built and refreshes it for later ones.
    void laterRequestsCarryTheRefreshedZoneName()
    {
        ApiTestFixture f;
        f.clock.advance(61 * 60 * 1000); // past the cached name's lifetime
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeTimeZone>(QStringLiteral("Pacific/Chatham")));
        // Read before any headers are built, because building them starts the refresh. Comparing
        // with this value spares the test from assuming which name is cached or used as fallback.
        const QString before = TimezoneHelper::getCachedOrFallbackTimezone();

        // The first call has to use the old name and set off the refresh; the second, with no
        // clock step in between, must already see the plugin's name.
        const HttpHeaders first = ApiBaseService::createHeaders();
        // Position 1 holds the zone only because no token was given; with one, Authorization would
        // come second and move the zone to position 2.
        QCOMPARE(first.at(1), qMakePair(QByteArray("X-User-Timezone"), before.toUtf8()));
        const HttpHeaders second = ApiBaseService::createHeaders();
        QCOMPARE(second.at(1), qMakePair(QByteArray("X-User-Timezone"), QByteArray("Pacific/Chatham")));
    }

    // The language and install-id headers are left out when unknown or empty; without a token
    // there is no Authorization.
    void unknownLanguageAndInstallIdAreLeftOut()
    {
        QFETCH(std::optional<QString>, language);
        QFETCH(std::optional<QString>, installId);
        QFETCH(QByteArrayList, expected);
        ApiTestFixture f;
        ScopedLanguage scopedLanguage(language);
        ApiBaseService::deviceId = installId;
        f.server.on("GET", "/ping", FakeResponse::json({}));

        // The headers are checked as built, not only as received, since on the wire a missing
        // Accept-Language is filled in by the network stack and could not be told from one the app
        // had set.
        QCOMPARE(only(names(ApiBaseService::createHeaders()), kAppHeaders), expected);
        TaskTest::waitForTask(ApiBaseService::makeGetRequest("ping"));
        const RecordedRequest sent = f.server.requests().last();
        // The expected list decides both checks, so a row states once whether the install id is to
        // be sent.
        QCOMPARE(sent.hasHeader("X-Device-ID"), expected.contains("X-Device-ID"));
        QVERIFY(!sent.hasHeader("Authorization"));
        // The network stack always names a language: "*" (no preference) stands for none.
        QCOMPARE(sent.header("Accept-Language"), language && !language->isEmpty() ? language->toUtf8() : "*");
    }
    void unknownLanguageAndInstallIdAreLeftOut_data()
    {
        QTest::addColumn<std::optional<QString>>("language");
        QTest::addColumn<std::optional<QString>>("installId");
        QTest::addColumn<QByteArrayList>("expected");
        // What remains of kAppHeaders without a token, a language and an install id, in the same
        // order.
        const QByteArrayList base = { "Content-Type", "X-User-Timezone", "X-Timezone-Offset",
            "X-Timezone-Offset-Minutes", "X-Timezone-Offset-Formatted" };
        QTest::newRow("none") << std::optional<QString>() << std::optional<QString>() << base;
        // An empty string must count as unknown, exactly like no value: the row expects the same
        // list as the one before it.
        QTest::newRow("empty") << std::optional<QString>("") << std::optional<QString>("") << base;
        // The optional headers come after the fixed ones, language before install id.
        QTest::newRow("both") << std::optional<QString>("fr") << std::optional<QString>("id-9")
                              << base + QByteArrayList { "Accept-Language", "X-Device-ID" };
        // Mixes a known language with an empty install id, so that one header being left out does
        // not take the other with it.
        QTest::newRow("language only") << std::optional<QString>("ja") << std::optional<QString>("")
                                       << base + QByteArrayList { "Accept-Language" };
    }

    // One "/" joins the base address and the endpoint; query parameters replace the endpoint's
    // own query and are percent-encoded.
    void endpointsJoinTheBaseAddress()
    {
        QFETCH(QString, endpoint);
        QFETCH(std::optional<QueryParams>, query);
        QFETCH(QByteArray, rawQuery);
        ApiTestFixture f;
        // The handler is registered for the path alone; the query is compared separately through
        // rawQuery, in its encoded form.
        f.server.on("GET", "/getIntake", FakeResponse::json({}));

        TaskTest::waitForTask(ApiBaseService::makeGetRequest(endpoint, std::nullopt, query));
        const RecordedRequest sent = f.server.requests().last();
        QCOMPARE(sent.rawPath, QByteArray("/getIntake"));
        QCOMPARE(sent.rawQuery, rawQuery);
    }
    void endpointsJoinTheBaseAddress_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<std::optional<QueryParams>>("query");
        QTest::addColumn<QByteArray>("rawQuery");
        QTest::newRow("no slash") << "getIntake" << std::optional<QueryParams>() << QByteArray();
        QTest::newRow("slash") << "/getIntake" << std::optional<QueryParams>() << QByteArray();
        // With no parameters given, a query written into the endpoint passes through unchanged.
        QTest::newRow("own query") << "getIntake?user_id=u1" << std::optional<QueryParams>()
                                   << QByteArray("user_id=u1");
        // The value holds characters with a meaning in a URL. Unencoded, its & would start a
        // second parameter, so it becomes %26; the slash turns into %2F, the colon into %3A, the
        // inner = into %3D and the space into %20 rather than a plus. The old u1 is gone, and n
        // follows user_id in the order given.
        QTest::newRow("parameters replace it")
            << "getIntake?user_id=u1"
            << std::optional<QueryParams>(QueryParams { { "user_id", "a/b c:d&e=f" }, { "n", "1" } })
            << QByteArray("user_id=a%2Fb%20c%3Ad%26e%3Df&n=1");
    }

    // Each method sends its body as JSON text (with the UTF-8 charset); any status comes back as
    // a response.
    void requestMethodsSendTheirBodies()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        ApiTestFixture f;
        // Answers whichever method is used with a 404, so each row also shows that an error status
        // is returned as a response and not raised.
        f.server.on("*", "/items", FakeResponse::json({ { "error", "nope" } }, 404));
        // An empty array is not valid JSON, so \"{}\" is parsed in its place. That payload is then
        // not used: GET takes no body, and the POST row without one passes std::nullopt.
        const Json payload = Json::parse(body.isEmpty() ? QByteArray("{}") : body);
        const QString endpoint = QStringLiteral("items");
        const QString token = QStringLiteral("t");

        // The last branch takes whatever is not named before it, which in this table is DELETE. A
        // row with a new method needs its own branch, or it would be sent as DELETE.
        QCoro::Task<HttpResponse> task = method == "GET" ? ApiBaseService::makeGetRequest(endpoint, token)
            : method == "POST"                           ? ApiBaseService::makePostRequest(
                                            endpoint, token, body.isEmpty() ? std::nullopt : std::optional<Json>(payload))
            : method == "PUT"   ? ApiBaseService::makePutRequest(endpoint, token, payload)
            : method == "PATCH" ? ApiBaseService::makePatchRequest(endpoint, token, payload)
                                : ApiBaseService::makeDeleteRequest(endpoint, token, payload);
        // A QCoro task can be moved but not copied, so it is handed over to the waiting helper.
        const HttpResponse response = TaskTest::waitForTask(std::move(task));
        QCOMPARE(response.statusCode, 404);
        QCOMPARE(response.body, QByteArray(R"({"error":"nope"})"));
        const RecordedRequest sent = f.server.requests().last();
        QCOMPARE(sent.method, method);
        // Compared byte for byte, so key order and number spelling must survive parsing and
        // writing.
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("Content-Type"), contentType);
        const Events events = f.events.take();
        // The list must match exactly: a 404 still proves that the network works, and no failure
        // event may join it.
        QCOMPARE(TrackedEvents::names(events), QStringList { "device_connectivity_ok" });
        QCOMPARE(events.first().properties, (QVariantMap { { "network_available", true } }));
    }
    void requestMethodsSendTheirBodies_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        const QByteArray json = "application/json";
        const QByteArray utf8 = "application/json; charset=utf-8";
        QTest::newRow("GET") << QByteArray("GET") << QByteArray() << json;
        // The keys are not in alphabetical order, 2.0 must not shrink to 2, and the accented
        // letter must go out as UTF-8.
        QTest::newRow("POST") << QByteArray("POST") << QByteArray(R"({"b":1,"a":2.0,"t":"é"})") << utf8;
        // Without a body the charset is left off, as for GET.
        QTest::newRow("POST without body") << QByteArray("POST") << QByteArray() << json;
        QTest::newRow("PUT") << QByteArray("PUT") << QByteArray(R"({"x":"y"})") << utf8;
        // A null member is sent as null and not dropped.
        QTest::newRow("PATCH") << QByteArray("PATCH") << QByteArray(R"({"x":null})") << utf8;
        QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray(R"({"id":"1"})") << utf8;
    }

    // Offline: a toast, a tracked failure and a network error, without a request.
    void offlineRequestsFailWithANetworkError()
    {
        ApiTestFixture f;
        f.connectivity->setOnline(false);
        LogCapture logs;
        try {
            TaskTest::waitForTask(ApiBaseService::makePostRequest("createUser"));
            // Reached only if the call raised nothing; the expected exception leaves the try block
            // before this line.
            QFAIL("the request went out");
        } catch (const SocketException& e) {
            QCOMPARE(e.message(), QStringLiteral("No internet connection"));
        }
        // Shows that the connectivity check comes before the send: failing after a request had
        // gone out would not satisfy this test.
        QCOMPARE(f.server.requestCount(), 0);
        // The toast is observed through the line it logs, so a change of that log text shows up
        // here.
        QCOMPARE(logs.linesStartingWith("Toast (macOS): No Internet Connection").size(), 1);
        const Events events = f.events.take();
        QCOMPARE(TrackedEvents::names(events), QStringList { "device_connectivity_failed" });
        QCOMPARE(events.first().properties,
            (QVariantMap { { "error_type", "no_internet_connection" }, { "user_shown_toast", true } }));
    }

    // Debug lines say whether a token was given, never the token, and hide secrets and personal
    // data in bodies.
    void postLogsKeepSecretsOut()
    {
        ApiTestFixture f;
        f.server.on("POST", "/phone/verify-code", FakeResponse::json({ { "access_token", "tok-from-server" } }));
        LogCapture logs;
        const Json body = { { "phone_number", "+15550100" }, { "code", "424242" }, { "password", "hunter2" } };
        TaskTest::waitForTask(ApiBaseService::makePostRequest("phone/verify-code", QStringLiteral("secret-jwt"), body));
        // Joined into one text so that the checks below cover the lines together, wherever a value
        // might turn up.
        const QString all = logs.lines().join('\n');
        QVERIFY(all.contains("has token: true"));
        // Personal data keeps only its start (a development build; a production build only its length).
        QVERIFY(all.contains("+1555010…"));
        // The masked form keeps eight of the number's nine characters, so the full number has to
        // be ruled out separately.
        QVERIFY(!all.contains("+15550100"));
        // The last value comes from the server's answer, the others from the request, so both
        // directions are covered.
        for (const char* secret : { "secret-jwt", "424242", "hunter2", "tok-from-server" })
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);
    }

    // Four network failures: every attempt and retry is tracked, the waits add up to 6 s, and the
    // fourth error is raised unchanged.
    void networkErrorsAreRetriedFourTimes()
    {
        ApiTestFixture f;
        int calls = 0;
        // The captures of a coroutine lambda live in the closure, not in the coroutine, so the
        // counter and this variable are declared before the running task and outlive it. The
        // co_return after the throw is not reached, but it makes the lambda a coroutine, whose
        // error is then stored in the task instead of leaving the call directly.
        std::function<QCoro::Task<int>()> failing = [&calls]() -> QCoro::Task<int> {
            ++calls;
            throw SocketException(QStringLiteral("down %1").arg(calls));
            co_return 0;
        };
        TaskTest::Running<int> running(ApiBaseService::retryRequest(failing));
        // The waits grow by a second each: calls come at 0, 1000 and 3000 ms, and the fourth at
        // 6000. One millisecond earlier there must be three calls and no result.
        f.clock.advance(5999);
        QCOMPARE(calls, 3);
        QVERIFY(!running.done());
        f.clock.advance(1);
        QVERIFY(running.done());
        QCOMPARE(calls, 4);
        try {
            // Reading the result raises the stored error again; \"down 4\" shows that it is the
            // last failure and not the first.
            running.result();
            QFAIL("no error");
        } catch (const SocketException& e) {
            QCOMPARE(e.message(), QStringLiteral("down 4"));
        }

        const Events events = f.events.take();
        // A failure is recorded before the decision that follows it. The first three are followed
        // by a retry, the fourth by the exhausted event.
        QCOMPARE(TrackedEvents::names(events),
            QStringList({ "api_error_occurred", "api_retry_attempt", "api_error_occurred", "api_retry_attempt",
                "api_error_occurred", "api_retry_attempt", "api_error_occurred", "api_retry_exhausted" }));
        const Events occurred = TrackedEvents::named(events, "api_error_occurred");
        for (int i = 0; i < 4; ++i) {
            // Attempts count from 1 while max_retries leaves out the first call, so 3 retries make
            // 4 attempts and the final one is i == 3.
            QCOMPARE(occurred[i].properties,
                (QVariantMap { { "error_type", "SocketException" },
                    { "error_message", QStringLiteral("SocketException: down %1").arg(i + 1) },
                    { "attempt_number", i + 1 }, { "max_retries", 3 }, { "is_final_attempt", i == 3 } }));
        }
        const Events retries = TrackedEvents::named(events, "api_retry_attempt");
        for (int i = 0; i < 3; ++i) {
            // The delay is the attempt number times 1000 ms: 1000, 2000 and 3000, which add up to
            // the 6 s above.
            QCOMPARE(retries[i].properties.value("delay_milliseconds").toLongLong(), 1000 * (i + 1));
            QCOMPARE(retries[i].properties.value("error_category").toString(), QStringLiteral("network_error"));
            QCOMPARE(retries[i].properties.value("attempt_number").toInt(), i + 1);
        }
        QCOMPARE(TrackedEvents::named(events, "api_retry_exhausted").first().properties,
            (QVariantMap { { "error_type", "SocketException" }, { "error_message", "SocketException: down 4" },
                { "total_attempts", 4 }, { "max_retries", 3 }, { "total_retry_time", 16000 } }));
    }

    // Offline, each of the four attempts shows the toast; the service then has its network text.
    void offlineRequestsAreRetriedWithAToastEachTime()
    {
        ApiTestFixture f;
        f.connectivity->setOnline(false);
        LogCapture logs;
        // This lambda only passes on the service's own task, so each attempt goes through the
        // connectivity check again.
        std::function<QCoro::Task<HttpResponse>()> request
            = [] { return ApiBaseService::makeGetRequest(QStringLiteral("getIntake")); };
        TaskTest::Running<HttpResponse> running(ApiBaseService::retryRequest(request));
        // One step covers the three waits of 1000, 2000 and 3000 ms, so the task must be finished
        // at once.
        f.clock.advance(6000);
        QVERIFY(running.done());
        QCOMPARE(logs.linesStartingWith("Toast (macOS): No Internet Connection").size(), 4);
        QVERIFY(running.error());
        // Takes the stored exception itself, the way a caller would after the last retry.
        QCOMPARE(ApiBaseService::getErrorMessage(running.error()),
            QStringLiteral("Network connection issue. Please check your internet."));
        QCOMPARE(f.server.requestCount(), 0);
    }

    // Only network errors and HTTP errors naming 500, 502, 503 or 504 are tried again.
    void whichErrorsAreRetried()
    {
        QFETCH(ErrorKind, kind);
        QFETCH(QString, message);
        QFETCH(bool, retried);
        QFETCH(QString, category);
        QFETCH(QString, type);
        ApiTestFixture f;
        int calls = 0;
        // Kind and message are captured by value, the counter by reference, because the test reads
        // it after the run.
        std::function<QCoro::Task<int>()> flaky = [&calls, kind, message]() -> QCoro::Task<int> {
            if (++calls == 1)
                raise(kind, message);
            co_return 7;
        };
        TaskTest::Running<int> running(ApiBaseService::retryRequest(flaky));
        // Exactly the first retry's wait. An error that is not retried is finished without it, so
        // the same step serves both kinds of row.
        f.clock.advance(1000);
        QVERIFY(running.done());
        const Events events = f.events.take();
        if (retried) {
            QCOMPARE(running.result(), 7);
            QCOMPARE(calls, 2);
            QCOMPARE(TrackedEvents::names(events), QStringList({ "api_error_occurred", "api_retry_attempt" }));
            QCOMPARE(events[1].properties.value("error_category").toString(), category);
        } else {
            // A single call, and an event saying that the error is not retryable instead of one
            // for a retry.
            QCOMPARE(calls, 1);
            QVERIFY(running.error());
            QCOMPARE(TrackedEvents::names(events), QStringList({ "api_error_occurred", "api_error_not_retryable" }));
            const QVariantMap properties = events[1].properties;
            QCOMPARE(properties.value("error_category").toString(), category);
            QCOMPARE(properties.value("error_type").toString(), type);
            QCOMPARE(properties.value("attempt_number").toInt(), 1);
            // Looks for the message inside the recorded text, which may have the type's name in
            // front of it.
            QVERIFY(properties.value("error_message").toString().contains(message));
        }
    }
    void whichErrorsAreRetried_data()
    {
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("retried");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("type");
        for (const char* status : { "500", "502", "503", "504" })
            QTest::addRow("HTTP %s", status)
                << ErrorKind::Http << QStringLiteral("Status %1 from upstream").arg(status) << true << "http_exception"
                << "HttpException";
        QTest::newRow("socket") << ErrorKind::Socket << "Connection reset" << true << "network_error"
                                << "SocketException";
        QTest::newRow("HTTP 404") << ErrorKind::Http << "404 Not Found" << false << "http_exception"
                                  << "HttpException";
        // The code is searched as text and not as a whole number: \"5030\" contains \"503\", so
        // this error is retried.
        QTest::newRow("HTTP 5030 reads 503") << ErrorKind::Http << "code 5030" << true << "http_exception"
                                             << "HttpException";
        // The HTTP type alone is not enough; with none of the four codes in its message the error
        // ends after one call.
        QTest::newRow("HTTP without digits")
            << ErrorKind::Http << "Connection closed before full header was received" << false << "http_exception"
            << "HttpException";
        // Time-outs get no second try, and retry tracking files them under \"unknown\", like
        // format errors and plain ones.
        QTest::newRow("time-out") << ErrorKind::Timeout << "slow" << false << "unknown"
                                  << "TimeoutException";
        QTest::newRow("format") << ErrorKind::Format << "bad json" << false << "unknown"
                                << "JsonFormatError";
        QTest::newRow("plain") << ErrorKind::Plain << "boom" << false << "unknown"
                               << "std::runtime_error";
    }

    // A row fills either result or error, and the empty one tells which outcome is wrong. Both
    // paths end in the same check of the tracked events, so a failure must be tracked as well as
    // raised.
    void parseJsonResponse()
    {
        QFETCH(QString, body);
        QFETCH(QString, result);
        QFETCH(QString, error);
        QFETCH(QStringList, events);
        ApiTestFixture f;
        try {
            const Json json = ApiBaseService::parseJsonResponse(body);
            QVERIFY2(error.isEmpty(), "decoded instead of failing");
            QCOMPARE(WireJson::dump(json), result);
        } catch (const JsonFormatError& e) {
            QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
            // Only the start is compared, which leaves the parser free to add details after it.
            QVERIFY2(e.message().startsWith(error), qPrintable(e.message()));
        }
        QCOMPARE(TrackedEvents::names(f.events.take()), events);
    }
    void parseJsonResponse_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("events");
        // A body of nothing but white space counts as empty and gives an empty object, not an
        // error.
        QTest::newRow("spaces") << " \n\t "
                                << "{}" << QString() << QStringList { "api_response_empty_response" };
        QTest::newRow("empty") << ""
                               << "{}" << QString() << QStringList { "api_response_empty_response" };
        // Neither the key order nor the spelling 2.0 may change on the way through the parser.
        QTest::newRow("object keeps its order")
            << R"({"b":1,"a":2.0})"
            << R"({"b":1,"a":2.0})" << QString() << QStringList { "api_response_parsed" };
        // The spaces in front must not hide the markup. Two events follow: one naming HTML as the
        // cause, then the general failure.
        QTest::newRow("HTML") << "  <html><body>502 Bad Gateway</body></html>" << QString()
                              << "Server returned HTML instead of JSON. This usually indicates a server error or "
                                 "wrong endpoint."
                              << QStringList { "api_response_parse_failed_html", "api_response_parse_failed" };
        // The text is valid JSON, so the parsed event is recorded first; the failure comes from
        // the later demand for an object.
        QTest::newRow("array") << "[1,2]" << QString()
                               << "Failed to parse JSON response: a JSON array is not a JSON object"
                               << QStringList { "api_response_parsed", "api_response_parse_failed" };
        // The same two events are expected for text that cannot be decoded, so the parsed event
        // alone does not tell that the call succeeded.
        QTest::newRow("not JSON") << "{oops" << QString() << "invalid JSON"
                                  << QStringList { "api_response_parsed", "api_response_parse_failed" };
    }

    // The tracked preview is the first 100 characters; the length is the whole body's.
    void parseFailuresTrackAPreview()
    {
        ApiTestFixture f;
        // Six characters of tag and 150 of filler make the 156 expected as length; the preview
        // holds the tag and the first 94 fillers.
        const QString page = "<html>" + QString(150, QLatin1Char('x'));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, ApiBaseService::parseJsonResponse(page));
        const Events events = f.events.take();
        QCOMPARE(events[0].properties,
            (QVariantMap { { "response_preview", page.left(100) }, { "response_length", 156 },
                { "error_type", "html_instead_of_json" } }));
        QCOMPARE(events[1].properties.value("response_preview").toString(), page.left(100));
        // The two events name different things: the first gives the cause, this one the type of
        // the exception raised.
        QCOMPARE(events[1].properties.value("error_type").toString(), QStringLiteral("JsonFormatError"));
    }

    // Raises a real exception for each row and passes it on as an exception_ptr, the form in which
    // a failed task also hands over its error. The user's text must be returned and tracked alike.
    void userTextsForErrors()
    {
        QFETCH(ErrorKind, kind);
        QFETCH(QString, message);
        QFETCH(QString, text);
        QFETCH(QString, category);
        ApiTestFixture f;
        std::exception_ptr error;
        try {
            raise(kind, message);
        } catch (...) {
            error = std::current_exception();
        }
        QCOMPARE(ApiBaseService::getErrorMessage(error), text);
        const Events events = f.events.take();
        QCOMPARE(TrackedEvents::names(events), QStringList { "app_error_shown" });
        QCOMPARE(events[0].properties.value("error_category").toString(), category);
        QCOMPARE(events[0].properties.value("user_friendly_message").toString(), text);
        // The recorded original may start with the type's name, so only its end is compared with
        // the message.
        QVERIFY(events[0].properties.value("original_error").toString().endsWith(message));
    }
    void userTextsForErrors_data()
    {
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("category");
        // Here the user does not see the exception's own message, as with time-outs; the HTTP,
        // format and other texts include it. The category also differs from the one in retry
        // events, which is \"network_error\".
        QTest::newRow("network") << ErrorKind::Socket << "No internet connection"
                                 << "Network connection issue. Please check your internet."
                                 << "socket_exception";
        QTest::newRow("HTTP") << ErrorKind::Http << "Connection closed"
                              << "HTTP error: Connection closed"
                              << "http_exception";
        QTest::newRow("format") << ErrorKind::Format << "bad"
                                << "Response format error: bad"
                                << "format_exception";
        // Time-outs have a category of their own here, although retry tracking calls them
        // \"unknown\".
        QTest::newRow("time-out") << ErrorKind::Timeout << "slow"
                                  << "Request timed out. Please try again."
                                  << "timeout_exception";
        QTest::newRow("other") << ErrorKind::Plain << "boom"
                               << "An unexpected error occurred: boom"
                               << "unknown_exception";
    }

    // "when" takes the success path only with data; otherwise the error text or "Unknown error".
    void apiResponseWhen()
    {
        QString seenError;
        const auto onError = [&seenError](const QString& error) { seenError = error; };
        const auto twice = [](const int& value) { return value * 2; };

        QCOMPARE(ApiResponse<int>::success(21).when(onError, twice), std::optional<int>(42));
        // A null string differs from an empty one in Qt, so this shows that the error callback was
        // not called at all.
        QVERIFY(seenError.isNull());
        QCOMPARE(ApiResponse<int>::success(std::nullopt).when(onError, twice), std::optional<int>());
        QCOMPARE(seenError, QStringLiteral("Unknown error"));
        QCOMPARE(ApiResponse<int>::error("Token expired").when(onError, twice), std::optional<int>());
        QCOMPARE(seenError, QStringLiteral("Token expired"));

        const ApiResponse<int> failed = ApiResponse<int>::error("x");
        // Called on an object, success() and error() are queries; called on the type with an
        // argument, the same names build a response.
        QVERIFY(!failed.success());
        QCOMPARE(failed.error(), std::optional<QString>("x"));
        QVERIFY(!failed.data());
    }
};

#include "tests/support/test_registration.h"
// Names the test class, so it has to come after its definition. The moc file is included below
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same translation
// unit.
TALVIO_TEST_MAIN(TestApiBaseService)
#include "tst_api_base_service.moc"
