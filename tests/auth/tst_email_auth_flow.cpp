/*
 * Drives the e-mail sign-in and sign-up screens through their widgets against a fake backend and a
 * fake user pool, and checks what the user, the device storage and the servers are left with. A
 * test first prepares accounts, scripted replies or plug-ins, then opens the screen at one step,
 * fills in text and presses a button. Submissions run asynchronously, so the test waits for them
 * to end before it reads mode changes, toasts, events and stored values. The fixture that holds
 * all this is built anew for each test function and data row, so no state passes between them.
 * Tables of rows cover the view, the address lookup and the sign-in answers; longer tests follow
 * an account through confirmation, resending and the phone step.
 */
#include "app/core/design/styled_text.h"
#include "app/features/auth/email_auth_controller.h"
#include "app/features/auth/forgot_password_dialog.h"
#include "app/features/auth/glass_verification_dialog.h"
#include "app/features/auth/invite_referral.h"
#include "app/features/auth/password_checklist.h"
#include "app/features/auth/password_rule_item.h"
#include "app/features/auth/phone_verification_screen.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/platform/shared_preferences.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/services/api/user_service.h"
#include "app/services/biometric_auth_service.h"
#include "app/utils/jwt_decoder.h"
#include "app/widgets/code_box_row.h"
#include "app/widgets/phone_number_input.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"
#include "packages/design_system/atoms/inputs/app_password_field.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/auth/email_auth_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_biometrics.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/verification_area.h"
#include "tools/fake-backend/wallet_area.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The demo account is already in the fake pool when a test starts: tests read its state and sign
// it in without adding it first.
const QString kDemo = QString::fromLatin1(CognitoArea::kDemoEmail);
const QString kEmailAuthFlowDemoPassword = QString::fromLatin1(CognitoArea::kDemoPassword);
// An upper limit for waits that depend on replies. The waiting calls return as soon as their
// condition holds, so a generous limit costs time only when a test fails.
constexpr int kNetworkMs = 15'000;

// How a lookup row leaves the e-mail step.
enum class Outcome { signup, password, confirmation, error };

// Reads one claim from the token's payload. A claim that is not there yields the default instead
// of an error, so the comparison in the test reports it.
QString emailAuthFlowClaim(const QString& token, const char* name)
{
    return QString::fromStdString(JwtDecoder::payload(token).value(name, ""));
}

// A mode change as "AuthMode.password ada@example.com" ("-" for no address).
QString show(const QPair<AuthMode, std::optional<QString>>& change)
{
    // The dash keeps a change without an address distinct from one that carries an address, so a
    // comparison also checks whether the screen passed one on.
    return authModeName(change.first) + QLatin1Char(' ') + change.second.value_or(QStringLiteral("-"));
}

// Keeps the order of the changes. Comparing the whole list also proves that no further change was
// asked for, which a look at the last one alone would not.
QStringList show(const QList<QPair<AuthMode, std::optional<QString>>>& changes)
{
    QStringList shown;
    for (const auto& change : changes)
        shown << show(change);
    return shown;
}

// The names of the events whose names start with prefix.
QStringList eventNames(TrackedEvents& events, const QString& prefix)
{
    // Takes the whole record, not just the matching events. A second look at other events from the
    // same action would come too late, so use this once per action.
    QStringList names = TrackedEvents::names(events.take());
    names.removeIf([&](const QString& name) { return !name.startsWith(prefix); });
    return names;
}

} // namespace

// Data columns and QFETCH carry their values by meta type. The macro specialises a template and
// therefore has to stand at global scope, outside the unnamed namespace that holds Outcome.
Q_DECLARE_METATYPE(AuthMode)
Q_DECLARE_METATYPE(Outcome)

class TestEmailAuthFlow : public QObject {
    Q_OBJECT

    std::unique_ptr<EmailAuthFixture> x;

    // Read again at every use because the flow can end during a test: after the way back to the
    // first view the pointer becomes null, and a later step brings a new flow.
    UnifiedAuthFlow* flow() const { return x->flow; }
    AppTextField* field(const QString& name) const
    {
        // A password field wraps the text field that holds the editor and the message, so it is
        // unwrapped here and callers treat both kinds alike. A name that is not found, or belongs
        // to another kind of widget, gives null.
        QWidget* widget = x->find(name);
        if (auto* password = qobject_cast<AppPasswordField*>(widget))
            return password->field();
        return qobject_cast<AppTextField*>(widget);
    }
    // The name must belong to an existing text field, because the result of field() is used
    // without a check.
    QLineEdit* editor(const QString& name) const { return qobject_cast<QLineEdit*>(field(name)->editor()); }
    // Only clicks. A submission started this way is still running on return, so follow it with
    // settled() before looking at its result.
    void press(const QString& name) const { WidgetTest::click(x->find(name)); }
    bool visible(const QString& name) const
    {
        // Visibility is judged relative to the navigator, so the answer does not depend on the
        // navigator itself being shown on a screen. A widget that does not exist counts as not
        // visible.
        QWidget* widget = x->find(name);
        return widget && widget->isVisibleTo(x->navigator.get());
    }
    // Reads the label only while the card is visible, so text left behind in a hidden card is not
    // mistaken for a current error.
    QString errorCard() const { return visible("errorCard") ? x->find<QLabel>("errorText")->text() : QString(); }
    // Waits until no submission runs and the screen has answered every mode change.
    bool settled() const
    {
        // A flow that has ended counts as idle, since a submission may finish by leaving the
        // steps. The wait keeps the event loop running and gives false when the time is up.
        const bool idle = QTest::qWaitFor([&] { return !x->flow || !x->flow->isLoading(); }, kNetworkMs);
        // The end of the submission alone is not enough: the screen's answer to a mode change may
        // still be queued, so pending events are run before the test reads the screen. The result
        // was taken beforehand and reports only on the submission.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return idle;
    }
    // Sets the texts through the flow's controllers instead of typing. One password controller
    // serves both the sign-in and the sign-up step, so this also fills the password of the
    // password step; the names stay unused there.
    void fillSignup(const QString& password, const QString& first, const QString& last) const
    {
        flow()->passwordController()->setText(password);
        flow()->firstNameController()->setText(first);
        flow()->lastNameController()->setText(last);
    }
    // Looked up by name each time and null while no dialog is open, so tests also use it as the
    // check for an open dialog.
    GlassVerificationDialog* dialog() const { return x->find<GlassVerificationDialog>("glassVerificationDialog"); }
    // Pastes code into the dialog's first box, as a paste from the clipboard would.
    void pasteCode(const QString& code) const
    {
        // The dialog must be open. A full code submits itself: the tests press no verify button
        // after this call, and confirmationFromTheEmailStep() checks that the submission has
        // already begun when it returns.
        QLineEdit* box = dialog()->codeBoxes()->box(0);
        box->setFocus();
        box->insert(code);
    }

private slots:
    // Qt Test calls this before every test function and every data row, so accounts, scripted
    // replies and toasts of one row do not reach the next.
    void init() { x = std::make_unique<EmailAuthFixture>(); }
    // Destroys the old fixture before init() makes the next one. With the assignment in init()
    // alone, the new fixture would be built while the old one was still alive.
    void cleanup() { x.reset(); }

    // ---- the view ----

    // Each step shows its own texts and fields; the header's back arrow asks for the first view.
    void eachStepShowsItsTexts()
    {
        QFETCH(AuthMode, mode);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, shown);
        // The e-mail step is opened without a remembered address, as for a first visit; the later
        // steps need one to show in their address row.
        x->open(mode, mode == AuthMode::email ? std::nullopt : std::optional<QString>("ada@example.com"));
        QCOMPARE(x->find<StyledText>("authTitle")->text(), texts[0]);
        QCOMPARE(x->find<StyledText>("authSubtitle")->text(), texts[1]);
        QCOMPARE(x->find<QLabel>("stepCounter")->text(), texts[2]);
        QCOMPARE(x->find<AppButton>("primaryButton")->text(), texts[3]);
        // The visible names are collected in the order of this list, so the rows must name them in
        // the same order. Comparing the whole list also catches a part that shows up where it
        // should not. For the password step the list shrinks to emailRow, passwordField,
        // forgotPasswordButton.
        const QStringList all = { "emailField", "emailRow", "passwordField", "signupPasswordField", "nameRow",
            "forgotPasswordButton", "domainSuggestions", "biometricBlock", "errorCard", "passwordChecklist" };
        QStringList visibleNow;
        for (const QString& name : all) {
            if (visible(name))
                visibleNow << name;
        }
        QCOMPARE(visibleNow, shown);
        if (visible("emailRow"))
            QCOMPARE(x->find<QLabel>("emailRowText")->text(), QStringLiteral("ada@example.com"));

        press("backButton");
        QCOMPARE(show(x->modeChanges.last()), QStringLiteral("AuthMode.initial -"));
    }
    // Qt Test runs the slot with the _data suffix first and then calls the test once per row. The
    // names must match, and the columns must be streamed in the order they are added.
    void eachStepShowsItsTexts_data()
    {
        QTest::addColumn<AuthMode>("mode");
        QTest::addColumn<QStringList>("texts"); // title, subtitle, step counter, button
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("email") << AuthMode::email
                               << QStringList { "Let's get started", "We'll check if you have an account", "1 of 2",
                                      "Continue" }
                               << QStringList { "emailField" };
        QTest::newRow("password") << AuthMode::password
                                  << QStringList { "Welcome back!", "Enter your password to continue", "2 of 2",
                                         "Sign In" }
                                  << QStringList { "emailRow", "passwordField", "forgotPasswordButton" };
        QTest::newRow("signup") << AuthMode::signup
                                << QStringList { "Create your account", "Let's get you started with Talvio", "2 of 2",
                                       "Create Account" }
                                << QStringList { "emailRow", "signupPasswordField", "nameRow" };
    }

    // Validation runs on submission only; the first failing rule of each shown field is its
    // message, and nothing reaches the backend until every field passes.
    void validationMessages()
    {
        QFETCH(AuthMode, mode);
        QFETCH(QString, email);
        QFETCH(QStringList, texts); // password, first name, last name
        QFETCH(QStringList, messages);
        x->open(mode, mode == AuthMode::email ? std::nullopt : std::optional<QString>(email));
        // The e-mail step takes its address from the input field, the later steps from the address
        // they were opened with, so the row's address goes to a different place in each case.
        if (mode == AuthMode::email)
            flow()->emailController()->setText(email);
        else
            fillSignup(texts.value(0), texts.value(1), texts.value(2));
        // The five fields exist in every step and are merely hidden where they do not belong; the
        // loops below use each of them without a null check.
        const QStringList fields
            = { "emailField", "passwordField", "signupPasswordField", "firstNameField", "lastNameField" };
        // Texts are already set here, invalid ones included, and still no message may show,
        // because nothing has been submitted.
        for (const QString& name : fields)
            QVERIFY(!field(name)->errorText());

        press("primaryButton");
        // Adds one entry per visible field, blank for a field that passed. A row therefore lists
        // one message for the e-mail and password steps and three for sign-up, in the order of the
        // fields above.
        QStringList shown;
        for (const QString& name : fields) {
            if (field(name)->isVisibleTo(x->navigator.get()))
                shown << field(name)->errorText().value_or(QString());
        }
        QCOMPARE(shown, messages);
        // A row without any message is a valid one. In that case the submission must already be
        // running right after the click; in the other rows it must not have started at all.
        const bool valid = std::all_of(messages.begin(), messages.end(), [](const QString& m) { return m.isEmpty(); });
        QCOMPARE(flow()->isLoading(), valid);
        QVERIFY(settled());
        // Counted only after the wait, so a late request from an invalid form would be noticed. It
        // also shows that opening a step sends nothing by itself.
        QCOMPARE(x->backend.server().requestCount() > 0, valid);
    }
    void validationMessages_data()
    {
        QTest::addColumn<AuthMode>("mode");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("email: empty") << AuthMode::email << "" << QStringList()
                                      << QStringList { "Please enter your email" };
        QTest::newRow("email: no domain")
            << AuthMode::email << "ada@" << QStringList() << QStringList { "Please enter a valid email address" };
        // The address is checked as typed. Surrounding spaces are not trimmed away first but make
        // it invalid.
        QTest::newRow("email: spaces around") << AuthMode::email << " ada@example.com " << QStringList()
                                              << QStringList { "Please enter a valid email address" };
        QTest::newRow("email: valid") << AuthMode::email << "ada@example.com" << QStringList() << QStringList { "" };
        QTest::newRow("password: empty") << AuthMode::password << kDemo << QStringList { "" }
                                         << QStringList { "Please enter your password" };
        // Signing in accepts a short password, since the length rule applies only to new ones; the
        // pool decides whether it is right.
        QTest::newRow("password: any length")
            << AuthMode::password << kDemo << QStringList { "abc" } << QStringList { "" };
        // A last name made of two blanks counts as not filled in, just like an empty first name.
        QTest::newRow("signup: empty") << AuthMode::signup << "new@example.com" << QStringList { "", "", "  " }
                                       << QStringList { "Please enter your password", "Required", "Required" };
        // The pair around the limit: seven characters are refused here, eight pass in the next
        // row. That row has only lower-case letters, so the other checklist items do not block a
        // submission.
        QTest::newRow("signup: seven characters")
            << AuthMode::signup << "new@example.com" << QStringList { "abcdefg", "Ada", "L" }
            << QStringList { "Password must be at least 8 characters", "", "" };
        QTest::newRow("signup: eight lower-case letters")
            << AuthMode::signup << "new@example.com" << QStringList { "abcdefgh", "Ada", "L" }
            << QStringList { "", "", "" };
    }

    // The Enter key submits from the e-mail field, from the password in the password step and from
    // the last name; the sign-up password and the first name only move on.
    void enterKeys()
    {
        QFETCH(AuthMode, mode);
        QFETCH(QString, fieldName);
        QFETCH(bool, submits);
        x->open(mode, mode == AuthMode::email ? std::nullopt : std::optional<QString>("ada@example.com"));
        // All fields get valid texts, so validation cannot hold a submission back and the loading
        // state right after the key press shows purely whether Enter submitted.
        flow()->emailController()->setText("ada@example.com");
        fillSignup("abcdefgh", "Ada", "L");
        QTest::keyClick(editor(fieldName), Qt::Key_Return);
        QCOMPARE(flow()->isLoading(), submits);
        // Lets a submission that was started finish before cleanup() takes the fixture away.
        QVERIFY(settled());
    }
    void enterKeys_data()
    {
        QTest::addColumn<AuthMode>("mode");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<bool>("submits");
        QTest::newRow("e-mail") << AuthMode::email << "emailField" << true;
        QTest::newRow("password") << AuthMode::password << "passwordField" << true;
        QTest::newRow("sign-up password") << AuthMode::signup << "signupPasswordField" << false;
        QTest::newRow("first name") << AuthMode::signup << "firstNameField" << false;
        QTest::newRow("last name") << AuthMode::signup << "lastNameField" << true;
    }

    // The sign-up checklist follows the password as it is typed, unmet items in grey; only the
    // length blocks.
    void passwordChecklist()
    {
        x->open(AuthMode::signup, "new@example.com");
        QVERIFY(!visible("passwordChecklist"));
        // Gives one digit per checklist item, 1 for met, in the order length, upper case, lower
        // case, number, special character.
        const auto met = [&] {
            QString marks;
            for (int i = 0; i < 5; ++i)
                marks += x->find<PasswordChecklist>("passwordChecklist")->item(i)->isMet() ? '1' : '0';
            return marks;
        };
        // Typed key by key, unlike the texts set through a controller elsewhere, because the
        // checklist has to follow the editing. Eight lower-case letters meet the first and third
        // items, hence 10100.
        QTest::keyClicks(editor("signupPasswordField"), "abcdefgh");
        QVERIFY(visible("passwordChecklist"));
        QCOMPARE(met(), QStringLiteral("10100"));
        // An unmet item is grey regular text, a met one green medium-weight text.
        const PasswordRuleItem* unmet = x->find<PasswordChecklist>("passwordChecklist")->item(1);
        // Grey: opaque, without a hue, and neither white nor black.
        const QColor grey = unmet->textColor();
        // The three colour channels may differ by less than 8, which allows a slight tint. Red
        // 120, green 124 and blue 126 would pass with a spread of 6; with blue at 130 the spread
        // is 10 and the check fails.
        QCOMPARE(grey.alpha(), 255);
        QVERIFY2(
            std::max({ grey.red(), grey.green(), grey.blue() }) - std::min({ grey.red(), grey.green(), grey.blue() })
                < 8,
            qPrintable(grey.name()));
        // Lightness is the mean of the largest and smallest channel. The limits rule out
        // near-black and near-white, which would also pass the test for a missing hue.
        QVERIFY2(grey.lightness() > 16 && grey.lightness() < 250, qPrintable(grey.name()));
        QCOMPARE(unmet->textFont().weight(), QFont::Normal);
        const PasswordRuleItem* metItem = x->find<PasswordChecklist>("passwordChecklist")->item(0);
        QVERIFY(metItem->textColor().green() > metItem->textColor().red());
        QCOMPARE(metItem->textFont().weight(), QFont::Medium);
        // Hyphen and underscore are outside the special set, so the marks stay as they were
        // although the password grew to ten characters.
        QTest::keyClicks(editor("signupPasswordField"), "-_");
        QCOMPARE(met(), QStringLiteral("10100"));
        // The three characters supply what is still open: an upper-case letter, a number and, with
        // the double quote, a special character.
        QTest::keyClicks(editor("signupPasswordField"), "A1\"");
        QCOMPARE(met(), QStringLiteral("11111"));
        QCOMPARE(PasswordChecklist::kItemTexts,
            QStringList({ "At least 8 characters", "One uppercase letter", "One lowercase letter", "One number",
                "One special character" }));
        // The checklist hides with an empty password, not just before the first typing.
        editor("signupPasswordField")->clear();
        QVERIFY(!visible("passwordChecklist"));
        // Every character of the special set counts, and nothing else does.
        for (const QChar c : QStringLiteral("!@#$%^&*(),.?\":{}|<>"))
            QVERIFY2(PasswordRules::of(c).hasSpecialChar, qPrintable(QString(c)));
        // Together the two loops cover the 32 ASCII punctuation characters, 20 that count and 12
        // that do not, and this one adds the space. A change to the special set has to move the
        // character from one list to the other.
        for (const QChar c : QStringLiteral("-_+=~;'/[]\\` "))
            QVERIFY2(!PasswordRules::of(c).hasSpecialChar, qPrintable(QString(c)));
    }

    // Text without "@" shows the chips; a chip completes the address and hides them, as typing
    // "@" by hand does.
    void domainSuggestions()
    {
        x->open(AuthMode::email);
        QVERIFY(!visible("domainSuggestions"));
        QTest::keyClicks(editor("emailField"), "ada");
        QVERIFY(visible("domainSuggestions"));
        // The chips are searched only once they are shown. Their number must match the
        // controller's list of domains, and the first chip is taken to stand for the first domain.
        const QList<QPushButton*> chips = x->navigator->findChildren<QPushButton*>("domainChip");
        QCOMPARE(chips.size(), EmailAuthController::kEmailDomains.size());
        WidgetTest::click(chips[0]);
        // Nothing is put between the typed text and the entry, so the "@" has to come with the
        // entry itself.
        QCOMPARE(flow()->emailController()->text(), "ada" + EmailAuthController::kEmailDomains[0]);
        // The cursor has to end up behind the completed address; otherwise further typing would
        // land in the middle of it.
        QCOMPARE(editor("emailField")->cursorPosition(), editor("emailField")->text().size());
        QVERIFY(!visible("domainSuggestions"));
        // Replacing the text brings the chips back, so their display follows the current text and
        // is not switched off for good after one use.
        editor("emailField")->setText("bo");
        QVERIFY(visible("domainSuggestions"));
        QTest::keyClicks(editor("emailField"), "@");
        QVERIFY(!visible("domainSuggestions"));
    }

    // One flow lives through the steps: texts and the error card survive "Change" and the way
    // back; the first view ends it, and a new one starts with the remembered address.
    void stateAcrossSteps()
    {
        x->open(AuthMode::password, kDemo);
        flow()->passwordController()->setText("wrong-password");
        press("primaryButton");
        QVERIFY(settled());
        QCOMPARE(errorCard(), QStringLiteral("Incorrect password"));

        press("changeEmailButton");
        QCOMPARE(show(x->modeChanges.last()), QStringLiteral("AuthMode.email -"));
        // The click only asks for the change; the flow follows once the screen has answered, hence
        // the retrying comparison.
        QTRY_COMPARE(flow()->authMode(), AuthMode::email);
        QCOMPARE(errorCard(), QStringLiteral("Incorrect password"));
        // Filled from the remembered address when the flow was made, and not rewritten later.
        QCOMPARE(flow()->emailController()->text(), kDemo);
        // The address row shows the newly remembered address while the input field keeps its own
        // text. The two are separate: the row follows the mode change, the field is filled only
        // when the flow is made.
        x->applyMode(AuthMode::password, QStringLiteral("bo@example.com"));
        QCOMPARE(flow()->emailController()->text(), kDemo);
        QCOMPARE(x->find<QLabel>("emailRowText")->text(), QStringLiteral("bo@example.com"));
        QCOMPARE(flow()->passwordController()->text(), QStringLiteral("wrong-password"));

        press("backButton");
        // The flow's end is also awaited, since it goes away after the click has returned. Only
        // then does the next mode change create a new flow instead of continuing this one.
        QTRY_VERIFY(!x->flow);
        x->applyMode(AuthMode::email, std::nullopt);
        QVERIFY(x->flow);
        QCOMPARE(flow()->emailController()->text(), QStringLiteral("bo@example.com"));
        QCOMPARE(flow()->passwordController()->text(), QString());
        QCOMPARE(errorCard(), QString());
    }

    // The fingerprint block shows in the e-mail step only while the recall is switched on and the
    // device can check; a recalled address moves on to the password, a failed recall says so.
    void fingerprintRecall()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, supported);
        QFETCH(bool, passes);
        QFETCH(QString, savedEmail);
        QFETCH(QString, outcome); // "hidden", "password" or the error card's text
        // Set up before ownership moves to the registry, because the pointer is empty afterwards,
        // and registered before the screen opens so that the step finds this device.
        auto device = std::make_unique<FakeBiometrics>();
        device->supported = supported;
        device->passes = passes;
        PluginRegistry::instance().registerPlugin(std::move(device));
        SharedPreferences::instance().setBool(QString::fromLatin1("biometric_auth_enabled"), enabled);
        // With nothing saved the key is left out altogether, so the recall has no address to offer
        // even though the fingerprint check passes.
        if (!savedEmail.isEmpty())
            SharedPreferences::instance().setString(QString::fromLatin1("biometric_user_email"), savedEmail);

        x->open(AuthMode::email);
        // Also runs the events queued by opening, so the block has had its chance to appear before
        // its visibility is read.
        QVERIFY(settled());
        QCOMPARE(visible("biometricBlock"), outcome != "hidden");
        if (outcome == "hidden")
            return;
        // Drops the events recorded while opening, so the check below sees just those caused by
        // the button.
        x->f.events.take();
        press("biometricButton");
        QVERIFY(settled());
        if (outcome == "password") {
            // The whole list is compared: one change and no second one. The recall supplies the
            // address only; the password still has to be entered.
            QCOMPARE(show(x->modeChanges), QStringList { "AuthMode.password " + savedEmail });
            QCOMPARE(flow()->emailController()->text(), savedEmail);
            QCOMPARE(eventNames(x->f.events, "auth_login"), QStringList { "auth_login_biometric_succeeded" });
        } else {
            QCOMPARE(errorCard(), outcome);
            QVERIFY(x->modeChanges.isEmpty());
            QCOMPARE(eventNames(x->f.events, "auth_login"), QStringList { "auth_login_biometric_failed" });
        }
        // Holds after success and failure alike, so a refused prompt can be tried again.
        QVERIFY(x->find<QPushButton>("biometricButton")->isEnabled());
    }
    void fingerprintRecall_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("savedEmail");
        QTest::addColumn<QString>("outcome");
        // A saved address and a passing check do not help while the setting is off; the next row
        // shows the same for a device that cannot check.
        QTest::newRow("switched off") << false << true << true << "ada@example.com"
                                      << "hidden";
        QTest::newRow("device cannot check") << true << false << true << "ada@example.com"
                                             << "hidden";
        QTest::newRow("recalled") << true << true << true << "ada@example.com"
                                  << "password";
        QTest::newRow("prompt refused") << true << true << false << "ada@example.com"
                                        << "Biometric authentication failed";
        QTest::newRow("nothing saved") << true << true << true << ""
                                       << "Biometric authentication failed";
    }

    // ---- the e-mail step ----

    // The backend's answer and the user pool's probe (resending the sign-up code) decide the next
    // step. An address the pool reports as already confirmed needs its password; when neither can
    // tell, the step says so instead of offering a new account.
    void lookupTable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, poolAccount);
        QFETCH(Outcome, outcome);
        QFETCH(bool, codeSent);
        const QString address = QStringLiteral("ada@example.com");
        // Any other value, "none" among them, leaves the pool without this account. "busy"
        // replaces the pool's own answers with an error that tells nothing about the account.
        if (poolAccount == "unconfirmed")
            x->pool().addAccount(address, "Secret123!", CognitoArea::AccountStatus::unconfirmed);
        else if (poolAccount == "confirmed")
            x->pool().addAccount(address, "Secret123!");
        else if (poolAccount == "busy")
            x->backend.server().on("POST", "/cognito-idp",
                FakeResponse::text(R"({"__type":"LimitExceededException","message":"Attempt limit exceeded"})", 400,
                    "application/x-amz-json-1.1"));
        // Three cases: 0 sends the calls to a closed port, a positive status scripts the reply,
        // and -1 adds nothing, so the fake backend answers from its own accounts.
        if (status == 0)
            x->f.pointAtClosedPort();
        else if (status > 0)
            x->backend.server().on("POST", "/checkUserExists", FakeResponse::reply(status, body));
        // Remembered so that the end of the test can tell from a changed code whether the probe
        // made the pool send one.
        const QString codeBefore = x->pool().confirmationCode(address);

        x->open(AuthMode::email);
        // Typed in capitals, looked up and handed on in lower case; the field keeps what was typed.
        flow()->emailController()->setText("Ada@Example.COM");
        press("primaryButton");
        QVERIFY(settled());
        QCOMPARE(flow()->emailController()->text(), QStringLiteral("Ada@Example.COM"));
        // With a closed port no request arrives, so the body is compared only for the other rows.
        // The exact comparison proves the lower-case form and that nothing else is sent along.
        const QByteArray sent = x->backend.server().requestsTo("/checkUserExists").value(0).body;
        if (status != 0)
            QCOMPARE(sent, QByteArray(R"({"email":"ada@example.com"})"));

        switch (outcome) {
        case Outcome::signup:
            QCOMPARE(show(x->modeChanges), QStringList { "AuthMode.signup " + address });
            QCOMPARE(x->f.events.take("user_exists_check").value(0).properties, (QVariantMap { { "exists", false } }));
            break;
        case Outcome::password:
            QCOMPARE(show(x->modeChanges), QStringList { "AuthMode.password " + address });
            break;
        case Outcome::confirmation:
            QVERIFY(x->modeChanges.isEmpty());
            QVERIFY(dialog());
            QCOMPARE(dialog()->email(), address);
            // The dialog lies as a second route on top of the sign-in screen, which stays in place
            // below it.
            QCOMPARE(x->navigator->depth(), 2);
            QCOMPARE(x->f.events.take("user_exists_check").value(0).properties.value("action").toString(),
                QStringLiteral("showing_verification_dialog"));
            break;
        case Outcome::error:
            QVERIFY(x->modeChanges.isEmpty());
            QVERIFY(!dialog());
            QCOMPARE(errorCard(), QStringLiteral("Unable to verify email. Please try again."));
            QCOMPARE(x->f.events.take("email_check_error").size(), 1);
            break;
        }
        // The code may change only when the row expects a probe that sends one. If the backend
        // already reports an unconfirmed account, the dialog opens without a code being sent.
        QCOMPARE(x->pool().confirmationCode(address) != codeBefore, codeSent);
        QVERIFY(!flow()->isLoading());
    }
    void lookupTable_data()
    {
        QTest::addColumn<int>("status"); // -1: the fake backend's own answer; 0: unreachable
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("poolAccount"); // none, unconfirmed, confirmed, busy
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("codeSent");
        const QByteArray denied = R"({"exists":false})";
        QTest::newRow("200 exists, needs verification")
            << 200 << QByteArray(R"({"exists":true,"needsVerification":true})") << "unconfirmed"
            << Outcome::confirmation << false;
        QTest::newRow("200 exists") << 200 << QByteArray(R"({"exists":true})") << "confirmed" << Outcome::password
                                    << false;
        // A successful reply that does not mention the account is treated like one that denies it.
        QTest::newRow("200 without exists") << 200 << QByteArray("{}") << "none" << Outcome::signup << false;
        // The backend denies the account but the pool can resend a code, which proves that an
        // unconfirmed account exists. The pool's finding outweighs the backend's answer.
        QTest::newRow("200 denied, probe sends a code")
            << 200 << denied << "unconfirmed" << Outcome::confirmation << true;
        QTest::newRow("200 denied, probe: already confirmed")
            << 200 << denied << "confirmed" << Outcome::password << false;
        QTest::newRow("200 denied, probe: no user") << 200 << denied << "none" << Outcome::signup << false;
        // The probe tells nothing here, so the backend's clear denial stands and a new account is
        // offered. Compare the 500 row with the same busy pool, where nobody has given an answer
        // and the result is an error.
        QTest::newRow("200 denied, probe fails otherwise") << 200 << denied << "busy" << Outcome::signup << false;
        QTest::newRow("500, probe sends a code")
            << 500 << QByteArray("{}") << "unconfirmed" << Outcome::confirmation << true;
        QTest::newRow("500, probe: already confirmed")
            << 500 << QByteArray("{}") << "confirmed" << Outcome::password << false;
        QTest::newRow("500, probe: no user") << 500 << QByteArray("{}") << "none" << Outcome::signup << false;
        QTest::newRow("500, probe fails otherwise") << 500 << QByteArray("{}") << "busy" << Outcome::error << false;
        // These three rows script no reply and check that the fake backend's own lookup leads to
        // the same steps as the scripted answers above.
        QTest::newRow("fake backend: confirmed account")
            << -1 << QByteArray() << "confirmed" << Outcome::password << false;
        QTest::newRow("fake backend: unconfirmed account")
            << -1 << QByteArray() << "unconfirmed" << Outcome::confirmation << false;
        QTest::newRow("fake backend: no account") << -1 << QByteArray() << "none" << Outcome::signup << false;
        QTest::newRow("backend unreachable, pool busy") << 0 << QByteArray() << "busy" << Outcome::error << false;
    }

    // ---- password sign-in ----

    // The demo account signs in: its session and ids are stored and the screen is told.
    void passwordSignIn()
    {
        x->open(AuthMode::password, kDemo);
        flow()->passwordController()->setText(kEmailAuthFlowDemoPassword);
        press("primaryButton");
        // Read straight after the click, while the submission is still running. The disabled
        // button keeps a second click from starting another one.
        QVERIFY(flow()->isLoading());
        QVERIFY(!x->find<AppButton>("primaryButton")->isEnabled());
        QVERIFY(settled());

        QCOMPARE(x->successes, 1);
        const QString demoId = x->pool().accountState(kDemo)->userId;
        QVERIFY(x->storedToken());
        // The subject in the stored token must be the pool's id for this account, the same value
        // that is stored separately as the user id.
        QCOMPARE(emailAuthFlowClaim(*x->storedToken(), "sub"), demoId);
        QCOMPARE(x->stored("user_email"), std::optional<QString>(kDemo));
        QCOMPARE(x->stored("user_id"), std::optional<QString>(demoId));
        QCOMPARE(x->stored("firstName"), std::optional<QString>("Demo"));
        // Both the set of events and their order count: the attempt is recorded before the result,
        // and no other event with this prefix may appear.
        QCOMPARE(eventNames(x->f.events, "auth_"), QStringList({ "auth_login_attempted", "auth_login_succeeded" }));
        QCOMPARE(errorCard(), QString());
    }

    // Refusals show in the error card or, for a step the sign-in still needs, as a warning toast;
    // the password stays for another try.
    void signInFailures()
    {
        QFETCH(QString, state);
        QFETCH(QString, card);
        QFETCH(QString, toast);
        const QString address = QStringLiteral("ada@example.com");
        if (state == "unconfirmed")
            x->pool().addAccount(address, "Secret123!", CognitoArea::AccountStatus::unconfirmed);
        else if (state == "reset")
            x->pool().addAccount(address, "Secret123!", CognitoArea::AccountStatus::resetRequired);
        else if (state == "confirmed")
            x->pool().addAccount(address, "Secret123!");
        x->open(AuthMode::password, address);
        // Only the confirmed account gets a wrong password. The other rows use the right one, so
        // it is the state of the account that refuses the sign-in, not the password.
        flow()->passwordController()->setText(state == "confirmed" ? "Wrong123!" : "Secret123!");
        press("primaryButton");
        QVERIFY(settled());
        QCOMPARE(errorCard(), card);
        // A refusal must use one channel only: each row leaves either the card or the toast blank,
        // and both are compared.
        QCOMPARE(x->toasts(), toast.isEmpty() ? QStringList() : QStringList { toast });
        QCOMPARE(x->successes, 0);
        QVERIFY(!x->storedToken());
        QCOMPARE(flow()->authMode(), AuthMode::password);
        QVERIFY(!flow()->passwordController()->text().isEmpty());
        QVERIFY(x->find<AppButton>("primaryButton")->isEnabled());
    }
    void signInFailures_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("toast");
        QTest::newRow("wrong password") << "confirmed"
                                        << "Incorrect password"
                                        << "";
        QTest::newRow("no account") << "none"
                                    << "No account found with this email"
                                    << "";
        QTest::newRow("unconfirmed") << "unconfirmed"
                                     << ""
                                     << "warning: Please verify your email before signing in";
        QTest::newRow("reset required") << "reset"
                                        << ""
                                        << "warning: Password reset required";
    }

    // Steps the pool asks for that this app does not continue are named in a warning.
    void otherNextSteps()
    {
        QFETCH(int, step);
        QFETCH(QString, toast);
        auto scripted = std::make_unique<FakeAuthClient>();
        // The step arrives as a plain int from the data table and is cast back here. The name
        // CUSTOM is given in every row, but only the unknown step shows it; known steps are
        // reported by their own names.
        scripted->signInResult = SignInResult { false, static_cast<AuthSignInStep>(step), QStringLiteral("CUSTOM") };
        // Replaces the client before the screen opens, so no request to the fake pool decides this
        // test.
        PluginRegistry::instance().registerPlugin(std::move(scripted));
        x->open(AuthMode::password, "ada@example.com");
        flow()->passwordController()->setText("Secret123!");
        press("primaryButton");
        QVERIFY(settled());
        QCOMPARE(x->toasts(), QStringList { toast });
        QCOMPARE(flow()->authMode(), AuthMode::password);
        QCOMPARE(x->successes, 0);
    }
    void otherNextSteps_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("toast");
        QTest::newRow("SMS code") << int(AuthSignInStep::confirmSignInWithSmsMfaCode)
                                  << "warning: Additional steps required: confirmSignInWithSmsMfaCode";
        QTest::newRow("new password") << int(AuthSignInStep::confirmSignInWithNewPassword)
                                      << "warning: Additional steps required: confirmSignInWithNewPassword";
        QTest::newRow("unknown challenge")
            << int(AuthSignInStep::other) << "warning: Additional steps required: CUSTOM";
    }

    // A session already signed in on the device is taken over only for the address typed; any
    // other session is signed out and the typed password decides.
    void signedInSessions()
    {
        QFETCH(bool, sameAccount);
        QFETCH(QString, password);
        QFETCH(int, successes);
        QFETCH(QString, card);
        const QString other = QStringLiteral("bo@example.com");
        x->pool().addAccount(other, "Secret123!");
        // Signs in through the client, past the screen, and waits, so the session exists before
        // the form is submitted.
        TaskTest::waitForTask(
            x->client->signIn(sameAccount ? kDemo : other, sameAccount ? kEmailAuthFlowDemoPassword : "Secret123!"));
        // Forgets the requests of that first sign-in. Otherwise its InitiateAuth would be found
        // below and the check for the same account would fail.
        x->backend.server().clearRequests();

        x->open(AuthMode::password, kDemo);
        flow()->passwordController()->setText(password);
        press("primaryButton");
        QVERIFY(settled());
        QCOMPARE(x->successes, successes);
        QCOMPARE(errorCard(), card);
        const AuthSession session = TaskTest::waitForTask(x->client->fetchAuthSession(false));
        if (sameAccount) {
            // For the same account the pool is not asked about the password at all, which is why a
            // wrong one succeeds in that row. No sign-in attempt is recorded either.
            QVERIFY(!x->poolOperations().contains("InitiateAuth"));
            QCOMPARE(x->storedToken(), std::optional<QString>(session.userPoolTokens->idToken));
            QCOMPARE(x->stored("user_email"), std::optional<QString>(kDemo));
            QVERIFY(x->f.events.take("auth_login_attempted").isEmpty());
        } else {
            // The other session is revoked whether or not the typed password turns out right.
            // After a wrong one nobody is signed in, as the next lines check.
            QVERIFY(x->poolOperations().contains("RevokeToken"));
            QVERIFY(x->poolOperations().contains("InitiateAuth"));
            QCOMPARE(session.isSignedIn, successes == 1);
            // Being signed in is not enough: the claim must name the demo account and not the one
            // whose session was there before.
            if (session.isSignedIn)
                QCOMPARE(emailAuthFlowClaim(session.userPoolTokens->idToken, "email"), kDemo);
        }
    }
    void signedInSessions_data()
    {
        QTest::addColumn<bool>("sameAccount");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("successes");
        QTest::addColumn<QString>("card");
        QTest::newRow("same account, any password") << true << "not-the-password" << 1 << "";
        QTest::newRow("other account, wrong password") << false << "not-the-password" << 0 << "Incorrect password";
        QTest::newRow("other account, right password") << false << kEmailAuthFlowDemoPassword << 1 << "";
    }

    // ---- account creation and confirmation ----

    // A new address from the e-mail step to a signed-in account: the code comes from the fake
    // backend's pool, the session and the backend record are made, a pending invite is completed
    // and the phone step replaces everything; backing out of it signs out onto a fresh sign-in
    // screen, and a verified phone hands over to the gate.
    void fullSignUp()
    {
        const QString address = QStringLiteral("new.user@example.com");
        const QString demoId = x->pool().accountState(kDemo)->userId;
        // The inviter needs a record in the backend to have a join code, so the demo user's record
        // is created first, directly through the service.
        const CreateUserModal inviter = TaskTest::waitForTask(
            UserService::createUserWithTimezone("Demo", "User", x->pool().signInIdToken(kDemo), demoId));
        // Stored before the screen opens, like an invite accepted earlier on the device, and
        // picked up once the new account is signed in.
        x->f.env.preferences().setValue(
            QString::fromLatin1("pending_invite_code"), inviter.joinCode.value_or(QString()));
        x->open(AuthMode::email);
        flow()->emailController()->setText(address);
        press("primaryButton");
        QVERIFY(settled());
        QCOMPARE(flow()->authMode(), AuthMode::signup);

        // The spaces around the names are deliberate test input; the token and the backend record
        // treat them differently, as checked below.
        fillSignup("Secret123!", " Ada ", "Lovelace ");
        press("primaryButton");
        QVERIFY(settled());
        QVERIFY(dialog());
        QCOMPARE(x->pool().accountState(address)->status, CognitoArea::AccountStatus::unconfirmed);
        QCOMPARE(TrackedEvents::names(x->f.events.take("auth_signup_requires_verification")),
            QStringList { "auth_signup_requires_verification" });

        pasteCode(x->pool().confirmationCode(address));
        QTRY_VERIFY_WITH_TIMEOUT(x->navigator->currentScreen()->objectName() == "phoneVerificationScreen", kNetworkMs);
        // A depth of 1 means the phone step replaced both the dialog and the sign-in screen, so
        // there is no older screen left to fall back to.
        QCOMPARE(x->navigator->depth(), 1);
        // The object name was checked just above, which is what makes the unchecked cast
        // acceptable.
        auto* phone = static_cast<PhoneVerificationScreen*>(x->navigator->currentScreen());
        const QString userId = x->pool().accountState(address)->userId;
        QCOMPARE(phone->userId, userId);
        QCOMPARE(x->storedToken(), std::optional<QString>(phone->sessionToken));
        // The pool gets the names as typed: " Ada ", a joining space and "Lovelace " give a
        // leading blank, two blanks in the middle and one at the end. The backend record below
        // holds the trimmed forms.
        QCOMPARE(emailAuthFlowClaim(phone->sessionToken, "name"), QStringLiteral(" Ada  Lovelace "));
        QCOMPARE(x->stored("user_id"), std::optional<QString>(userId));
        QCOMPARE(x->stored("user_email"), std::optional<QString>(address));
        // Read back from the backend with the new session's token, so it proves that the record
        // was stored and not just that a call was made.
        const UserModel record = TaskTest::waitForTask(UserService::getUserData(userId, phone->sessionToken));
        QCOMPARE(record.firstName, std::optional<QString>("Ada"));
        QCOMPARE(record.lastName, std::optional<QString>("Lovelace"));
        QCOMPARE(x->stored(QString::fromLatin1("pending_invite_code")), std::optional<QString>(""));
        // The invite adds its coins to the ones a new account starts with, so a referral that was
        // skipped or paid twice would change the sum.
        QCOMPARE(x->backend.area<WalletArea>().paidCoins(userId),
            WalletArea::kStartingCoins + VerificationArea::kInviteCoins);
        QCOMPARE(TrackedEvents::names(x->f.events.take("invite_referral_completed")),
            QStringList { "invite_referral_completed" });

        // Back: signed out, the sign-in screen alone.
        phone->onBack();
        // The phone screen gives way to the new sign-in screen, so the pointer to it must not be
        // used from here on.
        QTRY_VERIFY(qobject_cast<UnifiedAuthScreen*>(x->navigator->currentScreen()));
        QCOMPARE(x->navigator->depth(), 1);
        QVERIFY(!x->storedToken());
        // Checks the client as well as the storage: a session left in the client would let the
        // next sign-in with this address skip the password.
        QVERIFY(!TaskTest::waitForTask(x->client->fetchAuthSession(false)).isSignedIn);
    }

    // The phone step's success runs the gate again, which now finds the phone verified.
    void phoneStepHandsOverToTheGate()
    {
        const QString address = QStringLiteral("new.user@example.com");
        // Starts at the sign-up step with the address given, skipping the e-mail step that
        // fullSignUp() covers.
        x->open(AuthMode::signup, address);
        fillSignup("Secret123!", "Ada", "L");
        press("primaryButton");
        QVERIFY(settled());
        pasteCode(x->pool().confirmationCode(address));
        QTRY_VERIFY_WITH_TIMEOUT(x->navigator->currentScreen()->objectName() == "phoneVerificationScreen", kNetworkMs);
        auto* phone = static_cast<PhoneVerificationScreen*>(x->navigator->currentScreen());
        // The fake backend verifies its test numbers without a code.
        QTest::keyClicks(phone->phoneInput()->field(), "5555550123");
        WidgetTest::click(WidgetTest::find(phone, "phoneMainButton"));
        // The home screen appears only after the verification and the gate's own check have been
        // answered, hence the long wait. It again stands alone on the navigator.
        QTRY_VERIFY_WITH_TIMEOUT(dynamic_cast<ChatHomeWrapper*>(x->navigator->currentScreen()), kNetworkMs);
        QCOMPARE(x->navigator->depth(), 1);
    }

    // An unconfirmed account found by the e-mail step: a wrong code leaves the dialog open for
    // another try; the right one confirms without signing in and asks for the password.
    void confirmationFromTheEmailStep()
    {
        const QString address = QStringLiteral("ada@example.com");
        x->pool().addAccount(address, "Secret123!", CognitoArea::AccountStatus::unconfirmed);
        x->open(AuthMode::email);
        flow()->emailController()->setText(address);
        // A password in the field does not make this a new sign-up.
        flow()->passwordController()->setText("Secret123!");
        press("primaryButton");
        QVERIFY(settled());
        QVERIFY(dialog());
        // The backend found the account itself: no code was sent yet, and the pool says so.
        QCOMPARE(x->pool().confirmationCode(address), QString());
        // True only if the paste submitted the code at once and locked the boxes, and the dialog
        // then took the submission back within the time limit. A code that is never sent and an
        // answer that never comes both give false.
        const auto refused = [&](const QString& code) {
            pasteCode(code);
            const bool submitted = dialog()->codeSubmitted() && !dialog()->codeBoxes()->box(0)->isEnabled();
            return submitted && QTest::qWaitFor([&] { return !dialog()->codeSubmitted(); }, kNetworkMs);
        };
        // No code exists yet, so this is not a wrong code but one the pool cannot check. It has
        // its own message and is recorded as auth_exception, whereas a real mismatch below is
        // recorded as invalid_code.
        QVERIFY(refused("123456"));
        QCOMPARE(x->toasts(), QStringList { "error: Invalid code provided, please request a code again." });
        QCOMPARE(x->f.events.take("auth_failure").value(0).properties.value("failure_reason").toString(),
            QStringLiteral("auth_exception"));

        // Requested through the client and not through the dialog, so the dialog's countdown and
        // its own toast play no part.
        TaskTest::waitForTask(x->client->resendSignUpCode(address));
        const QString code = x->pool().confirmationCode(address);
        // The wrong code must differ from the real one: if the pool happened to issue 000000, then
        // 111111 is used.
        QVERIFY(refused(code == "000000" ? "111111" : "000000"));
        QCOMPARE(x->toasts().last(), QStringLiteral("error: Invalid verification code"));
        QCOMPARE(x->f.events.take("auth_failure").value(0).properties.value("failure_reason").toString(),
            QStringLiteral("invalid_code"));
        // After a refusal the dialog has to be ready for the next try: boxes unlocked and emptied,
        // and the button no longer busy.
        QVERIFY(dialog()->codeBoxes()->box(0)->isEnabled());
        QCOMPARE(dialog()->code(), QString());
        QVERIFY(!dialog()->verifyButton()->isLoading());

        // Cleared so that the list of pool operations below holds only what the right code causes:
        // a confirmation and no sign-in, although a password is in the field.
        x->backend.server().clearRequests();
        pasteCode(code);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog(), kNetworkMs);
        QVERIFY(settled());
        QCOMPARE(
            x->toasts().last(), QStringLiteral("success: Email verified! Please enter your password to continue."));
        QCOMPARE(show(x->modeChanges.last()), "AuthMode.password " + address);
        QCOMPARE(x->poolOperations(), QStringList { "ConfirmSignUp" });
        QCOMPARE(x->pool().accountState(address)->status, CognitoArea::AccountStatus::confirmed);
        QVERIFY(!x->storedToken());
    }

    // The sign-up step looks the address up again: a confirmed account is turned away, an
    // unconfirmed one gets a second code and its confirmation signs in with the password typed.
    void signUpFindsExistingAccounts()
    {
        const QString address = QStringLiteral("ada@example.com");
        x->pool().addAccount(address, "Secret123!", CognitoArea::AccountStatus::unconfirmed);
        // Opened with the demo address first, which belongs to a confirmed account; the
        // unconfirmed one added above is used in the second half.
        x->open(AuthMode::signup, kDemo);
        fillSignup("Secret123!", "Ada", "L");
        press("primaryButton");
        QVERIFY(settled());
        QCOMPARE(errorCard(), QStringLiteral("Account already exists. Please sign in instead."));
        QCOMPARE(flow()->authMode(), AuthMode::signup);
        QVERIFY(!dialog());

        // The backend denies the account; the pool's probe finds it and e-mails a code.
        x->applyMode(AuthMode::signup, address);
        x->backend.server().on("POST", "/checkUserExists", FakeResponse::reply(200, R"({"exists":false})"));
        x->backend.server().clearRequests();
        press("primaryButton");
        QVERIFY(settled());
        QCOMPARE(errorCard(), QString());
        QVERIFY(dialog());
        // The first resend is the lookup's probe, the second the code sent for the renewed
        // sign-up. The code is read from the pool after both, so the current one is pasted.
        QCOMPARE(x->poolOperations(), QStringList({ "ResendConfirmationCode", "ResendConfirmationCode" }));
        QCOMPARE(x->f.events.take("auth_signup_reverification_needed").size(), 1);

        pasteCode(x->pool().confirmationCode(address));
        QTRY_VERIFY_WITH_TIMEOUT(x->navigator->currentScreen()->objectName() == "phoneVerificationScreen", kNetworkMs);
        QCOMPARE(x->stored("user_id"), std::optional<QString>(x->pool().accountState(address)->userId));
    }

    // A confirmed code whose sign-in then fails keeps the confirmation: the password step follows.
    void confirmationWithAWrongPasswordAsksForThePassword()
    {
        const QString address = QStringLiteral("ada@example.com");
        x->pool().addAccount(address, "Secret123!", CognitoArea::AccountStatus::unconfirmed);
        x->open(AuthMode::signup, address);
        // Differs from the password the account was added with. The code can be confirmed without
        // it, but the sign-in that follows cannot succeed.
        fillSignup("NotTheOne1!", "Ada", "L");
        press("primaryButton");
        QVERIFY(settled());
        QVERIFY(dialog());
        pasteCode(x->pool().confirmationCode(address));
        // Waits on the mode change and not on the flow's loading state, because the work now
        // starts from the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(!x->modeChanges.isEmpty(), kNetworkMs);
        QCOMPARE(show(x->modeChanges.last()), "AuthMode.password " + address);
        QCOMPARE(
            x->toasts().last(), QStringLiteral("success: Account verified! Please enter your password to continue."));
        QCOMPARE(x->pool().accountState(address)->status, CognitoArea::AccountStatus::confirmed);
        QCOMPARE(x->navigator->depth(), 1);
        // The sign-in page must be the same instance as before: the dialog was closed on top of it
        // and the screen was not rebuilt.
        QCOMPARE(x->navigator->currentScreen(), x->signInPage.data());
    }

    // The dialog's resend asks the pool for a new code once the countdown allows it.
    void resendFromTheDialog()
    {
        const QString address = QStringLiteral("ada@example.com");
        x->pool().addAccount(address, "Secret123!", CognitoArea::AccountStatus::unconfirmed);
        x->open(AuthMode::email);
        flow()->emailController()->setText(address);
        press("primaryButton");
        QVERIFY(settled());
        // There may be no code at this point, since the backend reports the account without a
        // probe. The comparison below holds either way, because the resend has to produce a
        // different value.
        const QString first = x->pool().confirmationCode(address);
        // Moves the test's clock forward by 30 seconds, so the countdown runs out without a real
        // wait.
        x->f.clock.advance(30'000);
        x->f.events.take();
        WidgetTest::click(dialog()->resendButton());
        QTRY_COMPARE_WITH_TIMEOUT(
            x->toasts().value(0), QStringLiteral("success: Verification code sent! Check your email."), kNetworkMs);
        QVERIFY(x->pool().confirmationCode(address) != first);
        QStringList resent = TrackedEvents::names(x->f.events.take());
        // Other events may be recorded alongside; only the action and the verification events are
        // kept, and their order is checked.
        resent.removeIf([](const QString& name) { return name != "auth_action" && !name.startsWith("verification"); });
        QCOMPARE(resent, QStringList({ "auth_action", "verification_resend" }));

        // The close button closes the dialog.
        WidgetTest::click(dialog()->closeButton());
        // The dialog may already be destroyed or just hidden at this moment; both count as closed.
        // The depth then shows that its route is gone.
        QVERIFY(!dialog() || !dialog()->isVisibleTo(x->navigator.get()));
        QCOMPARE(x->navigator->depth(), 1);
    }

    // ---- the password reset link ----

    void forgotPasswordLink()
    {
        QFETCH(QString, email);
        QFETCH(QString, toast);
        // A blank column stands for no remembered address and is passed on as such, not as an
        // address without text.
        x->open(AuthMode::password, email.isEmpty() ? std::nullopt : std::optional<QString>(email));
        press("forgotPasswordButton");
        if (toast.isEmpty()) {
            auto* reset = x->find<ForgotPasswordDialog>("forgotPasswordDialog");
            QVERIFY(reset);
            QCOMPARE(reset->email(), email);
            // The barrier is black with an alpha of 0xB3, that is 179 of 255 or about 70 percent.
            // It cannot be dismissed by a click outside the dialog.
            QCOMPARE(x->navigator->topRoute()->popupOptions().barrierColor, QColor::fromRgba(0xB3000000));
            QVERIFY(!x->navigator->topRoute()->popupOptions().barrierDismissible);
            // Nothing is pressed in the dialog, so opening it is enough to request the reset code
            // for the address it was given.
            QTRY_COMPARE_WITH_TIMEOUT(x->toasts(), QStringList { "success: Reset code sent to " + email }, kNetworkMs);
        } else {
            // Without an address the link only warns; no dialog may open, so the sign-in screen
            // remains the single route.
            QCOMPARE(x->toasts(), QStringList { toast });
            QCOMPARE(x->navigator->depth(), 1);
        }
    }
    void forgotPasswordLink_data()
    {
        QTest::addColumn<QString>("email"); // empty: none remembered
        QTest::addColumn<QString>("toast");
        QTest::newRow("with an address") << kDemo << "";
        QTest::newRow("without one") << ""
                                     << "warning: Email is required";
    }
};

#include "tests/support/test_registration.h"
// The class is declared in a source file, so the generated moc code is included below. Qt Test
// finds the private slots through the meta-object that it defines.
TALVIO_TEST_MAIN(TestEmailAuthFlow)
#include "tst_email_auth_flow.moc"
