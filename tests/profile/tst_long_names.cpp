/*
 * Types over-long names into three forms and checks that none is cut, then checks that a long
 * stored name survives loading and being sent back. Each test builds a LongNameRig, which signs in
 * against a fake backend, plants the name in that backend's profile record and shows a navigator.
 * The test then pushes a screen and reads either its line edits or the JSON body of the recorded
 * PATCH request. The session, the storage service and the base URL override are process-wide, so
 * the rig has to exist before a screen does.
 */
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/email_auth_controller.h"
#include "app/features/auth/signup_step_view.h"
#include "app/features/profile/profile_edit_controller.h"
#include "app/features/profile/profile_edit_screen.h"
#include "app/features/settings/personal_data_screen.h"
#include "app/services/storage_service.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QLineEdit>
#include <QTest>

#include <optional>

namespace {

// Longer than any limit a form once set.
const QString kLongFirst = QString(70, QLatin1Char('f'));
// Both length and letter differ from kLongFirst, so two swapped fields would fail the comparisons.
const QString kLongLast = QString(64, QLatin1Char('l'));

// The demo user signed in against the fake backend, with the backend's record named
// kLongFirst kLongLast and a navigator on screen.
struct LongNameRig {
    ApiTestFixture f;
    FakeBackend backend;
    // Optional so that the constructor can create the navigator after the session is ready and the
    // destructor can drop it first.
    std::optional<RootNavigator> shown;

    LongNameRig()
    {
        backend.listen();
        // The address is read after listen(), so it is that of a server already accepting
        // requests.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        StorageService::instance().init();
        const QString email = QString::fromLatin1(CognitoArea::kDemoEmail);
        const QString token = backend.area<CognitoArea>().signInIdToken(email);
        const QString userId = backend.area<CognitoArea>().validateIdToken(token)->userId;
        TaskTest::waitForTask(UserSession::instance().saveToken(token));
        UserSession::instance().saveUserId(userId);
        // A reference into the backend's own record: the two assignments below change what the app
        // is later told.
        Json& profile = backend.area<AccountArea>().profileOf(userId, email);
        profile["first_name"] = kLongFirst;
        profile["last_name"] = kLongLast;
        shown.emplace();
        shown->navigator.resize(420, 900);
        shown->navigator.show();
    }
    ~LongNameRig()
    {
        // The navigator goes while the override still names the backend; the members, the backend
        // included, are destroyed after this body.
        shown.reset();
        EnvConfig::setApiBaseUrlOverride({});
    }
    // The last body sent to path with method, or none.
    Json lastBody(const QString& path, const QByteArray& method)
    {
        const QList<RecordedRequest> sent = backend.server().requestsTo(path, method);
        return sent.isEmpty() ? Json() : sent.last().json();
    }
};

} // namespace

// No form caps a first or last name: what is typed stays whole, and so does a long name the
// account already has, when it is shown and when it is saved again.
class TestLongNames : public QObject {
    Q_OBJECT

private slots:
    void typedNamesStayWhole_data()
    {
        QTest::addColumn<QString>("form");
        // Each name picks a branch in the test; one it does not know would end in the personal
        // data branch.
        for (const char* form : { "sign-up", "profile editor", "personal data" })
            QTest::newRow(form) << form;
    }
    void typedNamesStayWhole()
    {
        QFETCH(QString, form);
        LongNameRig rig;
        QList<QLineEdit*> fields;
        // Declared outside the branch because the sign-up view is given its address and is still
        // typed into further down.
        EmailAuthController signUp(AuthMode::signup, QStringLiteral("new@talvio.app"));
        if (form == "sign-up") {
            auto* view = new SignUpStepView(&signUp);
            rig.shown->navigator.push(view);
            for (AppTextField* field : { view->firstNameField(), view->lastNameField() })
                fields << qobject_cast<QLineEdit*>(field->editor());
        } else if (form == "profile editor") {
            auto* screen = new ProfileEditScreen;
            rig.shown->navigator.push(screen);
            // The stored name arrives with the load, so text typed before its end could be
            // replaced.
            QVERIFY(WidgetTest::waitFor([screen] { return !screen->controller().loading(); }));
            fields << screen->findChild<QLineEdit*>(QStringLiteral("firstNameField"))
                   << screen->findChild<QLineEdit*>(QStringLiteral("lastNameField"));
        } else {
            auto* screen = new PersonalDataScreen;
            rig.shown->navigator.push(screen);
            // No loading flag is asked here: a first name that is no longer empty shows that the
            // account's name has arrived.
            QVERIFY(WidgetTest::waitFor([screen] { return !screen->firstNameField()->text().isEmpty(); }));
            fields << screen->firstNameField() << screen->lastNameField();
        }
        QCOMPARE(fields.size(), 2);
        // 120 characters exceed the stored 70 and 64, so a limit fitted to those names would still
        // show.
        const QString typed(120, QLatin1Char('n'));
        for (QLineEdit* field : fields) {
            QVERIFY(field);
            field->clear();
            // Key events pass through validators as a user's typing does, which setText would not.
            QTest::keyClicks(field, typed);
            QCOMPARE(field->text(), typed);
        }
    }

    // The account's long name loads whole into the profile editor and is saved whole with the
    // next edit.
    void theProfileEditorKeepsALongName()
    {
        LongNameRig rig;
        auto* screen = new ProfileEditScreen;
        rig.shown->navigator.push(screen);
        QVERIFY(WidgetTest::waitFor([screen] { return !screen->controller().loading(); }));
        auto* first = screen->findChild<QLineEdit*>(QStringLiteral("firstNameField"));
        auto* last = screen->findChild<QLineEdit*>(QStringLiteral("lastNameField"));
        QCOMPARE(first->text(), kLongFirst);
        QCOMPARE(last->text(), kLongLast);
        // This one letter is the edit that sets off the auto-save, and it makes the expected last
        // name 65 characters long.
        QTest::keyClicks(last, QStringLiteral("x"));
        // The delay runs on the fixture's clock, so no real time is spent on it; the request
        // itself still needs the event loop, hence the wait.
        rig.f.clock.advance(ProfileEditController::kAutoSaveDelayMs);
        QVERIFY(WidgetTest::waitFor(
            [&] { return !rig.backend.server().requestsTo(QStringLiteral("/createUser"), "PATCH").isEmpty(); }));
        const Json sent = rig.lastBody(QStringLiteral("/createUser"), "PATCH");
        QCOMPARE(sent.at("first_name").get<QString>(), kLongFirst);
        QCOMPARE(sent.at("last_name").get<QString>(), kLongLast + QLatin1Char('x'));
    }

    // "Update Name" on the personal data page sends the long name as the account has it.
    void personalDataKeepsALongName()
    {
        LongNameRig rig;
        auto* screen = new PersonalDataScreen;
        rig.shown->navigator.push(screen);
        QVERIFY(WidgetTest::waitFor([screen] { return !screen->firstNameField()->text().isEmpty(); }));
        QCOMPARE(screen->firstNameField()->text(), kLongFirst);
        QCOMPARE(screen->lastNameField()->text(), kLongLast);
        // Nothing is typed first, so the body can only hold what the page loaded. Waiting for the
        // task means the request is recorded before it is read.
        TaskTest::waitForTask(screen->updateUserName());
        const Json sent = rig.lastBody(QStringLiteral("/updateUserInfo"), "PATCH");
        QCOMPARE(sent.at("first_name").get<QString>(), kLongFirst);
        QCOMPARE(sent.at("last_name").get<QString>(), kLongLast);
    }
};

TALVIO_TEST_MAIN(TestLongNames)
#include "tst_long_names.moc"
