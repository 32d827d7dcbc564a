/*
 * Drives the update checker against a scripted HTTP server and a virtual clock, and judges it by
 * its result, the log lines it writes, the requests that arrive and the check time it stores. The
 * checker is reached through instance(), so it outlives the single case, while the fixture with
 * its server, clock and preferences is built anew for each one. A case sets its route and
 * preferences first, then starts a check, then reads the outcome. init() lets the start-up check
 * finish before that, as a check still running would make the next one be refused.
 */
#include "app/config/env_config.h"
#include "app/services/update_checker_service.h"
#include "app/utils/matching_preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_package_info.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/app_version_area.h"

#include <QTest>

namespace {

using Json = nlohmann::ordered_json;

// One hour in milliseconds. The start-up cases build the age of the last check from it, so 24 *
// kHourMs is 86,400,000 ms.
constexpr qint64 kHourMs = 3'600'000;

UpdateCheckerService& checker()
{
    return UpdateCheckerService::instance();
}

// Reads the stored time through the same preferences class the application uses. An empty optional
// means that no time is stored, which is how a failed check is recognised below.
std::optional<qint64> lastCheckTime()
{
    return MatchingPreferences::instance().getLastUpdateCheckTime();
}

} // namespace

class TestUpdateCheckerService : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    FakePackageInfo* m_package = nullptr;

    // Both accessors dereference m_f, so they may be used only between init() and cleanup().
    VirtualClock& clock() { return m_f->clock; }
    FakeHttpServer& server() { return m_f->server; }

    // Sets the reply for later checks. Calling it again within a case changes what the next check
    // gets, as aSecondCheckIsRefused() does after its held reply.
    void answer(const Json& reply) { server().on("POST", "/checkAppVersion", FakeResponse::json(reply)); }

    // Runs one check to its end, the virtual clock standing still.
    UpdateCheckResult check(bool silent) { return TaskTest::waitForTask(checker().checkForUpdates(silent)); }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_package = FakePackageInfo::install();
        // The package information is read, and the start-up check (nothing stored yet, no route:
        // 404) has ended before the case begins.
        LogCapture log;
        // The log capture is already in place here, because the 404 line awaited next is the sign
        // that the start-up check is over. Waiting for initialize() alone is not enough: the check
        // may still be running when it returns.
        TaskTest::waitForTask(checker().initialize());
        QVERIFY(ServerTime::runUntil(
            clock(), [&] { return log.lines().contains("⚠️ Update check failed with status: 404"); }, 5000));
        // Drops the start-up request, so the request counts in the cases start at 0.
        server().clearRequests();
    }
    void cleanup() { m_f.reset(); }

    // Versions are lists of whole numbers, compared part by part.
    void versionsCompare_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QList<qlonglong>>("parts");
        QTest::addColumn<QString>("other");
        // The sign expected when version is compared with other: 1 for newer, 0 for equal, -1 for
        // older.
        QTest::addColumn<int>("order");

        // {1, 2} against {1, 2, 0} gives 0, since a part missing from the shorter list counts as
        // 0.
        QTest::newRow("a leading v, a missing part") << "v1.2" << QList<qlonglong> { 1, 2 } << "1.2.0" << 0;
        QTest::newRow("numbers, not text") << "1.10.0" << QList<qlonglong> { 1, 10, 0 } << "1.9.9" << 1;
        // What follows the hyphen is dropped, so a beta compares equal to its final release and is
        // not offered as older or newer.
        QTest::newRow("a pre-release suffix") << "2.0.0-beta" << QList<qlonglong> { 2, 0, 0 } << "2.0.0" << 0;
        // Unlike the hyphen, a plus sign is not cut off. The last part is the text "3+4", which is
        // no number and becomes 0, so the version ranks below 1.2.1.
        QTest::newRow("a build suffix makes its part 0") << "1.2.3+4" << QList<qlonglong> { 1, 2, 0 } << "1.2.1" << -1;
        QTest::newRow("every v goes, in any case") << "V1.v5" << QList<qlonglong> { 1, 5 } << "1.4.9" << 1;
        QTest::newRow("a part that is no number") << "1.x.3" << QList<qlonglong> { 1, 0, 3 } << "1.0.3" << 0;
        QTest::newRow("parts beyond 32 bits")
            << "1.4294967296" << QList<qlonglong> { 1, 4294967296 } << "1.4294967295" << 1;
        QTest::newRow("the largest 64-bit part")
            << "9223372036854775807" << QList<qlonglong> { 9223372036854775807 } << "9223372036854775806" << 1;
        // 9223372036854775808 is one more than a signed 64-bit number can hold. The part becomes 0
        // instead of wrapping round to a negative value, and the next part is still read.
        QTest::newRow("a part beyond 64 bits is no number")
            << "9223372036854775808.1" << QList<qlonglong> { 0, 1 } << "0.1" << 0;
        // Empty text gives one part of 0 and not an empty list.
        QTest::newRow("empty") << "" << QList<qlonglong> { 0 } << "0.0.0" << 0;
    }
    void versionsCompare()
    {
        QFETCH(QString, version);
        QFETCH(QList<qlonglong>, parts);
        QFETCH(QString, other);
        QFETCH(int, order);
        const QList<qint64> parsed = UpdateCheckerService::parseVersion(version);
        QCOMPARE(QList<qlonglong>(parsed.begin(), parsed.end()), parts);
        const QList<qint64> otherParsed = UpdateCheckerService::parseVersion(other);
        QCOMPARE(UpdateCheckerService::compareVersions(parsed, otherParsed), order);
        // Swapping the two sides must turn the sign round, and 0 must stay 0. This also runs the
        // comparison with the shorter list on the other side.
        QCOMPARE(UpdateCheckerService::compareVersions(otherParsed, parsed), -order);
    }

    // What a check answers for the installed 1.4.0, with the dismissed version and the forced flag.
    void theResultOfACheck_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<std::optional<QString>>("dismissed");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("hasUpdate");
        QTest::addColumn<QString>("line");
        const std::optional<QString> none;
        const std::optional<QString> dismissed150("1.5.0");

        QTest::newRow("a newer version") << QByteArray(R"({"latest_version":"1.5.0"})") << none << false << true
                                         << "📊 Update check result: hasUpdate=true, isForced=false, latest=1.5.0";
        // "v1.4" parses to {1, 4} and equals the installed 1.4.0. The log shows the text as the
        // server sent it, with its v.
        QTest::newRow("the same version") << QByteArray(R"({"latest_version":"v1.4"})") << none << false << false
                                          << "📊 Update check result: hasUpdate=false, isForced=false, latest=v1.4";
        // A minimum version far above the installed one does not count as an update by itself when
        // no latest version is named.
        QTest::newRow("no latest version")
            << QByteArray(R"({"minimum_version":"9.0.0","latest_version":null})") << none << false << false
            << "📊 Update check result: hasUpdate=false, isForced=false, latest=null";
        // "1.4.3+4" parses to {1, 4, 0} by the rule for build suffixes, so it equals the installed
        // 1.4.0 and no update is reported.
        QTest::newRow("a build suffix") << QByteArray(R"({"latest_version":"1.4.3+4"})") << none << false << false
                                        << "📊 Update check result: hasUpdate=false, isForced=false, latest=1.4.3+4";
        // A dismissed version ends in a log line of its own, in place of the usual result line.
        QTest::newRow("dismissed") << QByteArray(R"({"latest_version":"1.5.0","force_update":false})") << dismissed150
                                   << false << false << "ℹ️ User has dismissed version 1.5.0";
        QTest::newRow("dismissed but forced")
            << QByteArray(R"({"latest_version":"1.5.0","force_update":true})") << dismissed150 << false << true
            << "📊 Update check result: hasUpdate=true, isForced=true, latest=1.5.0";
        // A silent check reports the update although the user dismissed it. The dismissal counts
        // only when silent is false and the update is not forced.
        QTest::newRow("dismissed, silent check")
            << QByteArray(R"({"latest_version":"1.5.0"})") << dismissed150 << true << true
            << "📊 Update check result: hasUpdate=true, isForced=false, latest=1.5.0";
        // Dismissing 1.4.9 does not hide 1.5.0, since the dismissal holds for the one version
        // stored.
        QTest::newRow("another version dismissed")
            << QByteArray(R"({"latest_version":"1.5.0"})") << std::optional<QString>("1.4.9") << false << true
            << "📊 Update check result: hasUpdate=true, isForced=false, latest=1.5.0";
    }
    void theResultOfACheck()
    {
        QFETCH(QByteArray, reply);
        QFETCH(std::optional<QString>, dismissed);
        QFETCH(bool, silent);
        QFETCH(bool, hasUpdate);
        QFETCH(QString, line);
        server().on("POST", "/checkAppVersion", FakeResponse::rawJson(reply));
        // Stored before the check starts. In the rows without a dismissed version the key stays
        // absent, as the fixture is new.
        if (dismissed)
            m_f->env.preferences().setValue("dismissed_update_version", *dismissed);

        LogCapture log;
        QCOMPARE(check(silent).hasUpdate, hasUpdate);
        QVERIFY2(log.lines().contains(line), qPrintable(log.lines().join('\n')));
    }

    // The question goes without the session token, whoever is signed in, and says which program asks.
    void theRequest()
    {
        // A user has to be signed in here, or the missing Authorization header asserted below
        // would prove nothing.
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        answer({ { "latest_version", "1.4.0" } });
        check(false);

        QCOMPARE(server().requestCount(), 1);
        const RecordedRequest sent = server().requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path, QString("/checkAppVersion"));
        QVERIFY(!sent.hasHeader("Authorization"));
        QVERIFY(sent.header("Content-Type").startsWith("application/json"));
        // Compared byte for byte, so the order of the fields counts as well as their values.
        QCOMPARE(sent.body,
            QByteArray(R"({"platform":"macos","current_version":"1.4.0","build_number":"27",)"
                       R"("package_name":"app.talvio.desktop"})"));
    }

    // Only an answered check (200 with a readable body) stores its time.
    void onlyAnAnsweredCheckStoresItsTime_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("line");

        QTest::newRow("200") << 200 << QByteArray(R"({"latest_version":"1.5.0"})") << true << "";
        QTest::newRow("404") << 404 << QByteArray(R"({"error":"Not found"})") << false
                             << "⚠️ Update check failed with status: 404";
        QTest::newRow("500") << 500 << QByteArray(R"({"error":"boom"})") << false
                             << "⚠️ Update check failed with status: 500";
        QTest::newRow("200, not JSON") << 200 << QByteArray("<html>maintenance</html>") << false
                                       << "❌ Error checking for updates: ";
        // One field of the wrong kind discards the whole reply: the newer 2.0.0 is not reported
        // and no time is stored.
        QTest::newRow("200, a flag of the wrong kind")
            << 200 << QByteArray(R"({"latest_version":"2.0.0","force_update":"yes"})") << false
            << "❌ Error checking for updates: ";
    }
    void onlyAnAnsweredCheckStoresItsTime()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, stored);
        QFETCH(QString, line);
        server().on("POST", "/checkAppVersion", FakeResponse::reply(status, body));
        m_f->env.preferences().remove("last_update_check_time");
        // Moves the clock away from the start-up moment, so the stored time can match only if this
        // check wrote it. The clock then stands still, which allows an exact comparison.
        clock().advance(5000);

        LogCapture log;
        const bool hasUpdate = check(false).hasUpdate;
        // The column stored serves for both, because the one row that stores a time also names a
        // version newer than 1.4.0.
        QCOMPARE(hasUpdate, stored);
        QCOMPARE(lastCheckTime(), stored ? std::optional<qint64>(clock().nowMs()) : std::nullopt);
        // The row that succeeds expects no particular line. The others match by prefix, since the
        // parse errors go on with a text that is not fixed here.
        if (!line.isEmpty())
            QVERIFY2(!log.linesStartingWith(line).isEmpty(), qPrintable(log.lines().join('\n')));
    }

    // An answer has 3 s: one just in time counts, a later one fails the check.
    void anAnswerHasThreeSeconds_data()
    {
        QTest::addColumn<qint64>("answerAfterMs");
        QTest::addColumn<bool>("answered");
        QTest::newRow("after 2.999 s") << qint64(2999) << true;
        QTest::newRow("after 3 s") << qint64(3000) << false;
    }
    void anAnswerHasThreeSeconds()
    {
        QFETCH(qint64, answerAfterMs);
        QFETCH(bool, answered);
        // A QPointer turns null when the writer is destroyed, which can happen once the check has
        // given up on the request.
        QPointer<ResponseWriter> held;
        server().on("POST", "/checkAppVersion",
            FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 200, "application/json"));
        m_f->env.preferences().remove("last_update_check_time");

        auto running = TaskTest::start(checker().forceCheckForUpdates());
        // The request must have reached the server before the clock moves, so that the reply time
        // is measured against a request under way.
        QVERIFY(QTest::qWaitFor([&] { return !held.isNull(); }, 5000));
        clock().advance(answerAfterMs);
        // At 2999 ms the writer is still there and the reply goes out in time. At 3000 ms it may
        // be gone, and writing through it would then be invalid.
        if (held) {
            held->write(R"({"latest_version":"1.5.0"})");
            held->finish();
        }
        QVERIFY(QTest::qWaitFor([&] { return running.done(); }, 5000));
        QCOMPARE(running.result().hasUpdate, answered);
        QCOMPARE(lastCheckTime().has_value(), answered);
    }

    // While a check waits for its answer, another is refused at once.
    void aSecondCheckIsRefused()
    {
        QPointer<ResponseWriter> held;
        server().on("POST", "/checkAppVersion",
            FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 200, "application/json"));
        auto first = TaskTest::start(checker().checkForUpdates(true));
        QVERIFY(QTest::qWaitFor([&] { return !held.isNull(); }, 5000));

        LogCapture log;
        auto second = TaskTest::start(checker().forceCheckForUpdates());
        // No event loop runs between start and this line, so the refusal must come without any
        // waiting.
        QVERIFY(second.done());
        QVERIFY(!second.result().hasUpdate);
        QVERIFY(log.lines().contains("⚠️ Update check already in progress"));

        // Releases the first check. It still reports its update, so the refused call has not
        // disturbed it, and the server has seen one request.
        held->write(R"({"latest_version":"1.5.0"})");
        held->finish();
        QVERIFY(QTest::qWaitFor([&] { return first.done(); }, 5000));
        QVERIFY(first.result().hasUpdate);
        QCOMPARE(server().requestCount(), 1);
        // Refused only while the first one ran.
        answer({ { "latest_version", "1.5.0" } });
        QVERIFY(check(false).hasUpdate);
    }

    // At start-up the check asks only when the last answered one is 24 whole hours old or more;
    // then it asks every 24 hours, whenever the last one was.
    void theStartUpCheckAndTheDailyOne_data()
    {
        QTest::addColumn<qint64>("lastCheckAgoMs");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("line");
        // -1 stands for no stored time. The case then removes the key instead of saving an age.
        QTest::newRow("never checked") << qint64(-1) << true << "";
        // 86,400,000 - 60,000 = 86,340,000 ms. In whole hours that is 23, which is below 24, so
        // the check is skipped although only a minute is missing.
        QTest::newRow("23 h 59 min ago") << 24 * kHourMs - 60'000 << false << "📅 Last check was 23 hours ago, skipping";
        QTest::newRow("24 h ago") << 24 * kHourMs << true << "📅 Last check was 24 hours ago, checking now";
        QTest::newRow("three days ago") << 72 * kHourMs << true << "📅 Last check was 72 hours ago, checking now";
    }
    void theStartUpCheckAndTheDailyOne()
    {
        QFETCH(qint64, lastCheckAgoMs);
        QFETCH(bool, asks);
        QFETCH(QString, line);
        answer({ { "latest_version", "1.5.0" } });
        if (lastCheckAgoMs < 0)
            m_f->env.preferences().remove("last_update_check_time");
        else
            MatchingPreferences::instance().saveLastUpdateCheckTime(clock().nowMs() - lastCheckAgoMs);

        LogCapture log;
        const auto results = [&] { return log.linesStartingWith("📊 Update check result").size(); };
        // A second start, after the one in init(), this time with the stored time and the reply of
        // the row in place.
        TaskTest::waitForTask(checker().initialize());
        if (asks)
            QVERIFY(QTest::qWaitFor([&] { return results() == 1; }, 5000));
        clock().advance(1000);
        QCOMPARE(server().requestCount(), asks ? 1 : 0);
        if (!line.isEmpty())
            QVERIFY2(log.lines().contains(line), qPrintable(log.lines().join('\n')));

        // A day later the daily check asks, however recent the last answer.
        clock().advance(UpdateCheckerService::kCheckIntervalMs - 1001);
        // 1000 ms and then kCheckIntervalMs - 1001 ms have passed, which is one millisecond short
        // of the interval, so the count must not have changed.
        QCOMPARE(server().requestCount(), asks ? 1 : 0);
        // Completes the interval. The daily check now asks in both kinds of row, so a start that
        // skipped its check reaches its first request and the others their second.
        clock().advance(1);
        QVERIFY(QTest::qWaitFor([&] { return results() == (asks ? 2 : 1); }, 5000));
        QCOMPARE(server().requestCount(), asks ? 2 : 1);
    }

    // Against the local fake backend, the program learns of a newer version.
    void theFakeBackendNamesANewerVersion()
    {
        FakeBackend backend;
        QVERIFY(backend.listen());
        // From here the check goes to the fake backend and no longer to the fixture's server, so
        // the request is looked up in the backend's own area.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        LogCapture log;
        QVERIFY(check(false).hasUpdate);
        QCOMPARE(backend.area<AppVersionArea>().checks().size(), 1);
        // The checker keeps the reply it received, so the version and the flag can be read after
        // the check has ended.
        QCOMPARE(checker().versionInfo().latestVersion, std::optional<QString>("1.5.0"));
        QCOMPARE(checker().versionInfo().forceUpdate, false);
        QVERIFY(log.lines().contains("📊 Update check result: hasUpdate=true, isForced=false, latest=1.5.0"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestUpdateCheckerService)
#include "tst_update_checker_service.moc"
