/*
 * Types 4, 50 or 60 characters into both name inputs of the sign-up step, the profile editor and
 * the personal data screen, and checks the text kept and the count shown. Each row starts a fake
 * backend, signs in the demo account, pushes one form onto a root navigator and reduces it to two
 * NameField entries, so a single loop can check all three forms. The form is closed before the
 * backend goes away, because closing the profile editor sends one more save.
 */
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/email_auth_controller.h"
#include "app/features/auth/signup_step_view.h"
#include "app/features/profile/profile_edit_controller.h"
#include "app/features/profile/profile_edit_screen.h"
#include "app/features/settings/personal_data_screen.h"
#include "app/models/person_name.h"
#include "app/services/storage_service.h"
#include "app/widgets/length_counter.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QLineEdit>
#include <QTest>

#include <functional>
#include <optional>

namespace {

// One name field of a form and the count it shows under it.
struct NameField {
    // Null when a lookup by object name or a cast finds nothing; the test checks it before use.
    QLineEdit* field = nullptr;
    // Reads the count at the moment of the call, through captured pointers, so the form must still
    // be alive.
    std::function<QString()> counter;
};

// Matches a counter to its input by the field it watches. A hidden counter gives an empty string,
// just as a missing one does, so either fails the comparison with a text such as "4/50".
QString shownCount(QWidget* form, QLineEdit* field)
{
    for (LengthCounter* counter : form->findChildren<LengthCounter*>()) {
        if (counter->field() == field)
            return counter->isVisibleTo(form) ? counter->text() : QString();
    }
    return {};
}

} // namespace

// Every form that asks for a first or last name takes at most 50 characters, and shows how many
// it holds against that limit, as the bio shows its own.
class TestNameLimits : public QObject {
    Q_OBJECT

private slots:
    void namesAreCapped_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("kept");
        for (const char* form : { "sign-up", "profile editor", "personal data" }) {
            QTest::addRow("%s: a short name", form) << form << 4 << 4;
            QTest::addRow("%s: at the limit", form) << form << 50 << 50;
            QTest::addRow("%s: past the limit", form) << form << 60 << 50;
        }
    }
    void namesAreCapped()
    {
        QFETCH(QString, form);
        QFETCH(int, typed);
        QFETCH(int, kept);
        ApiTestFixture f;
        FakeBackend backend;
        QVERIFY(backend.listen());
        // Set before a form exists, so that what the form loads and saves goes to this backend.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        StorageService::instance().init();
        const QString token = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        TaskTest::waitForTask(UserSession::instance().saveToken(token));
        UserSession::instance().saveUserId(backend.area<CognitoArea>().validateIdToken(token)->userId);
        // Held in an optional so the form can be destroyed in the middle of the test, while the
        // backend still listens.
        std::optional<RootNavigator> shown(std::in_place);
        RootNavigator& root = *shown;
        root.navigator.resize(420, 900);
        root.navigator.show();

        QList<NameField> fields;
        // Declared outside the branch because the sign-up view keeps using it through a pointer
        // until the navigator is gone.
        EmailAuthController signUp(AuthMode::signup, QStringLiteral("new@talvio.app"));
        if (form == "sign-up") {
            auto* view = new SignUpStepView(&signUp);
            root.navigator.push(view);
            for (AppTextField* field : { view->firstNameField(), view->lastNameField() })
                fields << NameField { qobject_cast<QLineEdit*>(field->editor()),
                    [field] { return field->counterText(); } };
        } else if (form == "profile editor") {
            auto* screen = new ProfileEditScreen;
            root.navigator.push(screen);
            // Typing waits for the load to end, since names arriving later could replace the typed
            // text.
            QVERIFY(WidgetTest::waitFor([screen] { return !screen->controller().loading(); }));
            for (const char* name : { "firstNameField", "lastNameField" }) {
                auto* field = screen->findChild<QLineEdit*>(QString::fromLatin1(name));
                fields << NameField { field, [screen, field] { return shownCount(screen, field); } };
            }
        } else {
            auto* screen = new PersonalDataScreen;
            root.navigator.push(screen);
            QVERIFY(WidgetTest::waitFor([screen] { return !screen->firstNameField()->text().isEmpty(); }));
            for (QLineEdit* field : { screen->firstNameField(), screen->lastNameField() })
                fields << NameField { field, [screen, field] { return shownCount(screen, field); } };
        }
        QCOMPARE(fields.size(), 2);
        for (const NameField& name : fields) {
            QVERIFY(name.field);
            // Removes a loaded name, so the length starts from zero.
            name.field->clear();
            QTest::keyClicks(name.field, QString(typed, QLatin1Char('n')));
            QCOMPARE(name.field->text().size(), kept);
            QCOMPARE(name.counter(), QString::number(kept) + QLatin1Char('/') + QString::number(kPersonNameMaxLength));
        }
        // The profile editor saves what waits for its debounce as it closes: to this backend.
        const auto saves = [&] { return backend.server().requestsTo(QStringLiteral("/createUser"), "PATCH").size(); };
        // Counted before closing, as an earlier save may already have arrived; only a further one
        // proves the save on close.
        const qsizetype savedBefore = saves();
        shown.reset();
        if (form == "profile editor")
            QVERIFY(WidgetTest::waitFor([&] { return saves() > savedBefore; }));
        // Cleared only after that save has arrived, since it needs this address.
        EnvConfig::setApiBaseUrlOverride({});
    }
};

TALVIO_TEST_MAIN(TestNameLimits)
#include "tst_name_limits.moc"
