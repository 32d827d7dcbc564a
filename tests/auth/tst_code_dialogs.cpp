/*
 * Tests the six-box code input on its own, then the two dialogs built on it: e-mail confirmation
 * and password reset. A new EmailAuthFixture is made for each test and each data row; present()
 * opens its sign-in page and puts a dialog on top, so a navigator depth of 2 means the dialog is
 * open and 1 that it has closed. Countdowns run on the fixture's virtual clock and move only when
 * a test advances it, while answers of the fake backend arrive in real time and have to be waited
 * for.
 */
#include "app/core/design/styled_text.h"
#include "app/features/auth/forgot_password_dialog.h"
#include "app/features/auth/glass_verification_dialog.h"
#include "app/features/auth/password_checklist.h"
#include "app/features/auth/password_rule_item.h"
#include "app/features/auth/resend_countdown.h"
#include "app/widgets/code_box_row.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"
#include "packages/design_system/atoms/inputs/app_password_field.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/auth/email_auth_fixture.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QLineEdit>

namespace {

// An upper limit for waiting on the fake backend, in real milliseconds. The waits end as soon as
// their condition holds, so a large value costs time only when a test fails.
constexpr int kCodeDialogsNetworkMs = 15'000;
const QString kCodeDialogsDemo = QString::fromLatin1(CognitoArea::kDemoEmail);

// A row's boxes as text, "_" for an empty box: "12_4__".
QString boxes(const CodeBoxRow& row)
{
    QString shown;
    for (int i = 0; i < CodeBoxRow::kBoxCount; ++i)
        shown += row.box(i)->text().isEmpty() ? QStringLiteral("_") : row.box(i)->text();
    return shown;
}

// The reverse of boxes(): "_" empties a box, any other character is put in. The pattern needs at
// least kBoxCount characters, since it is indexed once per box.
void fill(CodeBoxRow& row, const QString& pattern)
{
    for (int i = 0; i < CodeBoxRow::kBoxCount; ++i)
        row.box(i)->setText(pattern[i] == QLatin1Char('_') ? QString() : QString(pattern[i]));
}

} // namespace

Q_DECLARE_METATYPE(CodeBoxRow::InputRule)

class TestCodeDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<EmailAuthFixture> x;

    // Opens dialog over a plain page of a window of size.
    template <class Dialog> Dialog* present(Dialog* dialog, QSize size = QSize(420, 860))
    {
        // The page has to be open first, because the dialog is presented from it.
        x->open(AuthMode::password, kCodeDialogsDemo, size);
        GlassDialogCard::present(x->signInPage, dialog);
        return dialog;
    }
    // Joins text and state, so one comparison covers both: a label still counting down must also
    // be disabled, as in "Resend in 30s (disabled)".
    QString resendLabel(const FilledButton* button) const
    {
        return button->text() + (button->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    }
    // Leaves one toast behind, the answer to the first code, which callers have to allow for. It
    // suits only an address the pool accepts: for a refused one the dialog closes and the returned
    // pointer is of no use.
    ForgotPasswordDialog* openReset(const QString& email)
    {
        // Opened once the first code has been asked for and answered (a toast says how it went).
        auto* dialog = present(new ForgotPasswordDialog(email));
        // A timeout only warns, as a helper that returns a value cannot end the test; the caller's
        // own comparisons then fail.
        if (!QTest::qWaitFor([&] { return !x->toasts().isEmpty(); }, kCodeDialogsNetworkMs))
            qWarning() << "The reset code was never answered";
        return dialog;
    }
    void typePasswords(ForgotPasswordDialog* dialog, const QString& password, const QString& confirmation)
    {
        dialog->newPasswordController()->setText(password);
        dialog->confirmPasswordController()->setText(confirmation);
    }
    // Gives every box its own digit, because this dialog's boxes keep just one digit of a longer
    // paste. Old digits are cleared first, so the helper can be called again for another try.
    void enterCode(ForgotPasswordDialog* dialog, const QString& code)
    {
        dialog->codeBoxes()->clear();
        for (int i = 0; i < CodeBoxRow::kBoxCount; ++i) {
            QLineEdit* box = dialog->codeBoxes()->box(i);
            box->setFocus();
            // mid() is empty past the end of the code, so "12345" leaves the sixth box empty.
            box->insert(code.mid(i, 1));
        }
    }

private slots:
    // Qt Test calls this before each test function and each data row, so no toast, request or
    // clock time carries over.
    void init() { x = std::make_unique<EmailAuthFixture>(); }
    void cleanup() { x.reset(); }

    // ---- the code boxes ----

    // A paste or a typed digit under each rule: what the boxes hold, which box has the focus and
    // whether the row reports a complete code.
    void codeBoxInput()
    {
        QFETCH(CodeBoxRow::InputRule, rule);
        QFETCH(QString, before);
        QFETCH(int, index);
        QFETCH(QString, input); // "<BS>" deletes, a single character is typed, more are pasted
        QFETCH(QString, after);
        QFETCH(int, focused);
        QFETCH(bool, entered);
        QWidget window;
        auto* row = new CodeBoxRow(rule, &window);
        row->resize(row->sizeHint());
        // The window has to be shown and active, or no box in it could get the keyboard focus.
        window.show();
        window.activateWindow();
        // Done before the signal is connected, so a pattern that is already complete does not add
        // to the count.
        fill(*row, before);
        int enteredCount = 0;
        connect(row, &CodeBoxRow::codeEntered, this, [&] { ++enteredCount; });

        QLineEdit* box = row->box(index);
        box->setFocus();
        // At the end of the text, so that Backspace finds a digit to delete and a typed digit
        // lands after the one already there.
        box->setCursorPosition(static_cast<int>(box->text().size()));
        // Real key events for Backspace and single characters; longer input goes in as one piece,
        // as a paste does.
        if (input == "<BS>")
            QTest::keyClick(box, Qt::Key_Backspace);
        else if (input.size() == 1)
            QTest::keyClicks(box, input);
        else
            box->insert(input);

        QCOMPARE(boxes(*row), after);
        QCOMPARE(row->focusedBox(), focused);
        // Exactly once, so a paste that fills six boxes must not report once per box.
        QCOMPARE(enteredCount, entered ? 1 : 0);
        // code() leaves out empty boxes without marking them: "1_3456" reads as "13456", which is
        // why a row with a gap is not complete.
        QCOMPARE(row->code(), QString(after).remove(QLatin1Char('_')));
    }
    void codeBoxInput_data()
    {
        QTest::addColumn<CodeBoxRow::InputRule>("rule");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("focused");
        QTest::addColumn<bool>("entered");
        const auto spill = CodeBoxRow::InputRule::spill;
        const auto single = CodeBoxRow::InputRule::singleDigit;
        // A full code starts at the first box, wherever it was pasted. From the fourth box on,
        // only three digits would have fitted.
        QTest::newRow("spill: six digits into any box") << spill << "______" << 3 << "123456"
                                                        << "123456" << 5 << true;
        QTest::newRow("spill: blanks and dashes filtered") << spill << "______" << 0 << "12 34-56"
                                                           << "123456" << 5 << true;
        // Eight digits are cut to the first six, and these replace the 9 that stood in the first
        // box.
        QTest::newRow("spill: more than six") << spill << "9_____" << 2 << "12345678"
                                              << "123456" << 5 << true;
        // Fewer than six digits start at the box they were pasted into: 7, 8 and 9 go to indexes
        // 3, 4 and 5, and the three filled boxes before them make the code complete.
        QTest::newRow("spill: three into the fourth, first three filled") << spill << "123___" << 3 << "789"
                                                                          << "123789" << 5 << true;
        // The same paste with the same final focus, but only three boxes are filled, so reaching
        // the last box is not enough to report a code.
        QTest::newRow("spill: three into the fourth, first three empty") << spill << "______" << 3 << "789"
                                                                         << "___789" << 5 << false;
        QTest::newRow("spill: two into the first") << spill << "______" << 0 << "78"
                                                   << "78____" << 2 << false;
        // The box briefly holds "57": the 5 stays, the 7 moves to index 2 and the focus goes on to
        // index 3.
        QTest::newRow("spill: second digit typed into a filled box") << spill << "15____" << 1 << "7"
                                                                     << "157___" << 3 << false;
        // There is no box after the last for the 7. The row is unchanged but full, and the edit
        // still reports the code.
        QTest::newRow("spill: second digit in the last box dropped") << spill << "123455" << 5 << "7"
                                                                     << "123455" << 5 << true;
        QTest::newRow("spill: a letter is refused") << spill << "1_____" << 1 << "a"
                                                    << "1_____" << 1 << false;
        QTest::newRow("spill: a digit moves on") << spill << "1_____" << 1 << "2"
                                                 << "12____" << 2 << false;
        QTest::newRow("spill: the sixth digit completes") << spill << "12345_" << 5 << "6"
                                                          << "123456" << 5 << true;
        // The last box is filled, yet the second is empty, so only five digits are there and
        // nothing is reported.
        QTest::newRow("spill: the sixth digit with a gap") << spill << "1_345_" << 5 << "6"
                                                           << "1_3456" << 5 << false;
        // Only the 3 is deleted. The focus moves to the 2 without removing it, so it takes a
        // second Backspace to delete that one.
        QTest::newRow("spill: deleting moves back, keeping that digit") << spill << "123___" << 2 << "<BS>"
                                                                        << "12____" << 1 << false;
        QTest::newRow("spill: deleting in the first box") << spill << "1_____" << 0 << "<BS>"
                                                          << "______" << 0 << false;
        QTest::newRow("spill: a paste without digits") << spill << "______" << 2 << "ab"
                                                       << "______" << 2 << false;
        QTest::newRow("single: a paste keeps its first digit") << single << "______" << 0 << "123456"
                                                               << "1_____" << 1 << false;
        // Filtering comes before the cut to one digit; the other way round, the "a" would be kept
        // and then thrown away, leaving the box empty.
        QTest::newRow("single: letters dropped before the first digit") << single << "______" << 0 << "a7"
                                                                        << "7_____" << 1 << false;
        QTest::newRow("single: a filled box refuses a second digit") << single << "15____" << 1 << "7"
                                                                     << "15____" << 1 << false;
        // This rule never reports a code, even with all six boxes filled; the dialog that uses it
        // waits for its button.
        QTest::newRow("single: the sixth digit does not submit") << single << "12345_" << 5 << "6"
                                                                 << "123456" << 5 << false;
        QTest::newRow("single: deleting moves back") << single << "123___" << 2 << "<BS>"
                                                     << "12____" << 1 << false;
    }

    // Box width (row width - 20) / 6 held in 40..56, height 1.2 times it; narrow rows wrap.
    void codeBoxSizes()
    {
        QFETCH(int, width);
        QFETCH(int, boxWidth);
        QFETCH(int, runs);
        CodeBoxRow row(CodeBoxRow::InputRule::spill);
        row.resize(width, row.heightForWidth(width));
        row.show();
        QCOMPARE(row.box(0)->width(), boxWidth);
        // The height comes from the unrounded width and is then rounded down: for 302 the width is
        // (302 - 20) / 6 = 47, and 47 * 1.2 = 56.4 gives 56.
        QCOMPARE(row.box(0)->height(), static_cast<int>(std::floor(CodeBoxRow::boxWidthFor(width) * 1.2)));
        // Spacing counts only between lines of boxes: one line adds none, two lines add it once.
        QCOMPARE(row.heightForWidth(width), runs * row.box(0)->height() + (runs - 1) * CodeBoxRow::kSpacing);
        // The last box sits lower than the first exactly when the row has wrapped.
        QCOMPARE(row.box(5)->y() > row.box(0)->y(), runs > 1);
        QVERIFY(row.box(0)->x() >= 0);
    }
    void codeBoxSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("boxWidth");
        QTest::addColumn<int>("runs");
        // (432 - 20) / 6 is about 68.7, held at the upper limit of 56.
        QTest::newRow("wide") << 432 << 56 << 1;
        QTest::newRow("between") << 302 << 47 << 1;
        // (200 - 20) / 6 = 30 is raised to the minimum of 40. Six boxes of 40 need 240 even
        // without spacing, so they take two lines.
        QTest::newRow("narrow") << 200 << 40 << 2;
    }

    // ---- the e-mail confirmation dialog ----

    void verificationDialog()
    {
        // The three callbacks only record that they were called, so the test sees what the dialog
        // does by itself and what it leaves to its caller.
        QStringList verified;
        int closes = 0;
        int resends = 0;
        auto* dialog = present(new GlassVerificationDialog(
            "ada@example.com", [&](const QString& code) { verified << code; }, [&] { ++closes; }, [&] { ++resends; }));
        // Black at alpha 0xB3, about 70 percent. fromRgba() is needed because the plain QColor
        // constructor for such a value ignores the alpha.
        QCOMPARE(x->navigator->topRoute()->popupOptions().barrierColor, QColor::fromRgba(0xB3000000));
        QVERIFY(!x->navigator->topRoute()->popupOptions().barrierDismissible);
        QCOMPARE(x->find<StyledText>("verificationTitle")->text(), QStringLiteral("Verify your email"));
        QCOMPARE(x->find<StyledText>("verificationEmail")->text(), QStringLiteral("ada@example.com"));
        QCOMPARE(dialog->codeBoxes()->focusedBox(), 0);
        // value(0) gives an empty event when none was tracked, so a missing event fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(x->f.events.take("auth_six_digit_dialog_shown").value(0).properties,
            (QVariantMap { { "email", "ada@example.com" }, { "auth_method", "six_digit_code" },
                { "auth_step", "verification_dialog_opened" } }));

        // Verify waits for six digits; a complete code is submitted at once, once.
        QVERIFY(!dialog->verifyButton()->isEnabled());
        // The paste spreads over the first five boxes, one short of a code, so nothing may be
        // submitted yet.
        dialog->codeBoxes()->box(0)->insert("12345");
        QVERIFY(!dialog->verifyButton()->isEnabled());
        QVERIFY(verified.isEmpty());
        QTest::keyClicks(dialog->codeBoxes()->box(5), "6");
        QCOMPARE(verified, QStringList { "123456" });
        QVERIFY(dialog->isVerifying());
        QVERIFY(dialog->verifyButton()->isLoading());
        QVERIFY(!dialog->codeBoxes()->box(0)->isEnabled());
        QCOMPARE(x->f.events.take("auth_attempt").value(0).properties.value("code_length"), QVariant(6));
        // The button is still loading here, and the click must not submit the same code a second
        // time.
        WidgetTest::click(dialog->verifyButton());
        QCOMPARE(verified.size(), 1);

        // The caller's answer to a refused code lets the user try again.
        dialog->allowRetry();
        // allowRetry() undoes the lock: the boxes are enabled again, emptied, and the first one
        // has the focus. The dialog itself does not know whether a code was accepted, so without
        // this call it stays busy.
        QVERIFY(!dialog->isVerifying());
        QVERIFY(dialog->codeBoxes()->box(0)->isEnabled());
        QCOMPARE(dialog->code(), QString());
        QCOMPARE(dialog->codeBoxes()->focusedBox(), 0);
        // Six digits in one paste submit as well, with no click on Verify, which shows that the
        // retry really works.
        dialog->codeBoxes()->box(0)->insert("654321");
        QCOMPARE(verified, QStringList({ "123456", "654321" }));

        // The close button only tells the caller.
        WidgetTest::click(dialog->closeButton());
        QCOMPARE(closes, 1);
        // Still the page and the dialog: closing is up to the caller, who has to pop the route.
        QCOMPARE(x->navigator->depth(), 2);
        QCOMPARE(resends, 0);
    }

    // 30 seconds counted down once a second on the virtual clock; a resend starts it again.
    void resendCountdown()
    {
        int resends = 0;
        auto* dialog = present(new GlassVerificationDialog("ada@example.com", {}, {}, [&] { ++resends; }));
        AppTextButton* resend = dialog->resendButton();
        QCOMPARE(resendLabel(resend), QStringLiteral("Resend in 30s (disabled)"));
        // A click during the countdown is lost, not kept for later, so the counter stays at 0.
        WidgetTest::click(resend);
        QCOMPARE(resends, 0);
        x->f.clock.advance(1000);
        QCOMPARE(resendLabel(resend), QStringLiteral("Resend in 29s (disabled)"));
        // Brings the total to 29,999 ms, one short of the last tick, so the label must still show
        // 1s.
        x->f.clock.advance(28'999);
        QCOMPARE(resendLabel(resend), QStringLiteral("Resend in 1s (disabled)"));
        // At exactly 30,000 ms the button is enabled and its text changes in the same step.
        x->f.clock.advance(1);
        QCOMPARE(resendLabel(resend), QStringLiteral("Resend verification code"));

        // Empties the queue, so the names checked next come from the click alone.
        x->f.events.take();
        WidgetTest::click(resend);
        QCOMPARE(resends, 1);
        QCOMPARE(TrackedEvents::names(x->f.events.take()), QStringList { "auth_action" });
        // The countdown starts again on the click itself, without waiting for the caller to say
        // how the resend went.
        QCOMPARE(resendLabel(resend), QStringLiteral("Resend in 30s (disabled)"));
        x->f.clock.advance(30'000);
        QCOMPARE(resendLabel(resend), QStringLiteral("Resend verification code"));

        // A closed dialog's countdown stops with it.
        WidgetTest::click(resend);
        // Becomes null when the dialog is deleted. That can happen later than the pop, hence the
        // wait below before the clock moves on.
        QPointer<GlassVerificationDialog> closed(dialog);
        x->navigator->pop();
        QTRY_VERIFY(!closed);
        x->f.clock.advance(30'000);
        // The two clicks above and nothing more: time passing after the dialog is gone must have
        // no effect.
        QCOMPARE(resends, 2);
    }

    // Compact below 700 high or 400 wide: narrower boxes, never under 40, a medium Verify button.
    void compactLayout()
    {
        QFETCH(QSize, window);
        QFETCH(bool, compact);
        auto* dialog = present(new GlassVerificationDialog("ada@example.com", {}, {}, {}), window);
        QCOMPARE(dialog->isCompact(), compact);
        QVERIFY(dialog->width() <= GlassDialogCard::kMaxWidth);
        // A compact dialog may take a larger share of a small window: 576 of 640 in the short row,
        // against 765 of 900 in the roomy one.
        QVERIFY(dialog->height() <= window.height() * (compact ? 0.9 : 0.85));
        QCOMPARE(dialog->verifyButton()->buttonSize() == ButtonSize::medium, compact);
        const double box = dialog->codeBoxes()->boxWidth();
        QVERIFY(box >= CodeBoxRow::kMinBoxWidth && box <= CodeBoxRow::kMaxBoxWidth);
        // Only a narrow window has to shrink the boxes. The short row is compact as well, but 800
        // wide, so there the general limits are enough.
        if (window.width() < 400)
            QVERIFY(box < CodeBoxRow::kMaxBoxWidth);
    }
    void compactLayout_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("compact");
        QTest::newRow("roomy") << QSize(800, 900) << false;
        // One dimension is enough to make it compact: here 390 is under 400 although the height is
        // ample, and in the next row 640 is under 700.
        QTest::newRow("390 wide and tall") << QSize(390, 900) << true;
        QTest::newRow("short") << QSize(800, 640) << true;
    }

    // ---- the password reset dialog, against the fake backend's user pool ----

    // The checks run in order and stop at the first that fails; nothing is sent then.
    void resetChecksInOrder()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, toast);
        ForgotPasswordDialog* dialog = openReset(kCodeDialogsDemo);
        // Drops the request for the first code, so a count of 0 at the end means that the button
        // sent nothing.
        x->backend.server().clearRequests();
        enterCode(dialog, code);
        typePasswords(dialog, password, confirmation);
        QCOMPARE(dialog->changeButton()->isEnabled(), code.size() == 6);
        WidgetTest::click(dialog->changeButton());
        // mid(1) skips the toast for the first code, which openReset() waited for. Comparing the
        // whole rest proves that only one check spoke up.
        QCOMPARE(x->toasts().mid(1), toast.isEmpty() ? QStringList() : QStringList { toast });
        QCOMPARE(x->backend.server().requestCount(), 0);
    }
    void resetChecksInOrder_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("toast");
        // The button is disabled, so the click does nothing and not even the empty password is
        // reported.
        QTest::newRow("five digits: the button waits") << "12345"
                                                       << ""
                                                       << "x"
                                                       << "";
        // Both password checks would fail here, an empty password and a different confirmation;
        // only the first one shows.
        QTest::newRow("no password") << "123456"
                                     << ""
                                     << "x"
                                     << "warning: Please enter a new password";
        QTest::newRow("different confirmation") << "123456"
                                                << "Secret123!"
                                                << "Secret123"
                                                << "warning: Passwords do not match";
        // The trailing space counts as a character. Trimming would make the two equal and let the
        // request go out.
        QTest::newRow("no trimming") << "123456"
                                     << "Secret123!"
                                     << "Secret123! "
                                     << "warning: Passwords do not match";
    }

    // A code is sent as the dialog opens; refusals keep it open with its inputs; the right code
    // and a good password change the password, and the dialog closes.
    void resetAgainstThePool()
    {
        ForgotPasswordDialog* dialog = openReset(kCodeDialogsDemo);
        QCOMPARE(x->toasts(), QStringList { "success: Reset code sent to " + kCodeDialogsDemo });
        QCOMPARE(x->poolOperations(), QStringList { "ForgotPassword" });
        QCOMPARE(dialog->codeBoxes()->focusedBox(), 0);
        QCOMPARE(x->f.events.take("auth_password_reset_code_sent").size(), 1);
        // Read straight from the fake pool, in place of the e-mail a user would get.
        const QString code = x->pool().passwordResetCode(kCodeDialogsDemo);

        // Sends a code and a password; true when the button was busy until the answer came (or the
        // dialog closed on success).
        const auto attempt = [&](const QString& tried, const QString& password) {
            enterCode(dialog, tried);
            typePasswords(dialog, password, password);
            WidgetTest::click(dialog->changeButton());
            // Read right after the click, while the request is under way: the dialog must be
            // loading and its button disabled.
            const bool busy = dialog->isLoading() && !dialog->changeButton()->isEnabled();
            // A success closes the dialog and may delete it during the wait, so the condition goes
            // through a pointer that turns null instead of the raw one.
            const QPointer<ForgotPasswordDialog> open = dialog;
            return busy && QTest::qWaitFor([&] { return !open || !open->isLoading(); }, kCodeDialogsNetworkMs);
        };
        // Picks a code that is certain to be wrong, even if the pool happened to issue "000000".
        QVERIFY(attempt(code == "000000" ? "111111" : "000000", "NewSecret1!"));
        QCOMPARE(x->toasts().last(), QStringLiteral("error: Invalid verification code"));
        QCOMPARE(x->f.events.take("auth_password_reset_invalid_code").size(), 1);
        // Now the code is right and only the password is refused. The same code is used again
        // below, so a refusal must not use it up.
        QVERIFY(attempt(code, "short"));
        QCOMPARE(x->toasts().last(), QStringLiteral("error: Password does not meet requirements"));
        QCOMPARE(x->f.events.take("auth_password_reset_invalid_password").size(), 1);
        QCOMPARE(dialog->newPasswordController()->text(), QStringLiteral("short"));
        QCOMPARE(x->navigator->depth(), 2);

        // The dialog closes on this success, so its pointer is not used after this line.
        QVERIFY(attempt(code, "NewSecret1!"));
        QCOMPARE(x->toasts().last(), QStringLiteral("success: Password reset successfully!"));
        QCOMPARE(x->navigator->depth(), 1);
        QCOMPARE(x->f.events.take("auth_password_reset_succeeded").size(), 1);
        // The toast alone does not prove the change; signing in with the new password shows that
        // the pool took it.
        QVERIFY(TaskTest::waitForTask(x->client->signIn(kCodeDialogsDemo, "NewSecret1!")).isSignedIn);
    }

    // An address the pool refuses: its message shows and the dialog closes at once.
    void firstCodeFailureCloses()
    {
        // Calls present() directly, since the dialog closes by itself here and openReset() would
        // hand back a pointer to it.
        present(new ForgotPasswordDialog("nobody@example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(x->navigator->depth(), 1, kCodeDialogsNetworkMs);
        // The whole list is compared, so no message about a sent code may come before the error.
        QCOMPARE(x->toasts(), QStringList { "error: Username/client id combination not found." });
        QCOMPARE(x->f.events.take("auth_password_reset_error").value(0).properties.value("email").toString(),
            QStringLiteral("nobody@example.com"));
    }

    // A failed resend keeps the button, since the countdown did not start again; a good one
    // restarts it.
    void resendFailureKeepsTheButton()
    {
        ForgotPasswordDialog* dialog = openReset(kCodeDialogsDemo);
        AppTextButton* resend = dialog->resendButton();
        QCOMPARE(resendLabel(resend), QStringLiteral("Resend in 30s (disabled)"));
        x->f.clock.advance(30'000);
        QCOMPARE(resendLabel(resend), QStringLiteral("Resend verification code"));

        // Makes the pool's endpoint refuse with status 400, after the first code has already gone
        // out normally.
        x->backend.server().on("POST", "/cognito-idp",
            FakeResponse::text(R"({"__type":"LimitExceededException","message":"Attempt limit exceeded"})", 400,
                "application/x-amz-json-1.1"));
        WidgetTest::click(resend);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), kCodeDialogsNetworkMs);
        QCOMPARE(x->toasts().last(), QStringLiteral("error: Failed to resend code"));
        // Still enabled, so the user can try again at once. Unlike the verification dialog, this
        // one starts its countdown only after a good answer.
        QCOMPARE(resendLabel(resend), QStringLiteral("Resend verification code"));

        // Removing by path takes away the routes of that endpoint, so the pool's own handlers have
        // to be installed again before the next click.
        x->backend.server().removeRoutes("/cognito-idp");
        x->backend.area<CognitoArea>().install(x->backend);
        WidgetTest::click(resend);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), kCodeDialogsNetworkMs);
        QCOMPARE(x->toasts().last(), QStringLiteral("success: Reset code resent"));
        QCOMPARE(resendLabel(resend), QStringLiteral("Resend in 30s (disabled)"));
        QCOMPARE(x->f.events.take("auth_password_reset_code_resent").size(), 1);
    }

    // The checklist shows while there is a new password and marks what it meets, a met rule in
    // green; a hyphen or an underscore is not special. Pasting a code into the first box keeps one
    // digit.
    void resetChecklistAndBoxes()
    {
        ForgotPasswordDialog* dialog = openReset(kCodeDialogsDemo);
        // isVisibleTo() asks whether the checklist itself is hidden, apart from whether the dialog
        // is on screen.
        QVERIFY(!dialog->checklist()->isVisibleTo(dialog));
        dialog->newPasswordController()->setText("Abcdefg1");
        QVERIFY(dialog->checklist()->isVisibleTo(dialog));
        // Eight characters with upper case, lower case and a digit meet the first four rules; only
        // the last, the special character, is open.
        QCOMPARE(dialog->rules(), (PasswordRules { true, true, true, true, false }));
        // The items stand in the order of the rules, so index 4 is the special character.
        QVERIFY(!dialog->checklist()->item(4)->isMet());
        // A met rule reads in the circle's green, 0xFF2B7554.
        QCOMPARE(dialog->checklist()->item(0)->textColor(), QColor::fromRgba(0xFF2B7554));
        QCOMPARE(dialog->checklist()->item(0)->textFont().weight(), QFont::Medium);
        // Longer, but with only a hyphen and an underscore added, so the fifth rule must stay
        // unmet; the question mark below meets it.
        dialog->newPasswordController()->setText("Abcdefg1-_");
        QVERIFY(!dialog->rules().hasSpecialChar);
        dialog->newPasswordController()->setText("Abcdefg1?");
        QVERIFY(dialog->checklist()->item(4)->isMet());
        dialog->newPasswordController()->setText(QString());
        QVERIFY(!dialog->checklist()->isVisibleTo(dialog));

        dialog->codeBoxes()->box(0)->setFocus();
        dialog->codeBoxes()->box(0)->insert("123456");
        // The other five digits are dropped, not spread, so the code is one digit long and the
        // button stays disabled.
        QCOMPARE(dialog->codeBoxes()->code(), QStringLiteral("1"));
        QVERIFY(!dialog->changeButton()->isEnabled());
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestCodeDialogs)
#include "tst_code_dialogs.moc"
