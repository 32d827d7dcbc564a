/*
 * Exercises small helpers for time zones, names, connectivity and UUIDs. The zone and connectivity
 * tests put fakes into the shared PluginRegistry and then steer them through a raw pointer, while
 * the zone tests also set the process's TZ variable and move a virtual clock. Each test function,
 * and each data row, gets a fresh TestEnvironment from init(). The zone cache outlives a single
 * test, so the fallback test has to stay ahead of the one that fills the cache.
 */
#include "app/platform/connectivity_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/time_zone_plugin.h"
#include "app/utils/check_connectivity.h"
#include "app/utils/name_utils.h"
#include "app/utils/timezone_helper.h"
#include "app/utils/uuid_generator.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"

#include <QRegularExpression>
#include <QTest>

#include <ctime>

namespace {

// Answers with a name the test can change and counts how often it is asked, which shows whether a
// reply came from the cache or the plugin.
class FakeTimeZone final : public TimeZonePlugin {
public:
    FakeTimeZone()
        : TimeZonePlugin(QString::fromLatin1(kChannel))
    {
    }
    QString name = QStringLiteral("Europe/Helsinki");
    // Mutable because localTimezone() is const in the plugin interface but still has to count its
    // calls.
    mutable int asked = 0;
    QString localTimezone() const override
    {
        ++asked;
        return name;
    }
};

// Reports whatever list the test last put into results; until then the list is empty.
class FakeConnectivity final : public ConnectivityPlugin {
public:
    FakeConnectivity()
        : ConnectivityPlugin(QString::fromLatin1(kChannel))
    {
    }
    QList<ConnectivityResult> results;
    QList<ConnectivityResult> checkConnectivity() const override { return results; }
};

// Setting the variable alone is not enough: tzset() makes the C library read TZ again.
void setZone(const QByteArray& tz)
{
    qputenv("TZ", tz);
    tzset();
}

} // namespace

class TestUtilities : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;

private slots:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    // TZ belongs to the whole process, so it is put back to UTC here, even after a failed test, to
    // keep one row's zone out of the next.
    void cleanup()
    {
        m_env.reset();
        setZone("UTC");
    }

    // Runs before anything fills the zone cache: a failing plugin gives the offset fallback.
    void theOffsetFallbackWhenThePluginFails()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QString, zone);
        setZone(tz);
        VirtualClock clock;
        QCOMPARE(TimezoneHelper::getCachedOrFallbackTimezone(), zone);
        // Capturing starts after the cached reader has run, so the two lines counted below come
        // from getDeviceTimezone() alone.
        LogCapture log;
        QCOMPARE(TimezoneHelper::getDeviceTimezone(), zone);
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(log.lines()[0].startsWith("❌ [TimezoneHelper] Error getting timezone: "));
        QCOMPARE(log.lines()[1], "📍 [TimezoneHelper] Using fallback timezone: " + zone);
    }
    void theOffsetFallbackWhenThePluginFails_data()
    {
        // POSIX TZ names count hours west of UTC: "UTC5" is UTC-5.
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QString>("zone");
        QTest::newRow("UTC-10") << QByteArray("UTC10") << "Pacific/Honolulu";
        // Truncation goes towards zero: -9.5 becomes -9 and so Anchorage, where rounding down
        // would give -10 and Honolulu.
        QTest::newRow("UTC-9:30 truncates to -9") << QByteArray("UTC9:30") << "America/Anchorage";
        QTest::newRow("UTC-8") << QByteArray("UTC8") << "America/Los_Angeles";
        QTest::newRow("UTC-7") << QByteArray("UTC7") << "America/Denver";
        QTest::newRow("UTC-6") << QByteArray("UTC6") << "America/Chicago";
        QTest::newRow("UTC-5") << QByteArray("UTC5") << "America/New_York";
        QTest::newRow("UTC-4") << QByteArray("UTC4") << "America/New_York";
        // Offsets without a zone of their own end up at New York, even those east of UTC.
        QTest::newRow("UTC+1") << QByteArray("UTC-1") << "America/New_York";
        QTest::newRow("UTC+5:30") << QByteArray("UTC-5:30") << "America/New_York";
    }

    // The start-up fills the cache, so the zone is right from the first request on.
    void theCacheIsFilledAtStartUpAndKeptForAnHour()
    {
        // At UTC+1 the offset fallback would be America/New_York, so a Helsinki reply can only
        // have come from the plugin.
        setZone("UTC-1");
        VirtualClock clock;
        auto plugin = std::make_unique<FakeTimeZone>();
        // Ownership moves to the registry two lines down; this pointer is kept to change the name
        // and read the count afterwards.
        FakeTimeZone* zone = plugin.get();
        PluginRegistry::instance().registerPlugin(std::move(plugin));
        TimezoneHelper::initialize();
        QCOMPARE(zone->asked, 1);
        QCOMPARE(TimezoneHelper::getCachedOrFallbackTimezone(), QString("Europe/Helsinki"));

        zone->name = "Europe/Paris";
        // At 59 minutes the old name still holds and the plugin is not asked. One more minute
        // makes the age exactly an hour, which already counts as expired, so the count rises to 2.
        clock.advance(59 * 60'000);
        QCOMPARE(TimezoneHelper::getDeviceTimezone(), QString("Europe/Helsinki"));
        QCOMPARE(zone->asked, 1);
        clock.advance(60'000);
        QCOMPARE(TimezoneHelper::getDeviceTimezone(), QString("Europe/Paris"));
        QCOMPARE(zone->asked, 2);

        // A later failure is not cached; the cached name stays for the synchronous reader.
        PluginRegistry::instance().unregisterPlugin(TimeZonePlugin::kChannel);
        // Two hours put the Paris entry past its hour. getDeviceTimezone() therefore tries the
        // plugin again and falls back, while the cached reader returns the entry regardless of its
        // age.
        clock.advance(2 * 60 * 60'000);
        QCOMPARE(TimezoneHelper::getDeviceTimezone(), QString("America/New_York"));
        QCOMPARE(TimezoneHelper::getCachedOrFallbackTimezone(), QString("Europe/Paris"));
    }

    void normalizeAndParseNames()
    {
        QCOMPARE(NameUtils::normalizeName(std::nullopt), QString());
        QCOMPARE(NameUtils::normalizeName(QString("  Ada   Lovelace  ")), QString("Ada Lovelace"));
        QCOMPARE(NameUtils::normalizeName(QString("Ada\t\nKing")), QString("Ada King"));
        // Runs of white space shrink to one space first; then the first word is the first name and
        // all the rest the last name.
        QCOMPARE(NameUtils::parseFullName(QString("Mary  Ann de  la Cruz")),
            (QPair<QString, QString> { "Mary", "Ann de la Cruz" }));
        QCOMPARE(NameUtils::parseFullName(QString(" Cher ")), (QPair<QString, QString> { "Cher", "" }));
        QCOMPARE(NameUtils::parseFullName(std::nullopt), (QPair<QString, QString> { "", "" }));
        // A blank first name discards the last name given with it, and the full name is split
        // instead. In the next case a first name alone is enough, so the full name is ignored and
        // the last name stays empty.
        QCOMPARE(NameUtils::resolveProviderName(QString(" "), QString("Ignored"), QString("Grace Hopper")),
            (QPair<QString, QString> { "Grace", "Hopper" }));
        QCOMPARE(NameUtils::resolveProviderName(QString("Grace"), std::nullopt, QString("Other Name")),
            (QPair<QString, QString> { "Grace", "" }));
    }

    // The log entry holds only presence flags, lengths and the source. An empty string counts as
    // no name, just like nullopt, and a source left out is written as "unknown".
    void safeNameLogHoldsNoNameText()
    {
        QCOMPARE(WireJson::dump(NameUtils::safeNameLog(QString("Ada"), std::nullopt)),
            QString(R"({"has_first_name":true,"has_last_name":false,"first_name_length":3,)"
                    R"("last_name_length":0,"name_source":"unknown"})"));
        QCOMPARE(WireJson::dump(NameUtils::safeNameLog(QString(""), QString("King"), QString("apple"))),
            QString(R"({"has_first_name":false,"has_last_name":true,"first_name_length":0,)"
                    R"("last_name_length":4,"name_source":"apple"})"));
    }

    void connectivityFollowsThePlugin()
    {
        auto plugin = std::make_unique<FakeConnectivity>();
        FakeConnectivity* connectivity = plugin.get();
        PluginRegistry::instance().registerPlugin(std::move(plugin));
        // No results at all means offline. In the cases after it the first entry decides: none
        // before wifi is offline, wifi before none is online.
        QVERIFY(!CheckConnectivity::isNetworkConnected());
        connectivity->results = { ConnectivityResult::none, ConnectivityResult::wifi };
        QVERIFY(!CheckConnectivity::isNetworkConnected());
        connectivity->results = { ConnectivityResult::wifi, ConnectivityResult::none };
        QVERIFY(CheckConnectivity::isNetworkConnected());
        connectivity->results = { ConnectivityResult::other };
        QVERIFY(CheckConnectivity::isNetworkConnected());
    }

    void uuidsAreRandomVersion4()
    {
        // The third group must start with the version digit 4, and the fourth with 8, 9, a or b,
        // the RFC variant.
        static const QRegularExpression v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QVERIFY(v4.isValid());
        const QString a = UuidGenerator::generateV4();
        QVERIFY(v4.match(a).hasMatch());
        QVERIFY(a != UuidGenerator::generateV4());
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestUtilities)
#include "tst_utilities.moc"
