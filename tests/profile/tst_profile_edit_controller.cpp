/*
 * Drives ProfileEditController directly, without its screen: a test seeds preferences or a backend
 * profile, loads a controller, edits it and checks its state, the stored preferences and the
 * requests sent. Each test and data row gets a new fixture. Tests of backend loading and saving
 * call signInToBackend() first, which points the API at a FakeBackend; the bio suggestion tests
 * script replies on the fixture's own server instead. Debounce time passes only when a test
 * advances the fixture's clock, while replies arrive through the real event loop, so a save is
 * tested by advancing first and waiting afterwards.
 */
#include "app/config/env_config.h"
#include "app/features/account/username_change_screen.h"
#include "app/features/profile/profile_edit_controller.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QTest>

namespace {

using SaveStatus = ProfileEditController::SaveStatus;

// The account, its token and its profile are all looked up by this address, so the three calls in
// signInToBackend() must use the same one.
const QString kEditorEmail = QStringLiteral("editor@talvio.app");

// Compared as text, two differing documents are both printed in the failure message.
QString editorJsonText(const Json& json)
{
    return QString::fromStdString(json.dump());
}

// Seeds a preference under one of the controller's own keys. It has to run before the load that
// should see the value.
void storeText(const char* key, const QString& value)
{
    Preferences::instance().setString(QString::fromLatin1(key), value);
}

} // namespace

// The profile editor's loading, handle lock, completeness, auto-save and bio suggestions,
// against the fake backend on the virtual clock.
class TestProfileEditController : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    // Null until signInToBackend() runs; requests() dereferences it, so only tests that sign in
    // may call that.
    std::unique_ptr<FakeBackend> m_backend;
    QString m_userId;

    // Signs in a fresh account of the fake backend and gives its stored profile.
    Json& signInToBackend()
    {
        m_backend = std::make_unique<FakeBackend>();
        m_backend->listen();
        // The address changes before the sign-in and before a controller exists, so no request of
        // the test goes to the fixture's server.
        EnvConfig::setApiBaseUrlOverride(m_backend->baseUrl().toString());
        m_userId = m_backend->area<CognitoArea>().addAccount(kEditorEmail, QStringLiteral("Secret123!"));
        m_f->auth->signIn(m_backend->area<CognitoArea>().signInIdToken(kEditorEmail));
        // A reference into the backend's own data: a test writes to it to choose what load()
        // receives, and reads it to see what a save changed. It is valid only while m_backend
        // lives.
        return m_backend->area<AccountArea>().profileOf(m_userId, kEditorEmail);
    }

    // Returns a controller whose load has finished. The caller owns it and may destroy it early to
    // test leaving the editor.
    std::unique_ptr<ProfileEditController> loaded()
    {
        auto controller = std::make_unique<ProfileEditController>();
        TaskTest::waitForTask(controller->load());
        return controller;
    }

    // Filters by PATCH, so requests to the same path with another method do not disturb the
    // counts.
    QList<RecordedRequest> requests(const char* path) const { return m_backend->server().requestsTo(path, "PATCH"); }

    // Call it after advancing the clock past the debounce: while the status is still idle it
    // returns at once. It accepts every status but saving, so callers check separately whether the
    // save ended as saved or savedLocally.
    void waitForSaveToEnd(const ProfileEditController& controller)
    {
        QVERIFY(QTest::qWaitFor([&] { return controller.saveStatus() != SaveStatus::saving; }));
    }

private slots:
    void init() { m_f = std::make_unique<ApiTestFixture>(); }
    void cleanup()
    {
        // Reverse order of creation: the backend goes while the fixture it was set up under still
        // exists.
        m_backend.reset();
        m_f.reset();
    }

    // The backend's first name decides which source is used for both parts. Without one, the
    // stored "Anna Maria Berg" splits at its first space into "Anna" and "Maria Berg", and the
    // backend's last name is dropped. With "Jonah" the backend wins completely: the last name
    // stays empty instead of being filled with "Maria Berg", and the stored name becomes "Jonah".
    void loadFallsBackToTheStoredName_data()
    {
        QTest::addColumn<QString>("backendFirst");
        QTest::addColumn<QString>("backendLast");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("storedName");
        QTest::newRow("no first name on the backend") << QString() << QStringLiteral("Ignored") << "Anna"
                                                      << "Maria Berg"
                                                      << "Anna Maria Berg";
        QTest::newRow("a first name without a last name") << QStringLiteral("Jonah") << QString() << "Jonah"
                                                          << ""
                                                          << "Jonah";
    }
    void loadFallsBackToTheStoredName()
    {
        QFETCH(QString, backendFirst);
        QFETCH(QString, backendLast);
        Json& profile = signInToBackend();
        profile["first_name"] = backendFirst;
        profile["last_name"] = backendLast;
        profile["handle"] = "anna.b";
        Preferences::instance().saveName(QStringLiteral("Anna Maria Berg"));

        const auto controller = loaded();

        QVERIFY(!controller->loading());
        QTEST(controller->firstName(), "firstName");
        QTEST(controller->lastName(), "lastName");
        QTEST(Preferences::instance().getName().value_or(QString()), "storedName");
        QCOMPARE(controller->username(), QStringLiteral("anna.b"));
    }

    // The lock lasts 14 whole days and the days left are 14 minus the days passed. The rows for 13
    // and 14 days sit on either side of the point where it opens.
    void handleLockInWholeUtcDays_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("daysLeft");
        QTest::newRow("3 days") << 3 << false << 11;
        QTest::newRow("13 days") << 13 << false << 1;
        QTest::newRow("14 days") << 14 << true << 0;
    }
    void handleLockInWholeUtcDays()
    {
        QFETCH(int, daysAgo);
        storeText(UsernameChangeScreen::kUserHandleKey, QStringLiteral("maya.k"));
        // An hour short of a further whole day: the count truncates.
        const QDateTime changed = m_f->clock.now().toUTC().addDays(-daysAgo).addSecs(-23 * 3600);
        // With the extra 23 hours, the 13-day row stores a change 13 days and 23 hours old.
        // Truncated that is 13, so one day is left; rounding up would give 14 and open the lock
        // too early.
        storeText(UsernameChangeScreen::kLastUsernameChangeDateKey, changed.toString(Qt::ISODate));

        const auto controller = loaded();

        QTEST(controller->isUsernameEditable(), "editable");
        QTEST(controller->daysUntilUsernameEditable(), "daysLeft");
    }

    // A missing change time means no lock. Applying a change takes effect on the same controller
    // without another load, and as the clock has not moved since, the full 14 days are left.
    void aHandleWithoutAChangeTimeIsEditableAndAChangeLocksIt()
    {
        storeText(UsernameChangeScreen::kUserHandleKey, QStringLiteral("maya.k"));
        const auto controller = loaded();
        QVERIFY(controller->isUsernameEditable());
        controller->applyHandleChange(QStringLiteral("maya.new"));
        QCOMPARE(controller->username(), QStringLiteral("maya.new"));
        QVERIFY(!controller->isUsernameEditable());
        QCOMPARE(controller->daysUntilUsernameEditable(), 14);
    }

    // Each item is worth 25 percent. With the name and bio stored three of the four count, giving
    // 75, and the photo address adds the last quarter.
    void completenessCountsFourItems()
    {
        Preferences::instance().saveName(QStringLiteral("Anna Berg"));
        storeText(ProfileEditController::kUserBioKey, QStringLiteral("Hello"));
        const auto controller = loaded();
        QCOMPARE(controller->completenessPercent(), 75);
        storeText(ProfileImageService::kProfileImageUrlKey, QStringLiteral("https://cdn.talvio.app/a.jpg"));
        // Needs a new controller, because the first one loaded before the address was stored.
        QCOMPARE(loaded()->completenessPercent(), 100);
    }

    // Covers the whole path of a save: the debounce, the trimming, the two requests and the local
    // copies.
    void savesExactly1500msAfterTheLastEdit()
    {
        signInToBackend();
        const auto controller = loaded();
        controller->setFirstName(QStringLiteral("Ann"));
        m_f->clock.advance(1000);
        // Edits at 1000 ms start the wait again. The next advance reaches 2499 ms in total, well
        // past 1500 ms after the first edit, and the status must still be idle; one more
        // millisecond starts the save.
        controller->setFirstName(QStringLiteral(" Anna "));
        controller->setLastName(QStringLiteral("Berg"));
        controller->setBio(QStringLiteral("  Tea and long walks. "));
        m_f->clock.advance(ProfileEditController::kAutoSaveDelayMs - 1);
        QCOMPARE(controller->saveStatus(), SaveStatus::idle);
        m_f->clock.advance(1);
        QCOMPARE(controller->saveStatus(), SaveStatus::saving);
        // The clock only starts the save; the replies come over a real connection and need the
        // event loop.
        waitForSaveToEnd(*controller);

        QCOMPARE(controller->saveStatus(), SaveStatus::saved);
        // Four edits end in a single request for the names, carrying the last values. The bio
        // travels separately to /updateUserInfo, and both arrive without their outer spaces.
        QCOMPARE(requests("/createUser").size(), 1);
        QCOMPARE(editorJsonText(requests("/createUser").constFirst().json()),
            editorJsonText(Json({ { "user_id", m_userId }, { "first_name", "Anna" }, { "last_name", "Berg" } })));
        QCOMPARE(editorJsonText(requests("/updateUserInfo").constFirst().json()),
            editorJsonText(Json({ { "user_id", m_userId }, { "bio", "Tea and long walks." } })));
        QCOMPARE(Preferences::instance().getName(), QStringLiteral("Anna Berg"));
        QCOMPARE(Preferences::instance().getString(QString::fromLatin1(ProfileEditController::kUserBioKey)),
            QStringLiteral("Tea and long walks."));
        // A first load without stored interests writes the three defaults at the first save.
        QCOMPARE(controller->interests(),
            (QStringList { QStringLiteral("Technology"), QStringLiteral("Philosophy"), QStringLiteral("Music") }));
        QCOMPARE(Preferences::instance().getStringList(QString::fromLatin1(ProfileEditController::kUserInterestsKey)),
            (QStringList { QStringLiteral("Technology"), QStringLiteral("Philosophy"), QStringLiteral("Music") }));
    }

    // A first name of spaces counts as empty after trimming. The names then stay off the backend,
    // the status reports a local save, and the stored name is just "Berg", with no space in front.
    void anEmptyFirstNameSavesOnlyLocally()
    {
        Preferences::instance().saveName(QStringLiteral("Anna Berg"));
        signInToBackend();
        const auto controller = loaded();
        controller->setFirstName(QStringLiteral("  "));
        m_f->clock.advance(ProfileEditController::kAutoSaveDelayMs);
        waitForSaveToEnd(*controller);
        QCOMPARE(controller->saveStatus(), SaveStatus::savedLocally);
        QCOMPARE(Preferences::instance().getName(), QStringLiteral("Berg"));
        QVERIFY(requests("/createUser").isEmpty());
    }

    // Clearing the bio empties the local copy but sends no bio request, so the backend keeps "Old
    // bio". The names still go out, which is why the save ends as saved and not as savedLocally.
    void anEmptyBioSendsOnlyTheNames()
    {
        Json& profile = signInToBackend();
        // A first name is needed for the names to be sent at all.
        profile["first_name"] = "Anna";
        profile["bio"] = "Old bio";
        storeText(ProfileEditController::kUserBioKey, QStringLiteral("Old bio"));
        // Stored interests take the place of the three defaults, and the save must leave them as
        // they are.
        const QStringList interests { QStringLiteral("Music") };
        Preferences::instance().setStringList(QString::fromLatin1(ProfileEditController::kUserInterestsKey), interests);
        const auto controller = loaded();
        controller->setBio(QString());
        m_f->clock.advance(ProfileEditController::kAutoSaveDelayMs);
        waitForSaveToEnd(*controller);
        QCOMPARE(controller->saveStatus(), SaveStatus::saved);
        QCOMPARE(requests("/createUser").size(), 1);
        QVERIFY(requests("/updateUserInfo").isEmpty());
        QCOMPARE(profile.value("bio", std::string()), std::string("Old bio"));
        QCOMPARE(Preferences::instance().getString(QString::fromLatin1(ProfileEditController::kUserBioKey)), QString());
        QCOMPARE(Preferences::instance().getStringList(QString::fromLatin1(ProfileEditController::kUserInterestsKey)),
            interests);
    }

    // The bio is read again once the names have gone: an edit made while they were on their way
    // is the bio sent.
    void aBioEditedWhileTheNamesAreSentGoesWithThem()
    {
        signInToBackend();
        const auto controller = loaded();
        controller->setFirstName(QStringLiteral("Anna"));
        controller->setBio(QStringLiteral("Tea."));
        // Held before the clock moves, so the names request reaches the server but gets no answer
        // yet.
        m_backend->server().hold();
        m_f->clock.advance(ProfileEditController::kAutoSaveDelayMs);
        // Exactly one held request shows that the bio is not sent alongside the names but waits
        // for their reply.
        QVERIFY(QTest::qWaitFor([this] { return m_backend->server().heldRequestCount() == 1; }));
        controller->setBio(QStringLiteral(" Tea and long walks. "));
        m_backend->server().release();
        waitForSaveToEnd(*controller);
        // The clock has not moved since the second bio edit, so no new debounce can have run out.
        // The edited text must therefore come from the save already under way, and "Tea." is never
        // sent.
        QCOMPARE(requests("/updateUserInfo").size(), 1);
        QCOMPARE(editorJsonText(requests("/updateUserInfo").constFirst().json()),
            editorJsonText(Json({ { "user_id", m_userId }, { "bio", "Tea and long walks." } })));
    }

    // Only 500 ms of the debounce have passed when the controller is destroyed, so the save comes
    // from its destruction and not from the timer.
    void leavingSavesThePendingEdits()
    {
        Json& profile = signInToBackend();
        auto controller = loaded();
        controller->setFirstName(QStringLiteral("Anna"));
        m_f->clock.advance(500);
        controller.reset();
        // Checked without waiting: the local name must be written before the destructor returns.
        // The backend's copy follows later, from a request that outlives the controller.
        QCOMPARE(Preferences::instance().getName(), QStringLiteral("Anna"));
        QVERIFY(QTest::qWaitFor([&] { return profile.at("first_name") == Json("Anna"); }));
    }

    // The calls needed are the required sessions minus the completed ones, 3 - 2 = 1 in the first
    // row, and 3 when the reply has no counts. An unsuccessful reply with status 200 can still be
    // a plain "not enough data", while status 400 gives failed. An empty list of options counts as
    // none.
    void bioSuggestions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("callsNeeded");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("two of three calls") << 200 << QByteArray(R"({"success":false,"error":"not_enough_data",
                                                   "sessions_completed":2,"sessions_required":3})")
                                            << int(BioSuggestion::Kind::notEnoughData) << 1 << QStringList();
        QTest::newRow("no counts") << 200 << QByteArray(R"({"success":false,"error":"not_enough_data"})")
                                   << int(BioSuggestion::Kind::notEnoughData) << 3 << QStringList();
        QTest::newRow("empty options") << 200 << QByteArray(R"({"success":true,"options":[]})")
                                       << int(BioSuggestion::Kind::none) << 0 << QStringList();
        QTest::newRow("options") << 200 << QByteArray(R"({"success":true,"options":["One","Two"]})")
                                 << int(BioSuggestion::Kind::options) << 0 << QStringList { "One", "Two" };
        QTest::newRow("refused") << 400 << QByteArray(R"({"error":"bad"})") << int(BioSuggestion::Kind::failed) << 0
                                 << QStringList();
    }
    void bioSuggestions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        // Registered before the request starts, so the scripted reply is ready for it.
        m_f->server.on("POST", "/user/generateBio", FakeResponse::rawJson(reply, status));
        ProfileEditController controller;
        auto running = TaskTest::start(controller.generateBio());
        QVERIFY(controller.generatingBio());
        // A second call while the first is running returns none at once and sends nothing; the
        // request count at the end confirms it. The first call must still finish with its own
        // result.
        QCOMPARE(TaskTest::waitForTask(controller.generateBio()).kind, BioSuggestion::Kind::none);
        const BioSuggestion suggestion = running.finish();
        QVERIFY(!controller.generatingBio());
        // The kind is compared as a number because the data column holds an int.
        QTEST(int(suggestion.kind), "kind");
        QTEST(suggestion.callsNeeded, "callsNeeded");
        QTEST(suggestion.options, "options");
        QCOMPARE(m_f->server.requestsTo("/user/generateBio").size(), 1);
    }

    // Without a signed-in user the result is failed, not none, and it is decided before any
    // request is made.
    void withoutASessionNoBioIsAskedFor()
    {
        ProfileEditController controller;
        QCOMPARE(TaskTest::waitForTask(controller.generateBio()).kind, BioSuggestion::Kind::failed);
        QVERIFY(m_f->server.requests().isEmpty());
    }

    // The count never drops below one: 0 and -2 both read as "1 more video call", in the singular.
    // The ending stays the same for every count, including its "at least 3 conversations".
    void notEnoughDataText_data()
    {
        QTest::addColumn<int>("calls");
        QTest::addColumn<QString>("start");
        QTest::newRow("one") << 1 << "Complete 1 more video call so we";
        QTest::newRow("three") << 3 << "Complete 3 more video calls so we";
        QTest::newRow("none left still asks for one") << 0 << "Complete 1 more video call so we";
        QTest::newRow("fewer than none") << -2 << "Complete 1 more video call so we";
    }
    void notEnoughDataText()
    {
        QFETCH(int, calls);
        QFETCH(QString, start);
        const QString text = ProfileEditController::notEnoughDataText(calls);
        QVERIFY2(text.startsWith(start), qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral(" get to know you better! We need at least 3 conversations to write a bio "
                                             "that truly reflects who you are.")));
    }

    // The missing user id is noticed before anything is sent. Afterwards the controller is neither
    // uploading nor holding the chosen path, so a failed attempt leaves no photo selected.
    void withoutAUserIdAnUploadFailsAtOnce()
    {
        ProfileEditController controller;
        const ProfileImageUploadResult result
            = TaskTest::waitForTask(controller.uploadPhoto(QStringLiteral("/tmp/none.jpg")));
        QVERIFY(!result.isUploaded());
        QVERIFY(!controller.uploading());
        QVERIFY(controller.selectedImagePath().isEmpty());
        QVERIFY(m_f->server.requests().isEmpty());
    }
};

TALVIO_TEST_MAIN(TestProfileEditController)
#include "tst_profile_edit_controller.moc"
