/*
 * Lets the user set a new password with an e-mailed code, by joining a code panel, two password
 * fields and a rule checklist to a PasswordResetController. Button presses go from the panel to
 * the controller, whose signals come back as busy state, toasts, countdown restarts and closing.
 * The constructor queues the request for the first code, so it goes out when the event loop next
 * runs. codeSent() and showEvent() share m_focusWhenShown, so the first code box gets the focus
 * whichever of them comes first.
 */
#include "app/features/auth/forgot_password_dialog.h"

#include "app/features/auth/auth_style.h"
#include "app/features/auth/auth_toast.h"
#include "app/features/auth/code_entry_panel.h"
#include "app/features/auth/password_checklist.h"
#include "app/features/auth/password_reset_controller.h"
#include "app/widgets/code_box_row.h"
#include "packages/design_system/atoms/inputs/app_password_field.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QVBoxLayout>

// The two constants belong to different classes; changing one alone would leave a code that cannot
// be typed in full or can never be complete, so the build stops instead.
static_assert(PasswordResetController::kCodeLength == CodeBoxRow::kBoxCount);

namespace {

// Holds the look shared by both password fields, so that they differ in nothing but label and
// hint.
AppTextField::Options passwordOptions(const QString& label, const QString& hint)
{
    AppTextField::Options options;
    options.label = label;
    options.hint = hint;
    options.textInputAction = TextInputAction::done;
    options.fillColor = argb(AuthStyle::dialogFieldFill);
    options.textColor = argb(AuthStyle::dialogFieldText);
    options.hintColor = argb(AuthStyle::dialogFieldHint);
    options.labelColor = argb(AuthStyle::dialogFieldLabel);
    options.borderColor = argb(AuthStyle::dialogFieldBorder);
    options.borderRadius = BorderRadius::all(AuthStyle::cardRadius);
    return options;
}

} // namespace

// Members are initialised in the order the class declares them, and some depend on earlier ones:
// the panel reads the address back from m_controller because email has been moved from, and each
// field needs its text controller. Keep that order when adding members.
ForgotPasswordDialog::ForgotPasswordDialog(QString email, QWidget* parent)
    : GlassDialogCard(parent)
    , m_controller(new PasswordResetController(std::move(email), this))
    , m_newPassword(new TextEditingController(QString(), this))
    , m_confirmPassword(new TextEditingController(QString(), this))
    , m_panel(new CodeEntryPanel(m_controller->email(),
          { .badgeIcon = MaterialIcon::lock_reset,
              .badgeColor = AuthStyle::resetBadge,
              .title = QStringLiteral("Change password"),
              .titleName = QStringLiteral("resetTitle"),
              .emailName = QStringLiteral("resetEmail"),
              .inputRule = CodeBoxRow::InputRule::singleDigit,
              .buttonText = QStringLiteral("Change Password"),
              .buttonName = QStringLiteral("changePasswordButton") }))
    , m_newPasswordField(new AppPasswordField(m_newPassword,
          passwordOptions(QStringLiteral("New Password"), QStringLiteral("Enter new password")),
          argb(AuthStyle::dialogFieldIcon)))
    , m_confirmPasswordField(new AppPasswordField(m_confirmPassword,
          passwordOptions(QStringLiteral("Confirm Password"), QStringLiteral("Re-enter new password")),
          argb(AuthStyle::dialogFieldIcon)))
    , m_checklist(
          new PasswordChecklist(QString(), argb(AuthStyle::dialogRuleMetText), argb(AuthStyle::dialogChecklistUnmet)))
{
    setObjectName(QStringLiteral("forgotPasswordDialog"));
    m_newPasswordField->setObjectName(QStringLiteral("newPasswordField"));
    m_confirmPasswordField->setObjectName(QStringLiteral("confirmPasswordField"));
    // The password starts empty, so the checklist starts hidden; updatePasswordValidation() shows
    // it with the first character.
    m_checklist->hide();
    m_panel->addField(m_newPasswordField);
    m_panel->addField(m_confirmPasswordField);
    m_panel->addField(m_checklist);
    body()->addWidget(m_panel);
    // Room the card has beyond its content stays below it.
    body()->addStretch(1);

    // The confirmation field has no such connection: its text is not read here until the button is
    // pressed.
    connect(m_newPassword, &TextEditingController::textChanged, this, &ForgotPasswordDialog::updatePasswordValidation);
    // Nothing is checked at this point; the code and both passwords go to the controller as typed,
    // even when empty or different.
    connect(m_panel, &CodeEntryPanel::buttonPressed, this, [this] {
        m_controller->verifyCodeAndResetPassword(m_panel->code(), m_newPassword->text(), m_confirmPassword->text());
    });
    connect(m_panel, &CodeEntryPanel::resendPressed, m_controller, &PasswordResetController::resendCode);
    connect(m_controller, &PasswordResetController::loadingChanged, m_panel, &CodeEntryPanel::setBusy);
    connect(m_controller, &PasswordResetController::codeSent, this, &ForgotPasswordDialog::codeSent);
    connect(m_controller, &PasswordResetController::notice, this,
        [this](AppNotices::Kind kind, const QString& text) { AuthToast::show(this, kind, text); });
    connect(m_controller, &PasswordResetController::finished, this, &ForgotPasswordDialog::closeDialog);
    // Gives the panel its roomy layout until the window is known. The first showEvent() reports
    // the real compact state in any case, so a wrong guess here does not last.
    layoutChanged(false);

    // The first code is asked for once the dialog stands on its route, so that a failure can
    // close it.
    QMetaObject::invokeMethod(
        this, [this] { m_controller->sendResetCode(); }, Qt::QueuedConnection);
}

ForgotPasswordDialog::~ForgotPasswordDialog() = default;

// The dialog is created without a parent and handed to present(), which deletes it if there is no
// navigator. The address is taken by value because a coroutine can outlive its caller's variables.
QCoro::Task<QVariant> ForgotPasswordDialog::show(QWidget* context, QString email)
{
    const QVariant result = co_await present(context, new ForgotPasswordDialog(std::move(email)));
    co_return result;
}

const QString& ForgotPasswordDialog::email() const
{
    return m_controller->email();
}

bool ForgotPasswordDialog::isLoading() const
{
    return m_controller->isLoading();
}

bool ForgotPasswordDialog::canResend() const
{
    return m_panel->canResend();
}

int ForgotPasswordDialog::resendCountdown() const
{
    return m_panel->resendCountdown();
}

CodeBoxRow* ForgotPasswordDialog::codeBoxes() const
{
    return m_panel->codeBoxes();
}

AppButton* ForgotPasswordDialog::changeButton() const
{
    return m_panel->button();
}

AppTextButton* ForgotPasswordDialog::resendButton() const
{
    return m_panel->resendButton();
}

// The panel changes its spacing first, then the cached layout sizes are dropped, so that
// fitToParent() measures the new content. When called from the constructor without a parent, the
// fitting does nothing.
void ForgotPasswordDialog::layoutChanged(bool compact)
{
    m_panel->setCompact(compact);
    body()->invalidate();
    fitToParent();
}

void ForgotPasswordDialog::showEvent(QShowEvent* event)
{
    GlassDialogCard::showEvent(event);
    // The flag is cleared on use, so showing the dialog again later does not pull the focus back
    // to the first box.
    if (m_focusWhenShown) {
        m_focusWhenShown = false;
        m_panel->codeBoxes()->focusBox(0);
    }
}

// Each sent code restarts the resend countdown, but only the first one moves the focus; after a
// resend the user keeps their place. If the card is not visible yet, the move is left to
// showEvent().
void ForgotPasswordDialog::codeSent(bool first)
{
    m_panel->startCountdown();
    if (!first)
        return;
    if (isVisible())
        m_panel->codeBoxes()->focusBox(0);
    else
        m_focusWhenShown = true;
}

void ForgotPasswordDialog::updatePasswordValidation()
{
    const QString password = m_newPassword->text();
    m_rules = PasswordRules::of(password);
    m_checklist->setRules(m_rules);
    const bool show = !password.isEmpty();
    // isVisibleTo(this) ignores whether the dialog itself is on screen, so the comparison also
    // holds before it is shown. Going from "" to "a" shows the list and refits the card; going
    // from "a" to "ab" updates the rules without a resize.
    if (m_checklist->isVisibleTo(this) != show) {
        m_checklist->setVisible(show);
        fitToParent();
    }
}
