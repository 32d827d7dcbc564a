/*
 * Opens the developer options page on a root navigator, clicks its controls by name and checks
 * what each click leaves in preferences, in the running services and among the tracked events. The
 * switches are tested in two openings, so that the second page can take its state only from what
 * the first one stored. Events that the opening itself causes are taken away before a click, so
 * the counts belong to the click alone. The feature flags are used through static calls and
 * therefore need their own clean-up beside the fixture.
 */
#include "app/api/api_endpoint_manager.h"
#include "app/config/feature_flags.h"
#include "app/features/settings/developer_options_screen.h"
#include "app/utils/matching_preferences.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/root_navigator.h"
#include "tests/support/widget_test_helpers.h"

#include <QAbstractButton>
#include <QTest>

namespace {

// One opening of the page. The constructor shows the navigator before it pushes the page, and the
// page goes out of use with the object, so a case can close and reopen it by scope.
struct OpenDeveloperOptions {
    RootNavigator root;
    DeveloperOptionsScreen* screen = new DeveloperOptionsScreen;

    OpenDeveloperOptions()
    {
        root.navigator.show();
        root.navigator.push(screen);
    }
    // Finds a control by its name. The names are those of the options and versions, such as "v3"
    // or "dm_mock_data", which lets the data rows use one text for the control and for the tracked
    // event.
    QAbstractButton* control(const char* name) const
    {
        return WidgetTest::find<QAbstractButton>(screen, QString::fromLatin1(name));
    }
};

} // namespace

class TestDeveloperOptions : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        // Comes after the fixture, because the flags keep their override in the fixture's
        // preferences.
        FeatureFlags::init();
    }
    void cleanup()
    {
        // Removes the override while the fixture's preferences still exist, so demo messages
        // switched on in a failed case do not carry over into the next one.
        FeatureFlags::removeOverride(QStringLiteral("dm_mock_data"));
        m_f.reset();
    }

    // With nothing stored the page shows "v2" (whatever the endpoint manager starts on) and
    // every switch off.
    void opensOnTheDefaults()
    {
        OpenDeveloperOptions open;
        QCOMPARE(open.screen->apiVersion(), QString("v2"));
        QVERIFY(open.control("v2")->isChecked());
        QVERIFY(!open.control("v3")->isChecked());
        for (const char* name : { "mock_matching_mode", "always_show_intake", "dm_mock_data" })
            QVERIFY2(!open.control(name)->isChecked(), name);
    }

    // Each switch writes its key before it shows the change, tracks it, and is read back when
    // the page opens again.
    void switchesWriteTheirSettings_data()
    {
        QTest::addColumn<QString>("option");
        // The stored key differs from the option name. For demo messages it is the flag's name
        // behind "ff_", as the flag is kept as an override.
        QTest::addColumn<QString>("key");
        QTest::newRow("mock matching") << "mock_matching_mode"
                                       << "connect_mock_matching_mode";
        QTest::newRow("questionnaire") << "always_show_intake"
                                       << "dev_always_show_intake";
        QTest::newRow("demo messages") << "dm_mock_data"
                                       << "ff_dm_mock_data";
    }
    void switchesWriteTheirSettings()
    {
        QFETCH(QString, option);
        QFETCH(QString, key);
        ApiTestFixture& f = *m_f;
        {
            OpenDeveloperOptions open;
            // Empties the list of events, so the single event counted below comes from the click.
            f.events.take();
            WidgetTest::click(open.control(option.toLatin1().constData()));
            QVERIFY(open.control(option.toLatin1().constData())->isChecked());
            // Read after the switch shows its new state, so the value must already be stored by
            // then.
            QCOMPARE(Preferences::instance().getBool(key), std::optional<bool>(true));
            const auto events = f.events.take(QStringLiteral("developer_option_toggled"));
            QCOMPARE(events.size(), 1);
            QCOMPARE(events.first().properties, (QVariantMap { { "option", option }, { "new_value", true } }));
        }
        // The service that acts on the setting must see the change too, and not just the key. The
        // questionnaire switch is checked by its key alone.
        if (option == QLatin1String("mock_matching_mode"))
            QVERIFY(MatchingPreferences::instance().getMockMatchingMode());
        if (option == QLatin1String("dm_mock_data"))
            QVERIFY(FeatureFlags::isDmMockDataEnabled());

        // The first page is gone with its block, so a checked switch here was read back from
        // storage.
        OpenDeveloperOptions again;
        QVERIFY(again.control(option.toLatin1().constData())->isChecked());
        WidgetTest::click(again.control(option.toLatin1().constData()));
        QVERIFY(!again.control(option.toLatin1().constData())->isChecked());
        const auto events = f.events.take(QStringLiteral("developer_option_toggled"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().properties.value("new_value"), QVariant(false));
        // Demo messages switched off leave no key behind; the others store false.
        if (option == QLatin1String("dm_mock_data")) {
            // Switching off removes the override, so the flag falls back to its default, which is
            // off. An absent key and a stored false are therefore different results here.
            QVERIFY(!f.env.preferences().value(key));
            QVERIFY(!FeatureFlags::isDmMockDataEnabled());
        } else {
            QCOMPARE(Preferences::instance().getBool(key), std::optional<bool>(false));
        }
    }

    // Choosing a version stores it, hands it to the endpoint manager and tracks it.
    void choosingAVersionStoresIt()
    {
        ApiTestFixture& f = *m_f;
        OpenDeveloperOptions open;
        // Drops the events of the opening, as the version event is expected exactly once.
        f.events.take();
        WidgetTest::click(open.control("v3"));
        QVERIFY(open.control("v3")->isChecked());
        // The two versions exclude each other, so choosing v3 must clear v2.
        QVERIFY(!open.control("v2")->isChecked());
        QCOMPARE(Preferences::instance().getString(ApiEndpointManager::kStorageKey), std::optional<QString>("v3"));
        QCOMPARE(ApiEndpointManager::instance().version(), QString("v3"));
        const auto events = f.events.take(QStringLiteral("api_endpoint_version_changed"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().properties, (QVariantMap { { "new_version", "v3" } }));
        // Going back stores "v2" explicitly. The key is not removed, although v2 is also what the
        // page shows with nothing stored.
        WidgetTest::click(open.control("v2"));
        QCOMPARE(ApiEndpointManager::instance().version(), QString("v2"));
        QCOMPARE(Preferences::instance().getString(ApiEndpointManager::kStorageKey), std::optional<QString>("v2"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestDeveloperOptions)
#include "tst_developer_options.moc"
