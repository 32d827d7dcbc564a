/*
 * Runs the personal data page against the fake backend with a user signed in through the real
 * user-pool client, and covers loading and changing the name, the page's colours, the two data
 * switches and the deletion of the account. PersonalDataRig signs the user in when it is built; a
 * case then prepares preferences and routes, calls open() and works on the page through its
 * controls. Results are read on both sides: in the device's stores and on the page, and in the
 * backend's requests, profile and account pool. Replies arrive through the event loop, so the
 * cases wait for a visible sign before they compare.
 */
#include "app/config/env_config.h"
#include "app/core/design/components/c_colors.h"
#include "app/core/design/components/c_snack_bar.h"
#include "app/core/design/components/c_snack_bar_view.h"
#include "app/core/design/components/c_switch.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/features/settings/personal_data_screen.h"
#include "app/features/settings/personal_data_state.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/shared_preferences.h"
#include "app/services/coins/coins_service.h"
#include "app/services/storage_service.h"
#include "app/utils/preferences.h"
#include "host/plugins/cognito_auth_client.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/overlay_layer.h"
#include "packages/design_system/molecules/feedback/toast_widget.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"

#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

namespace {

using Json = nlohmann::ordered_json;
const QString kEmail = QStringLiteral("leaving@talvio.app");
const QString kPassword = QStringLiteral("Password1!");

// A signed-in user of the fake backend, through the real user-pool client, and the personal
// data page pushed over the root's home.
struct PersonalDataRig {
    // Declared first, so it is built before the other members and destroyed after them. The page
    // and the backend can then rely on its clock and stores until they are gone.
    ApiTestFixture f;
    FakeBackend backend;
    // A plain pointer for use by the cases. Ownership passes to the plugin registry when the
    // client is registered, so nothing here deletes it.
    CognitoAuthClient* client = nullptr;
    std::unique_ptr<RootNavigator> root;
    // Turns null when the page is destroyed, which is how a case can tell that a popped page is
    // really gone.
    QPointer<PersonalDataScreen> screen;
    QString userId;

    PersonalDataRig()
    {
        // The backend listens before its address is read for the override, and the override is set
        // before the client or a page makes a request.
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        StorageService::instance().init();
        FakeUrlLauncher::install();
        QTcpServer probe;
        // No port is given, so the system picks a free one, and its number goes into the client's
        // configuration. The probe closes when the constructor ends.
        probe.listen(QHostAddress::LocalHost);
        client = new CognitoAuthClient;
        // The client is configured before the registry takes it over, so whoever finds it there
        // gets one that is ready.
        client->configure(pool().clientConfiguration(probe.serverPort()));
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(client));
        // The account has to exist before the sign-in, and the sign-in has to end before the user
        // id is asked for.
        pool().addAccount(kEmail, kPassword);
        TaskTest::waitForTask(client->signIn(kEmail, kPassword));
        // The id assigned by the fake pool. The cases need it for the expected requests and for
        // keys that end in it; it stays empty if the session knows no user.
        userId = TaskTest::waitForTask(UserSession::instance().userId()).value_or(QString());
    }
    ~PersonalDataRig()
    {
        // The page goes before the address is reset, so it cannot send a request to another
        // address while it is being closed.
        root.reset();
        EnvConfig::setApiBaseUrlOverride({});
    }

    CognitoArea& pool() { return backend.area<CognitoArea>(); }
    // Gives a reference into the backend's own record: writing to it before open() sets what the
    // page will load, and reading it later shows what an update changed there.
    Json& profile() { return backend.area<AccountArea>().profileOf(userId, kEmail); }

    // Can be called again in one case. The new root is built first, and the assignment then
    // destroys the old one with the pages still on it.
    PersonalDataScreen* open()
    {
        root = std::make_unique<RootNavigator>();
        root->navigator.show();
        screen = new PersonalDataScreen;
        root->navigator.push(screen);
        return screen;
    }
    // True as soon as the request has arrived, which does not mean that the page has its answer. A
    // case that types into the fields needs a further wait.
    bool nameRequested() { return !backend.server().requestsTo(QStringLiteral("/getUserInfo")).isEmpty(); }
    QStringList toasts() const
    {
        // Each toast becomes its type and its message, such as "error: Failed to update name.
        // Please try again.", so one comparison covers both the kind and the words.
        QStringList texts;
        for (const ToastWidget* toast : OverlayLayer::of(&root->navigator)->entries<ToastWidget>())
            texts << toast->type().name() + QStringLiteral(": ") + toast->message();
        return texts;
    }
    // Clicks the deletion row, waits for the dialog and clicks the button with the given text. A
    // failed QVERIFY leaves only this helper, so the calling case goes on and checks the outcome
    // itself.
    void tapDelete(const QString& answer)
    {
        WidgetTest::click(WidgetTest::find(screen, "deleteAccount"));
        QVERIFY(WidgetTest::waitFor([&] { return WidgetTest::findByText(&root->navigator, answer) != nullptr; }));
        WidgetTest::click(WidgetTest::findByText(&root->navigator, answer));
    }
};

} // namespace

class TestPersonalData : public QObject {
    Q_OBJECT

private slots:
    // The name comes from the backend; when the backend cannot give it, from the stored name,
    // its first word as the first name and the rest as the last.
    void nameLoadsFromTheBackendElseTheStoredName_data()
    {
        QTest::addColumn<bool>("backendAnswers");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // A different name is stored on the device, so the row shows that the backend's answer
        // wins over it.
        QTest::newRow("backend") << true << "Old Name"
                                 << "Ada"
                                 << "Lovelace";
        QTest::newRow("stored, one word") << false << "Ada"
                                          << "Ada"
                                          << "";
        // The split is made at the first space only, so "Lovelace King" stays together as the last
        // name.
        QTest::newRow("stored, three words") << false << "Ada Lovelace King"
                                             << "Ada"
                                             << "Lovelace King";
        QTest::newRow("nothing stored") << false << ""
                                        << ""
                                        << "";
    }
    void nameLoadsFromTheBackendElseTheStoredName()
    {
        QFETCH(bool, backendAnswers);
        QFETCH(QString, storedName);
        QFETCH(QString, first);
        QFETCH(QString, last);
        PersonalDataRig rig;
        rig.profile()["first_name"] = "Ada";
        rig.profile()["last_name"] = "Lovelace";
        // The route replaces the backend's normal answer and has to be set before the page opens,
        // as opening it sends the request.
        if (!backendAnswers)
            rig.backend.server().on("GET", "/getUserInfo", FakeResponse::json({ { "error", "unavailable" } }, 503));
        Preferences::instance().saveName(storedName);
        PersonalDataScreen* screen = rig.open();
        QVERIFY(WidgetTest::waitFor([&] { return rig.nameRequested(); }));
        QVERIFY(WidgetTest::waitFor([&] { return screen->firstNameField()->text() == first; }));
        QCOMPARE(screen->lastNameField()->text(), last);
        // The request must name the signed-in user, also in the rows where the answer is an error.
        QCOMPARE(
            rig.backend.server().requestsTo(QStringLiteral("/getUserInfo")).first().queryValue("user_id"), rig.userId);
    }

    // "Update Name" sends the trimmed names, and only a name the backend took is stored here: the
    // first name, one space and the last name (an empty last name leaves the space). A name
    // taken says so twice: the success toast and a green snack bar of 3 s with the same words. A
    // blank first name sends nothing.
    void updatingTheName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The status the backend answers with. 0 marks the row in which no request may be sent at
        // all.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("toast");
        QTest::newRow("both names") << "  Grace "
                                    << " Hopper " << 200 << "Grace Hopper"
                                    << "success: Name updated successfully!";
        // "Grace", one space and the empty trimmed last name give "Grace " in the store, with the
        // space at the end.
        QTest::newRow("no last name: first name and one space") << "Grace"
                                                                << "  " << 200 << "Grace "
                                                                << "success: Name updated successfully!";
        QTest::newRow("refused") << "Grace"
                                 << "Hopper" << 500 << "Old Name"
                                 << "error: Failed to update name. Please try again.";
        // Three spaces trim to nothing, so the page warns and stops before sending. The stored
        // name stays as it was.
        QTest::newRow("blank first name") << "   "
                                          << "Hopper" << 0 << "Old Name"
                                          << "warning: First name cannot be empty";
    }
    void updatingTheName()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, status);
        QFETCH(QString, stored);
        QFETCH(QString, toast);
        PersonalDataRig rig;
        Preferences::instance().saveName(QStringLiteral("Old Name"));
        // Also set for the row with status 0. If a request did go out there, it would be refused
        // and counted below.
        if (status != 200)
            rig.backend.server().on("PATCH", "/updateUserInfo", FakeResponse::json({ { "error", "no" } }, 500));
        PersonalDataScreen* screen = rig.open();
        QVERIFY(WidgetTest::waitFor([&] { return rig.nameRequested(); }));
        // Lets the answer to the name request arrive before the fields are filled. Otherwise it
        // could come late and overwrite the typed names.
        QVERIFY(ServerTime::settle());
        screen->firstNameField()->setText(first);
        screen->lastNameField()->setText(last);
        WidgetTest::click(screen->updateButton());
        QVERIFY(WidgetTest::waitFor([&] { return !rig.toasts().isEmpty(); }));
        // Compares the whole list, so a second toast would fail the case just as a wrong one
        // would.
        QCOMPARE(rig.toasts(), QStringList { toast });
        // Both the state and the button must have left the loading phase, after a refusal and a
        // warning as well as after a success.
        QVERIFY(!screen->state()->isUpdating());
        QVERIFY(!screen->updateButton()->isLoading());
        QCOMPARE(Preferences::instance().getName().value_or(QString()), stored);
        // Collects the messages of the snack bars below the navigator. It runs anew at each call,
        // so it can serve as a waiting condition.
        const auto snackBars = [&] {
            QStringList texts;
            for (CSnackBarView* bar : rig.root->navigator.findChildren<CSnackBarView*>())
                texts << bar->message();
            return texts;
        };
        if (status == 200) {
            QVERIFY(WidgetTest::waitFor([&] { return !snackBars().isEmpty(); }));
            QCOMPARE(snackBars(), QStringList { "Name updated successfully!" });
            QCOMPARE(rig.root->navigator.findChild<CSnackBarView*>()->background(), argb(CColors::snackSuccess));
            // 100 ms before the end of its time the bar must still be there. The next step of 200
            // ms takes the clock 100 ms past the end, and the bar must go.
            rig.f.clock.advance(CSnackBar::kDurationMs - 100);
            QCOMPARE(snackBars().size(), 1);
            rig.f.clock.advance(200);
            QVERIFY(WidgetTest::waitFor([&] { return snackBars().isEmpty(); }));
        } else {
            QVERIFY(snackBars().isEmpty());
        }
        const auto sent = rig.backend.server().requestsTo(QStringLiteral("/updateUserInfo"), "PATCH");
        // Exactly one request for an accepted or refused name, none for the blank one.
        QCOMPARE(sent.size(), status == 0 ? 0 : 1);
        if (!sent.isEmpty()) {
            // The names go out trimmed: "  Grace " is sent as "Grace" and " Hopper " as "Hopper".
            // An empty last name is still sent, as empty text.
            const Json expected = { { "user_id", rig.userId.toStdString() },
                { "first_name", first.trimmed().toStdString() }, { "last_name", last.trimmed().toStdString() } };
            QVERIFY2(sent.first().json() == expected, sent.first().body.constData());
        }
        // Looks at the backend's record as well, to see that the accepted name has arrived there.
        if (status == 200)
            QCOMPARE(QString::fromStdString(rig.profile()["first_name"].get<std::string>()), first.trimmed());
    }

    // The page is white, by day and by night (the dark theme's page colour is not used), and its
    // texts are dark on it.
    void thePageIsWhite_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::newRow("night") << QTime(22, 0);
        QTest::newRow("day") << QTime(12, 0);
    }
    void thePageIsWhite()
    {
        QFETCH(QTime, time);
        PersonalDataRig rig;
        // The hour decides between the day and night themes, so the clock is set before the page
        // is built. 22:00 stands for night and 12:00 for day.
        rig.f.clock.setNow(QDateTime(QDate(2026, 1, 15), time));
        PersonalDataScreen* screen = rig.open();
        // Tall enough to leave empty page below the last row, where the next checks take their
        // pixels.
        rig.root->navigator.resize(420, 1200);
        QVERIFY(WidgetTest::waitFor([&] { return rig.nameRequested(); }));
        const QImage shot = screen->grab().toImage();
        // Low on the page, below the deletion row.
        QCOMPARE(shot.pixelColor(20, shot.height() - 20), QColor(Qt::white));
        // The second sample lies near the opposite edge, so a white area that covers only one side
        // would not pass.
        QCOMPARE(shot.pixelColor(shot.width() - 20, shot.height() - 20), QColor(Qt::white));
        auto* heading = qobject_cast<QWidget*>(WidgetTest::findByText(screen, QStringLiteral("Profile Information")));
        QVERIFY(heading);
        // The heading's position is translated into the page's coordinates, because the picture
        // was taken of the page and not of the heading.
        const QRect box(heading->mapTo(screen, QPoint(0, 0)), heading->size());
        const QColor ink = WidgetTest::inkIn(shot, box, Qt::white);
        // A ratio of 4.5 to 1 is the WCAG AA minimum for normal text. Black on white reaches 21,
        // while light text meant for a dark page would fall far below 4.5.
        QVERIFY2(WidgetTest::contrastRatio(ink, Qt::white) >= 4.5, qPrintable(ink.name()));
    }

    // The two data switches are neither stored nor sent: both show "on" each time the page
    // opens, whatever was switched the last time or an older build left stored, and a change
    // lives only as long as the page.
    void dataSwitchesAreOnAtEveryOpening_data()
    {
        QTest::addColumn<QString>("toggled");
        QTest::addColumn<bool>("olderBuildStoredOff");
        QTest::newRow("Data Sharing off") << "dataSharing" << false;
        QTest::newRow("Data Collection off") << "dataCollection" << false;
        // With no switch to click, this row shows only that stored "off" values are ignored when
        // the page opens.
        QTest::newRow("both off by an older build") << "" << true;
        QTest::newRow("an older build's off, switched again") << "dataSharing" << true;
    }
    void dataSwitchesAreOnAtEveryOpening()
    {
        QFETCH(QString, toggled);
        QFETCH(bool, olderBuildStoredOff);
        PersonalDataRig rig;
        SharedPreferences& prefs = SharedPreferences::instance();
        if (olderBuildStoredOff) {
            // Written before the page opens, since a page that did read these keys would do so at
            // its opening.
            prefs.setBool(QStringLiteral("data_collection_enabled"), false);
            prefs.setBool(QStringLiteral("data_sharing_enabled"), false);
        }
        PersonalDataScreen* screen = rig.open();
        QVERIFY(WidgetTest::waitFor([&] { return rig.nameRequested(); }));
        QVERIFY(screen->dataCollectionSwitch()->value());
        QVERIFY(screen->dataSharingSwitch()->value());
        if (!toggled.isEmpty()) {
            auto* changed = WidgetTest::find<CSwitch>(screen, toggled);
            WidgetTest::click(changed);
            QVERIFY(!changed->value());
            // Only the clicked switch may be off. With "dataSharing" clicked, the collection
            // switch must still show on.
            QCOMPARE(screen->dataCollectionSwitch()->value(), toggled != QStringLiteral("dataCollection"));
            QCOMPARE(screen->dataSharingSwitch()->value(), toggled != QStringLiteral("dataSharing"));
        }
        for (const char* key : { "data_collection_enabled", "data_sharing_enabled" }) {
            const std::optional<bool> stored = prefs.getBool(QString::fromLatin1(key));
            // The click must not have touched the store: the planted false is still there, or the
            // key is still absent. Neither the new state nor a default is written.
            QCOMPARE(stored, olderBuildStoredOff ? std::optional(false) : std::nullopt);
        }
        for (const RecordedRequest& request : rig.backend.server().requests()) {
            // Path, query and body are joined into one text, so the search finds the key names in
            // whichever of them a request might carry.
            const QByteArray sent = request.path.toUtf8() + '?' + request.rawQuery + ' ' + request.body;
            QVERIFY2(!sent.contains("data_collection") && !sent.contains("data_sharing"), sent.constData());
        }
        rig.root->navigator.pop();
        // The old page must be destroyed before the next opening, so that the second page cannot
        // be the first one shown again.
        QVERIFY(WidgetTest::waitFor([&] { return rig.screen.isNull(); }));
        screen = rig.open();
        QVERIFY(screen->dataCollectionSwitch()->value());
        QVERIFY(screen->dataSharingSwitch()->value());
    }

    // "Yes" deletes the account at the sign-in service, leaves nothing of the user on this
    // device and the sign-in screen as the only page; "No" does nothing.
    void deletionClearsEverythingAndLeavesOnlySignIn()
    {
        PersonalDataRig rig;
        Preferences& prefs = Preferences::instance();
        // Fills the stores that the session, the coins and the login use, so that each has
        // something to lose in the deletion.
        prefs.saveName(QStringLiteral("Ada Lovelace"));
        prefs.saveEmail(kEmail);
        prefs.saveLoginStatus(true);
        prefs.saveInTakeStatus(true);
        prefs.saveActiveSession(QStringLiteral("{\"id\":\"s-1\"}"));
        prefs.setString(QString::fromLatin1(CoinsService::kCacheKey), QStringLiteral("{\"balance\":40}"));
        StorageService::instance().setBool(QStringLiteral("isUserLoggedIn"), true);
        StorageService::instance().setString(QStringLiteral("userName"), QStringLiteral("Ada"));
        // The copies of the user that signing in and the account screens keep, and a key of this
        // device that outlives every account.
        const QStringList userKeys { QStringLiteral("userData"), QStringLiteral("userId"), QStringLiteral("email"),
            QStringLiteral("firstName"), QStringLiteral("lastName"), QStringLiteral("phoneNumber"),
            QStringLiteral("first_name"), QStringLiteral("last_name"), QStringLiteral("verified_phone_number"),
            QStringLiteral("user_handle"), QStringLiteral("ban_status_cached"), QStringLiteral("ban_status_user_id"),
            QStringLiteral("cached_user_data"), QStringLiteral("onboarding_completed_") + rig.userId,
            QStringLiteral("personalized_verse_") + rig.userId + QStringLiteral("_2026-12-16") };
        for (const QString& key : userKeys)
            prefs.setString(key, QStringLiteral("of Ada"));
        // Belongs to the device and not to the user, so it must survive with its value unchanged.
        prefs.setString(QStringLiteral("talvio_device_fingerprint"), QStringLiteral("device"));
        PersonalDataScreen* screen = rig.open();
        // Switched before the deletion, so the later check also covers a page on which a data
        // switch was used.
        WidgetTest::click(screen->dataCollectionSwitch());

        // "No" comes first. The page must be on top again and the account must still exist, which
        // also shows that the dialog has closed before it is opened a second time.
        rig.tapDelete(QStringLiteral("No"));
        QVERIFY(WidgetTest::waitFor([&] { return rig.root->navigator.currentScreen() == screen; }));
        QVERIFY(rig.pool().hasAccount(kEmail));

        rig.tapDelete(QStringLiteral("Yes"));
        // A depth of 1 means that the home page and the personal data page are both gone, so there
        // is no way back into the deleted account's pages.
        QVERIFY(WidgetTest::waitFor([&] { return rig.root->navigator.depth() == 1; }));
        QVERIFY(qobject_cast<UnifiedAuthScreen*>(rig.root->navigator.currentScreen()));
        QVERIFY(!rig.pool().hasAccount(kEmail));
        QVERIFY(!UserSession::instance().heldToken());
        // Asking for a token must give nothing either. An empty held token alone would not rule
        // out that the session fetches a new one.
        QVERIFY(TaskTest::waitForTask(UserSession::instance().token()).value_or(QString()).isEmpty());
        for (const char* key : { "user_name", "user_email", "user_id", "active_session", "coins_balance_cache",
                 "data_collection_enabled", "data_sharing_enabled" })
            QVERIFY2(!prefs.getString(QString::fromLatin1(key)).value_or(QString()).size(), key);
        // The two status flags are expected as a stored false and not as missing keys, unlike the
        // user's keys further down.
        QCOMPARE(prefs.getBool(QStringLiteral("login_status")), std::optional<bool>(false));
        QCOMPARE(prefs.getBool(QStringLiteral("In_take_status")), std::optional<bool>(false));
        QVERIFY(!StorageService::instance().getBool(QStringLiteral("isUserLoggedIn")));
        QVERIFY(!StorageService::instance().getString(QStringLiteral("userName")));
        // The cached balance of 40 planted above must not live on in the running service after its
        // key is gone.
        QCOMPARE(CoinsService::instance().coins(), 0.0);
        // Stricter than the check above: these keys must be missing, and empty text would fail.
        for (const QString& key : userKeys)
            QVERIFY2(!prefs.getString(key), qPrintable(key));
        QCOMPARE(prefs.getString(QStringLiteral("talvio_device_fingerprint")), std::optional<QString>("device"));

        // The account is gone at the next sign-in.
        QVERIFY(!TaskTest::failureText(rig.client->signIn(kEmail, kPassword)).isEmpty());
    }

    // Beside the session, a deleted account takes every key of the person along: the copies of
    // the account, the companion chat's last reply, the matching choices, the counts, the screen
    // time of its sessions, its consents and settings. What belongs to the device or the
    // installation stays, and so do another account's keys.
    void deletionTakesEveryPersonalKey_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("stays");
        // A placeholder for the user id. The rows are built before a rig exists, so the id is not
        // known yet and is put in when the case runs.
        const QString self = QStringLiteral("<self>");
        QTest::newRow("the account's own keys")
            << QStringList { "user_email", "user_name", "isUserLoggedIn", "userName" } << false;
        QTest::newRow("copies of the account") << QStringList { "userData", "first_name", "last_name",
            "verified_phone_number", "user_handle", "biometric_user_email", "cached_user_data" }
                                               << false;
        QTest::newRow("the companion chat's last reply") << QStringList { "last_api_message", "last_api_message_index",
            "last_api_session_id", "last_api_timestamp", "tts_playback_state" }
                                                         << false;
        QTest::newRow("matching choices") << QStringList { "user_gender", "gender_preference", "preferred_language",
            "preferred_age_min", "preferred_age_max", "intention_text", "local_pin_latitude", "local_pin_longitude",
            "local_pin_name", "local_radius_miles", "connect_last_mode_make_friends" }
                                          << false;
        // Keys ending in the user's own id go. The last row has keys of the same form ending in
        // another id, and those must stay, so the id has to be matched and not just the beginning.
        QTest::newRow("counts and milestones") << QStringList { "total_messages", "total_sessions",
            "user_has_activated", "user_is_engaged", "user_is_power_user", "signup_date", "successful_connects_" + self,
            "counted_sessions_" + self, "intake_phase1_complete_" + self }
                                               << false;
        // The keys end in session ids that the deletion is not given, so they have to be found by
        // their common beginning.
        QTest::newRow("screen time") << QStringList { "screen_time_s-1", "screen_time_s-2" } << false;
        QTest::newRow("consents, codes and settings") << QStringList { "terms_accepted", "terms_accepted_date",
            "referral_code", "pending_invite_code", "notification_session_reminders", "sessionReminders",
            "response_pace_level", "data_collection_enabled", "data_sharing_enabled" }
                                                      << false;
        // Includes a key with no account to it, such as the chosen language, and the developer
        // options. Clearing the whole store would therefore fail this row.
        QTest::newRow("the device's and the installation's")
            << QStringList { "talvio_device_fingerprint", "mixpanel_device_id", "device_token", "device_platform",
                   "selected_language", "notification_permission_asked", "dismissed_update_version",
                   "last_update_check_time", "api_endpoint_version", "ff_dm_mock_data", "connect_mock_matching_mode",
                   "secure_store_keyring_entries", "secure_store_pending_removals", "icebreaker_questions_cache" }
            << true;
        QTest::newRow("another account's")
            << QStringList { "successful_connects_someone-else", "onboarding_completed_someone-else" } << true;
    }
    void deletionTakesEveryPersonalKey()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, stays);
        PersonalDataRig rig;
        SharedPreferences& prefs = SharedPreferences::instance();
        // Taken by reference, so the replaced names stay in the list and the check after the
        // deletion looks for the same keys that were written.
        for (QString& key : keys) {
            key.replace(QStringLiteral("<self>"), rig.userId);
            prefs.setString(key, QStringLiteral("kept"));
        }
        // Calls the deletion without opening a page, so the clearing cannot depend on the screen.
        // A result that tests false means it reported no error.
        QVERIFY(!TaskTest::waitForTask(PersonalDataState::deleteUserAccount()));
        QVERIFY(!rig.pool().hasAccount(kEmail));
        // Tests whether the key exists and not its value, so a key merely emptied would count as
        // still there.
        for (const QString& key : keys)
            QVERIFY2(prefs.containsKey(key) == stays, qPrintable(key));
    }

    // A deletion that fails, for whatever reason, closes the loading dialog, says why and
    // changes nothing here.
    void failedDeletionChangesNothing_data()
    {
        // Chooses between the two ways to fail: true ends the client's session, false takes the
        // client out of the registry.
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("signed out at the sign-in service") << true;
        QTest::newRow("no sign-in client") << false;
    }
    void failedDeletionChangesNothing()
    {
        QFETCH(bool, signedOut);
        PersonalDataRig rig;
        Preferences::instance().saveName(QStringLiteral("Ada Lovelace"));
        Preferences::instance().saveLoginStatus(true);
        PersonalDataScreen* screen = rig.open();
        // Done after the page has opened as usual, so the failure first shows when the deletion is
        // confirmed.
        if (signedOut)
            TaskTest::waitForTask(rig.client->signOut());
        else
            PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(AuthClientPlugin::kChannel));
        rig.tapDelete(QStringLiteral("Yes"));
        QVERIFY(WidgetTest::waitFor([&] { return !rig.toasts().isEmpty(); }));
        QCOMPARE(rig.toasts().size(), 1);
        QVERIFY2(rig.toasts().first().startsWith(QStringLiteral("error: ")), qPrintable(rig.toasts().first()));
        // "error: " has 7 characters, so a longer text means that a reason follows it.
        QVERIFY(rig.toasts().first().size() > 7);
        QCOMPARE(rig.root->navigator.currentScreen(), screen);
        // Home and the personal data page. A loading dialog left open would make the page not the
        // current screen or the depth greater than 2.
        QCOMPARE(rig.root->navigator.depth(), 2);
        QVERIFY(rig.pool().hasAccount(kEmail));
        // The name and the login flag are still stored, so the local clearing must not begin
        // before the account is really deleted.
        QCOMPARE(Preferences::instance().getName(), std::optional<QString>("Ada Lovelace"));
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("login_status")), std::optional<bool>(true));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestPersonalData)
#include "tst_personal_data.moc"
