/*
 * Tests how the ban status is fetched, cached, aged and turned into text. Each case gets a fresh
 * fixture with a virtual clock, a fake server and a signed-in user, while the service itself is
 * one shared instance whose cache has to be cleared around every case. The usual path is to set
 * the server's answer, run a check, move the clock or change the account or connection, then check
 * again. Results are judged by the returned status, by the number of requests the server saw and
 * by what is left in the preferences. The last case talks to the fuller fake backend instead.
 */
#include "app/config/env_config.h"
#include "app/services/ban_status_service.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QTest>

namespace {

using Json = nlohmann::ordered_json;

constexpr qint64 kBanMinuteMs = 60'000;
constexpr qint64 kBanHourMs = 60 * kBanMinuteMs;

BanStatusService& service()
{
    return BanStatusService::instance();
}

// Reads the preferences directly, past the service, so a test can see what was really persisted.
// An absent key gives nullopt.
std::optional<QString> stored(const char* key)
{
    return Preferences::instance().getString(QLatin1String(key));
}

// An ISO-8601 end msFromNow after the clock's now, in UTC.
QString endIn(qint64 msFromNow)
{
    // Milliseconds become microseconds here, and a negative offset gives a moment in the past:
    // -3'600'000 ends one hour ago.
    const IsoDateTime now = IsoDateTime::now();
    return IsoDateTime::fromMicrosecondsSinceEpoch(now.microsecondsSinceEpoch() + msFromNow * 1000).toString();
}

Json temporaryBan(const QString& end)
{
    return { { "is_banned", true }, { "ban_type", "temporary_ban" }, { "ban_expires_at", end },
        { "ban_message", "Suspended for a while." } };
}

// Appeal is switched off on purpose, since a record without that key reads as true; the value
// therefore has to survive parsing and caching.
const Json kPermanentBan = { { "is_banned", true }, { "ban_type", "permanent_ban" }, { "can_appeal", false } };

} // namespace

class TestBanStatusService : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;

    VirtualClock& clock() { return m_f->clock; }
    FakeHttpServer& server() { return m_f->server; }
    // Counts the requests that reached the current fixture's server. The count starts at zero in
    // each case, and checks made against the closed port do not add to it.
    int checks() const { return static_cast<int>(m_f->server.requestsTo("/safety/ban-status", "GET").size()); }

    // A later call replaces the earlier answer, which lets a test tell a cached status from a
    // newly fetched one.
    void answer(const Json& reply, int status = 200)
    {
        server().on("GET", "/safety/ban-status", FakeResponse::json(reply, status));
    }
    // The token expires 365 days after the virtual now, so the jumps of up to 25 hours made here
    // do not run it out. Calling this again with another id switches the account without clearing
    // the cache.
    void signInAs(const char* userId)
    {
        m_f->auth->signIn(FakeAuthClient::idTokenWithPayload(
            QStringLiteral(R"({"sub":"%1","exp":%2})").arg(userId).arg(clock().nowMs() / 1000 + 365 * 86400).toUtf8()));
    }
    BanStatus check(bool force = false) { return TaskTest::waitForTask(service().checkBanStatus(force)); }

private slots:
    // The fixture comes first because signing in uses its auth client and clock.
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        service().clearCache();
        signInAs("u-1");
    }
    // The shared service outlives the fixture, so its cache is emptied while the fixture still
    // exists.
    void cleanup()
    {
        service().clearCache();
        m_f.reset();
    }

    void remainingTime_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<qint64>("endsInMs"); // -1: no end
        QTest::addColumn<bool>("hasDuration");
        QTest::addColumn<QString>("text");

        // Only the largest unit is kept and the rest is dropped: 90 minutes reads as 1 hour, and
        // 53 hours, which is 2 days and 5 hours, reads as 2 days.
        QTest::newRow("90 minutes") << QByteArray("temporary_ban") << 90 * kBanMinuteMs << true << "1 hour";
        QTest::newRow("30 seconds") << QByteArray("temporary_ban") << 30'000LL << true << "Less than a minute";
        QTest::newRow("2 days 5 hours") << QByteArray("temporary_ban") << 53 * kBanHourMs << true << "2 days";
        // The boundary belongs to the larger unit: exactly 24 hours is already 1 day. The next row
        // stays just below a boundary, where 59 minutes and 59 seconds must not round up to an
        // hour.
        QTest::newRow("exactly one day") << QByteArray("temporary_ban") << 24 * kBanHourMs << true << "1 day";
        QTest::newRow("59 minutes") << QByteArray("temporary_ban") << 59 * kBanMinuteMs + 59'000 << true
                                    << "59 minutes";
        QTest::newRow("one minute") << QByteArray("temporary_ban") << kBanMinuteMs << true << "1 minute";
        // One hour in the past, a value distinct from the -1 that means no end.
        QTest::newRow("already over") << QByteArray("temporary_ban") << -kBanHourMs << true << "Less than a minute";
        QTest::newRow("temporary without an end") << QByteArray("temporary_ban") << -1LL << false << "";
        // The end is given but ignored: a permanent ban has no remaining duration whatever date
        // comes with it.
        QTest::newRow("permanent") << QByteArray("permanent_ban") << 5 * kBanHourMs << false << "";
    }
    void remainingTime()
    {
        QFETCH(QByteArray, type);
        QFETCH(qint64, endsInMs);
        QFETCH(bool, hasDuration);
        QFETCH(QString, text);
        BanStatus status;
        status.isBanned = true;
        status.banType = QString::fromLatin1(type);
        if (endsInMs != -1)
            status.banExpiresAt = endIn(endsInMs);
        QCOMPARE(status.remainingDuration().has_value(), hasDuration);
        QCOMPARE(status.remainingTimeFormatted(), text);
        // An end already past is clamped to zero, so callers do not meet a negative duration.
        if (endsInMs < 0 && endsInMs != -1)
            QCOMPARE(status.remainingDuration()->count(), 0);
    }

    // Missing keys get defaults, such as an allowed appeal, and writing then reading gives an
    // equal record. The dump is compared as text, so the order of the keys counts, and empty
    // fields are written as null instead of being left out. A value of the wrong kind throws and
    // is not converted.
    void aRecordReadsAndWritesEveryKey()
    {
        const BanStatus status = BanStatus::fromJson(Json::parse(R"({"is_banned":true,"ban_type":"device_ban"})"));
        QCOMPARE(status.canAppeal, true);
        QCOMPARE(BanStatus::fromJson(status.toJson()), status);
        QCOMPARE(QString::fromStdString(BanStatus::notBanned().toJson().dump()),
            QStringLiteral(R"({"is_banned":false,"ban_type":null,"ban_reason":null,"ban_expires_at":null,)"
                           R"("ban_message":null,"can_appeal":true,"is_device_banned":false})"));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, BanStatus::fromJson(Json::parse(R"({"is_banned":"yes"})")));
    }

    // A fetched status is kept for a day on the clock; forceRefresh asks whenever.
    void theCacheAges_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("requests");

        QTest::newRow("23 hours old") << 23 * kBanHourMs << false << 1;
        // The limit is exclusive: at exactly 24 hours the cached status no longer counts. The
        // expected number includes the first fetch, so 2 means the backend was asked again.
        QTest::newRow("24 hours old") << 24 * kBanHourMs << false << 2;
        QTest::newRow("fresh, forced") << 0LL << true << 2;
    }
    void theCacheAges()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, force);
        QFETCH(int, requests);
        answer(kPermanentBan);
        const BanStatus first = check();
        QVERIFY(first.isPermanent());
        QCOMPARE(stored(BanStatusService::kCachedKey), QString::fromStdString(first.toJson().dump()));
        answer(Json { { "is_banned", false } });
        clock().advance(ageMs);
        const BanStatus second = check(force);
        QCOMPARE(checks(), requests);
        // The server now says "not banned", so a ban in the second result can only have come from
        // the cache.
        QCOMPARE(second.isBanned, requests == 1);
    }

    // A stored status is read as one JSON value or not at all: a record padded after a NUL byte
    // is no cache, so the backend is asked.
    void aPaddedCacheIsNoCache()
    {
        answer(Json { { "is_banned", false } });
        Preferences& preferences = Preferences::instance();
        // The part before the NUL is a valid permanent ban. A reader that stopped there would
        // report a ban and send no request, failing both checks below.
        preferences.setString(QLatin1String(BanStatusService::kCachedKey),
            QString::fromStdString(kPermanentBan.dump()) + QChar(0) + QStringLiteral("garbage"));
        // The user and the time of the last check are made valid, which leaves the padding as the
        // only reason to reject this cache.
        preferences.setString(QLatin1String(BanStatusService::kUserKey), QStringLiteral("u-1"));
        preferences.setString(QLatin1String(BanStatusService::kLastCheckKey), IsoDateTime::now().toString());
        QVERIFY(!check().isBanned);
        QCOMPARE(checks(), 1);
    }

    // The request carries the token and the install id.
    void theRequestNamesTheUserAndTheDevice()
    {
        answer(Json { { "is_banned", false } });
        check();
        const RecordedRequest request = server().requestsTo("/safety/ban-status").first();
        QVERIFY(request.header("Authorization").startsWith("Bearer "));
        QVERIFY(!request.header("X-Device-ID").isEmpty());
    }

    // What each answer leaves, with a permanent ban fetched a day earlier (so the backend is due).
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("banType");
        QTest::addColumn<bool>("lastCheckMoves");

        // Of these answers only this one is taken as a verdict: it replaces the cached ban and
        // moves the time of the last check. The others keep the cached permanent ban and leave
        // that time alone, so a failed check is not recorded as a completed one.
        QTest::newRow("403 device_banned") << 403 << QByteArray(R"({"error":"device_banned"})") << "device_ban" << true;
        QTest::newRow("403, another body") << 403 << QByteArray(R"({"error":"forbidden"})") << "permanent_ban" << false;
        QTest::newRow("403, no JSON") << 403 << QByteArray("nope") << "permanent_ban" << false;
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"unauthorized"})") << "permanent_ban" << false;
        QTest::newRow("500") << 500 << QByteArray("{}") << "permanent_ban" << false;
        // The status code is fine, but a number stands where a boolean belongs, so the body is
        // rejected like a failed request.
        QTest::newRow("200, a wrong kind") << 200 << QByteArray(R"({"is_banned":1})") << "permanent_ban" << false;
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, banType);
        QFETCH(bool, lastCheckMoves);
        answer(kPermanentBan);
        check();
        const std::optional<QString> firstCheck = stored(BanStatusService::kLastCheckKey);
        // At 25 hours the cache is past its 24-hour limit, so the second check goes to the backend
        // without being forced.
        clock().advance(25 * kBanHourMs);
        server().on("GET", "/safety/ban-status", FakeResponse::rawJson(body, status));
        const BanStatus result = check();
        // A refused token is refreshed once and the check asked again.
        QCOMPARE(checks(), status == 401 ? 3 : 2);
        QVERIFY(result.isBanned);
        QCOMPARE(result.banType, std::optional<QString>(banType));
        QCOMPARE(stored(BanStatusService::kLastCheckKey) != firstCheck, lastCheckMoves);
        if (lastCheckMoves)
            QCOMPARE(result, BanStatus::deviceBanned());
    }

    // With no cache to fall back on, a failed check reports no ban. It also writes nothing, so
    // this default is not later mistaken for a fetched status.
    void withoutAnAnswerOrATokenNobodyIsBanned()
    {
        m_f->pointAtClosedPort();
        QCOMPARE(check(), BanStatus::notBanned());
        QCOMPARE(stored(BanStatusService::kCachedKey), std::nullopt);
        QCOMPARE(stored(BanStatusService::kLastCheckKey), std::nullopt);

        m_f->auth->signOutLocally();
        QCOMPARE(check(true), BanStatus::notBanned());
    }

    // Another account on the same machine is asked about, not given the first one's ban.
    void theCacheBelongsToOneAccount()
    {
        answer(kPermanentBan);
        QVERIFY(check().isBanned);
        // The clock has not moved, so the cached status is still fresh; the second request below
        // is caused by the change of account alone.
        signInAs("u-2");
        answer(Json { { "is_banned", false } });
        QVERIFY(!check().isBanned);
        QCOMPARE(checks(), 2);
        // Offline, the second account falls back to its own cache, not to the first one's ban.
        m_f->pointAtClosedPort();
        QVERIFY(!check(true).isBanned);
    }

    // A cached temporary ban that has run out is asked about again, and not enforced when the
    // backend cannot answer.
    void anExpiredTemporaryBanIsNotEnforced()
    {
        // The ban ends after 2 hours and the clock moves 3. That is well within the 24 hours a
        // cache lasts, so it is the ban's own end, not the cache's age, that decides.
        answer(temporaryBan(endIn(2 * kBanHourMs)));
        QVERIFY(check().isTemporary());
        clock().advance(3 * kBanHourMs);
        m_f->pointAtClosedPort();
        QCOMPARE(check(), BanStatus::notBanned());
    }

    // Both the stored keys and any copy held in memory must go. The final check runs against a
    // closed port, so a status remembered anywhere would surface as a ban.
    void clearCacheForgetsEverything()
    {
        answer(kPermanentBan);
        check();
        service().clearCache();
        QCOMPARE(stored(BanStatusService::kCachedKey), std::nullopt);
        QCOMPARE(stored(BanStatusService::kLastCheckKey), std::nullopt);
        m_f->pointAtClosedPort();
        QCOMPARE(check(), BanStatus::notBanned());
    }

    // The fake backend's suspended and banned test accounts.
    void theFakeBackendBansItsTestAccounts_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("banType");
        QTest::newRow("suspended") << CognitoArea::kSuspendedEmail << "temporary_ban";
        QTest::newRow("banned") << CognitoArea::kBannedEmail << "permanent_ban";
        QTest::newRow("demo") << CognitoArea::kDemoEmail << "";
    }
    void theFakeBackendBansItsTestAccounts()
    {
        QFETCH(QString, email);
        QFETCH(QString, banType);
        FakeBackend backend;
        QVERIFY(backend.listen());
        // Sends the service to this backend in place of the fixture's server, so the answers
        // registered there play no part.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        // The token is issued by the same backend that will answer the check, which ties the
        // request to the test account.
        m_f->auth->signIn(backend.area<CognitoArea>().signInIdToken(email));
        const BanStatus status = check(true);
        QCOMPARE(status.banType.value_or(QString()), banType);
        QCOMPARE(status.isBanned, !banType.isEmpty());
        // The text rounds down, so "3 days" holds for a remaining time from 3 days up to just
        // under 4.
        if (status.isTemporary())
            QCOMPARE(status.remainingTimeFormatted(), QStringLiteral("3 days"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestBanStatusService)
#include "tst_ban_status_service.moc"
