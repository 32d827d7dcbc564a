/*
 * Shows the e-mail, password and sign-up steps as one form and keeps it in line with an
 * EmailAuthController. buildView() makes the form's widgets once; after that the controller's
 * changed signal runs refresh(), which copies the controller's state into them and hides what the
 * current mode does not use. The main button calls submit() on the controller, while back, Escape
 * and the change of address ask the owner for a mode through m_onModeChange, and the step changes
 * when setAuthMode() is called in answer. Callbacks given to dialogs and screens opened here use
 * guarded pointers, as those can outlast the flow.
 */
#include "app/features/auth/unified_auth_flow.h"

#include "app/api/auth_api.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/auth/auth_error_card.h"
#include "app/features/auth/auth_flow_header.h"
#include "app/features/auth/auth_style.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/features/auth/auth_toast.h"
#include "app/features/auth/email_auth_controller.h"
#include "app/features/auth/email_step_view.h"
#include "app/features/auth/forgot_password_dialog.h"
#include "app/features/auth/glass_verification_dialog.h"
#include "app/features/auth/password_checklist.h"
#include "app/features/auth/password_step_view.h"
#include "app/features/auth/phone_verification_screen.h"
#include "app/features/auth/post_auth_gate.h"
#include "app/features/auth/remembered_email_row.h"
#include "app/features/auth/signup_step_view.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"
#include "packages/design_system/atoms/inputs/app_password_field.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"
#include "packages/design_system/foundation/keyboard_focus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

// Back from the phone step of a new account: signed out, on a fresh sign-in screen, never on an
// empty window.
QCoro::Task<> backToSignIn(std::shared_ptr<QPointer<QWidget>> screen)
{
    // The screen is read from the holder after the logout, not before: if it was destroyed during
    // the wait, its QPointer is null and no navigation happens. Passing the holder by value keeps
    // it alive across the wait.
    co_await AuthApi::logout();
    if (QWidget* context = *screen)
        appNavigator().pushAndRemoveUntil(context, new UnifiedAuthScreen);
}

// Shows or hides widget; a field that leaves the form takes its message with it.
void showInForm(QWidget* widget, bool visible)
{
    // findChildren() returns descendants but not the widget itself, hence the separate check for a
    // widget that is a field. A field shown again later then starts without its old message.
    if (!visible) {
        for (AppTextField* field : widget->findChildren<AppTextField*>())
            field->clearError();
        if (auto* field = qobject_cast<AppTextField*>(widget))
            field->clearError();
    }
    widget->setVisible(visible);
}

} // namespace

// The controller is made in the initializer list because buildView() hands it to the step views.
// As a child of this widget it is deleted along with it.
UnifiedAuthFlow::UnifiedAuthFlow(AuthMode authMode, std::optional<QString> email, ModeChange onModeChange,
    std::function<void()> onSuccess, QWidget* parent)
    : QWidget(parent)
    , m_controller(new EmailAuthController(authMode, std::move(email), this))
    , m_onModeChange(std::move(onModeChange))
    , m_onSuccess(std::move(onSuccess))
{
    setObjectName(QStringLiteral("unifiedAuthFlow"));
    // The widgets have to exist before a signal can run refresh(), which uses them without null
    // checks.
    buildView();
    m_controller->setFormCheck([this] { return validateForm(); });
    connect(m_controller, &EmailAuthController::changed, this, &UnifiedAuthFlow::refresh);
    // A request is only passed on here; the step changes once the owner answers with
    // setAuthMode().
    connect(
        m_controller, &EmailAuthController::modeRequested, this, [this](AuthMode mode, std::optional<QString> address) {
            if (m_onModeChange)
                m_onModeChange(mode, std::move(address));
        });
    connect(m_controller, &EmailAuthController::signedIn, this, [this] {
        if (m_onSuccess)
            m_onSuccess();
    });
    connect(m_controller, &EmailAuthController::notice, this,
        [this](AppNotices::Kind kind, const QString& text) { AuthToast::show(this, kind, text); });
    connect(m_controller, &EmailAuthController::verificationRequested, this, &UnifiedAuthFlow::showVerificationDialog);
    connect(
        m_controller, &EmailAuthController::phoneVerificationRequested, this, &UnifiedAuthFlow::openPhoneVerification);
    connect(m_controller, &EmailAuthController::passwordResetRequested, this,
        [this](const QString& address) { ForgotPasswordDialog::show(this, address); });
    // Fills in the starting state, as a changed signal raised before the connection would have
    // gone unheard.
    refresh();
    // Asked only when the flow opens on the e-mail step, and after the connections, so that
    // signals it raises are heard.
    if (authMode == AuthMode::email)
        m_controller->checkBiometricAvailability();
}

UnifiedAuthFlow::~UnifiedAuthFlow() = default;

AuthMode UnifiedAuthFlow::authMode() const
{
    return m_controller->authMode();
}

bool UnifiedAuthFlow::isLoading() const
{
    return m_controller->isLoading();
}

GlassVerificationDialog* UnifiedAuthFlow::verificationDialog() const
{
    // Held in a QPointer, so this turns null by itself when the dialog is destroyed; callers have
    // to check it.
    return m_verificationDialog;
}

TextEditingController* UnifiedAuthFlow::emailController() const
{
    return m_controller->emailText();
}

TextEditingController* UnifiedAuthFlow::passwordController() const
{
    return m_controller->passwordText();
}

TextEditingController* UnifiedAuthFlow::firstNameController() const
{
    return m_controller->firstNameText();
}

TextEditingController* UnifiedAuthFlow::lastNameController() const
{
    return m_controller->lastNameText();
}

void UnifiedAuthFlow::setAuthMode(AuthMode authMode, std::optional<QString> email)
{
    // The controller takes the new mode before the focus moves, since the first field depends on
    // the step. A flow not yet visible gets its focus from showEvent() instead.
    m_controller->setAuthMode(authMode, std::move(email));
    // Each step opens ready for typing.
    if (isVisible())
        KeyboardFocus::focusFirstField(this);
}

// ---- the view ----

void UnifiedAuthFlow::buildView()
{
    // Sends no address, which leaves the owner's remembered one as it is. The connections below
    // capture this lambda by copy, because the local is gone when they fire.
    const auto requestMode = [this](AuthMode mode) {
        if (m_onModeChange)
            m_onModeChange(mode, std::nullopt);
    };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_header = new AuthFlowHeader(this);
    connect(m_header, &AuthFlowHeader::backPressed, this, [requestMode] { requestMode(AuthMode::initial); });
    outer->addWidget(m_header);
    outer->addSpacing(AuthStyle::flowHeaderGap);
    // Starts at zero; refresh() gives it a height in the initial mode, where the header is hidden.
    // The layout owns the spacer, and the member is kept to resize it.
    m_initialGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    outer->addSpacerItem(m_initialGap);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("authFlowScroll"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("authFlowContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(AuthStyle::flowPadding);
    column->setSpacing(0);
    setClearScrollContent(m_scroll, content);
    // The scroll area takes the remaining height, so the header above it stays in place while the
    // form scrolls.
    outer->addWidget(m_scroll, 1);

    // Also zero at first: resizeEvent() sets it from the window's height.
    m_topGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(m_topGap);
    m_title = new StyledText(QString(), AuthTextStyles::title(AuthStyle::flowTitleSize), content);
    m_title->setObjectName(QStringLiteral("authTitle"));
    m_subtitle = new StyledText(QString(), AuthTextStyles::subtitle(AuthStyle::flowSubtitleSize), content);
    m_subtitle->setObjectName(QStringLiteral("authSubtitle"));
    column->addWidget(m_title);
    column->addSpacing(AuthStyle::flowTitleGap);
    column->addWidget(m_subtitle);
    column->addSpacing(AuthStyle::flowSubtitleGap);

    auto* form = new QVBoxLayout;
    form->setSpacing(AuthStyle::formSpacing);
    column->addLayout(form);
    column->addStretch(1);

    // The step views stand in the form together from the start, and refresh() hides those not in
    // use. A hidden widget takes no room in a layout, so the visible step closes up to the title,
    // and typed text survives a change of step because nothing is rebuilt.
    m_emailStep = new EmailStepView(m_controller, content);
    form->addWidget(m_emailStep);
    // The remembered address, read-only, in the later steps.
    m_emailRow = new RememberedEmailRow(content);
    connect(m_emailRow, &RememberedEmailRow::changePressed, this, [requestMode] { requestMode(AuthMode::email); });
    form->addWidget(m_emailRow);
    m_passwordStep = new PasswordStepView(m_controller, content);
    form->addWidget(m_passwordStep);
    m_signupStep = new SignUpStepView(m_controller, content);
    form->addWidget(m_signupStep);

    m_errorCard = new AuthErrorCard(content);
    form->addWidget(m_errorCard);
    // One button serves the steps: refresh() changes its text, and what submit() does is left to
    // the controller.
    m_primaryButton = new AppButton(
        QString(), [this] { m_controller->submit(); }, false, false, ButtonSize::large, true);
    m_primaryButton->setObjectName(QStringLiteral("primaryButton"));
    m_primaryButton->setFixedHeight(AuthStyle::primaryButtonHeight);
    form->addWidget(m_primaryButton);
    m_forgotPasswordButton = new AppTextButton(
        QStringLiteral("Forgot password?"), [this] { m_controller->requestPasswordReset(); }, false, ButtonSize::medium,
        argb(AuthStyle::onPage), content);
    m_forgotPasswordButton->setObjectName(QStringLiteral("forgotPasswordButton"));
    form->addWidget(m_forgotPasswordButton, 0, Qt::AlignHCenter);
}

// Works out the whole view from the controller and keeps no state of its own, so it can run after
// any change and as often as needed.
void UnifiedAuthFlow::refresh()
{
    const AuthMode mode = m_controller->authMode();
    const bool stepped = mode != AuthMode::initial;
    m_header->setVisible(stepped);
    m_initialGap->changeSize(0, stepped ? 0 : AuthStyle::flowInitialGap, QSizePolicy::Minimum, QSizePolicy::Fixed);

    // Stays as it is for the e-mail step and the initial mode; the other two replace it.
    QString primaryText = QStringLiteral("Continue");
    switch (mode) {
    case AuthMode::email:
        m_title->setText(QStringLiteral("Let's get started"));
        m_subtitle->setText(QStringLiteral("We'll check if you have an account"));
        m_header->setStepText(QStringLiteral("1 of 2"));
        break;
    case AuthMode::password:
        m_title->setText(QStringLiteral("Welcome back!"));
        m_subtitle->setText(QStringLiteral("Enter your password to continue"));
        m_header->setStepText(QStringLiteral("2 of 2"));
        primaryText = QStringLiteral("Sign In");
        break;
    case AuthMode::signup:
        m_title->setText(QStringLiteral("Create your account"));
        m_subtitle->setText(QStringLiteral("Let's get you started with Talvio"));
        m_header->setStepText(QStringLiteral("2 of 2"));
        primaryText = QStringLiteral("Create Account");
        break;
    case AuthMode::initial:
        m_title->setText(QString());
        m_subtitle->setText(QString());
        m_header->setStepText(QString());
        break;
    }
    m_primaryButton->setText(primaryText);

    const bool emailStep = mode == AuthMode::email;
    showInForm(m_emailStep, emailStep);
    m_emailStep->refresh();
    const std::optional<QString>& email = m_controller->email();
    // The e-mail step has its own field for the address, so the row is left out there. In the
    // other modes both a missing and an empty address hide it.
    showInForm(m_emailRow, !emailStep && email.has_value() && !email->isEmpty());
    m_emailRow->setEmail(email.value_or(QString()));
    showInForm(m_passwordStep, mode == AuthMode::password);
    showInForm(m_signupStep, mode == AuthMode::signup);
    // Within the sign-up step the checklist has a condition of its own: it shows only while the
    // password is not empty.
    showInForm(m_signupStep->checklist(), !m_controller->passwordText()->text().isEmpty());
    m_signupStep->checklist()->setRules(m_controller->passwordRules());
    const std::optional<QString>& error = m_controller->errorMessage();
    // No value hides the card, and the next line empties its text, so an old message cannot come
    // back with it.
    showInForm(m_errorCard, error.has_value());
    m_errorCard->setMessage(error.value_or(QString()));
    m_primaryButton->setLoading(m_controller->isLoading());
    showInForm(m_forgotPasswordButton, mode == AuthMode::password);
}

void UnifiedAuthFlow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The gap is a share of the window's height, not the flow's, with the fraction cut off: a
    // share of 0.1, say, in a window 805 high gives 80.
    const int screenHeight = window() ? window()->height() : height();
    m_topGap->changeSize(
        0, static_cast<int>(screenHeight * AuthStyle::flowTopShare), QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_emailStep->refresh();
    // Resizing a spacer does not notify its layout, so the layout has to be told to compute again,
    // or the old gap could stay.
    if (QLayout* layout = m_scroll->widget()->layout())
        layout->invalidate();
}

void UnifiedAuthFlow::keyPressEvent(QKeyEvent* event)
{
    // Escape is the header's back arrow.
    if (event->key() == Qt::Key_Escape && m_controller->authMode() != AuthMode::initial) {
        // Accepted on auto-repeat too, so a held key asks once and its repeats do not travel on to
        // a parent. In the initial mode Escape is left to the base class.
        event->accept();
        if (!event->isAutoRepeat() && m_onModeChange)
            m_onModeChange(AuthMode::initial, std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void UnifiedAuthFlow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored;
    // the focus then stays where the user left it.
    if (!event->spontaneous())
        KeyboardFocus::focusFirstField(this);
}

void UnifiedAuthFlow::mousePressEvent(QMouseEvent* event)
{
    // A press arrives here when no child has taken it, so a click beside the fields ends the
    // typing. Focus outside this flow is left alone.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    event->accept();
}

bool UnifiedAuthFlow::validateForm()
{
    bool valid = true;
    for (AppTextField* field : { m_emailStep->emailField(), m_passwordStep->passwordField()->field(),
             m_signupStep->passwordField()->field(), m_signupStep->firstNameField(), m_signupStep->lastNameField() }) {
        // isVisibleTo(this) asks whether the field would show if the flow did, so the fields of
        // hidden steps are skipped even while the flow itself is off screen. The &= does not stop
        // at the first failure: with two faulty fields in the sign-up step, both are validated.
        // With no visible field the result is true.
        if (field->isVisibleTo(this))
            valid &= field->validate();
    }
    return valid;
}

// ---- what the controller asks for ----

void UnifiedAuthFlow::showVerificationDialog(const QString& email)
{
    // The dialog's callbacks may run after the flow and its controller are gone; they then find
    // null and do nothing.
    QPointer<EmailAuthController> controller = m_controller;
    // The close callback is needed to construct the very dialog it closes, so it captures a holder
    // that is filled right after construction. The QPointer inside does not keep the dialog alive.
    auto dialogRef = std::make_shared<QPointer<GlassVerificationDialog>>();
    auto* dialog = new GlassVerificationDialog(
        email,
        [controller, email](const QString& code) {
            if (controller)
                controller->verifyCode(email, code);
        },
        [dialogRef] {
            if (GlassVerificationDialog* open = *dialogRef)
                open->closeDialog();
        },
        [controller, email] {
            if (controller)
                controller->resendVerificationCode(email);
        });
    *dialogRef = dialog;
    m_verificationDialog = dialog;
    // With the dialog as context object these connections end when it is destroyed, so the raw
    // pointer in the lambda is not used after that.
    connect(m_controller, &EmailAuthController::verificationClosed, dialog, [dialog] { dialog->closeDialog(); });
    connect(m_controller, &EmailAuthController::verificationRetryAllowed, dialog, &GlassVerificationDialog::allowRetry);
    GlassDialogCard::present(this, dialog);
}

void UnifiedAuthFlow::openPhoneVerification(const QString& userId, const QString& token, bool replaceWholeStack)
{
    // Prefers the navigator that holds this flow and falls back to the application's; with
    // neither, no screen is created.
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator)
        return;
    // Same kind of holder as for the dialog. The callbacks capture neither this nor the
    // controller, because the push below takes away the flow's own route and may destroy the flow.
    auto screenRef = std::make_shared<QPointer<QWidget>>();
    auto* screen = new PhoneVerificationScreen(
        userId, token,
        [screenRef] {
            if (QWidget* context = *screenRef)
                PostAuthGate::navigate(context);
        },
        [screenRef] { backToSignIn(screenRef); });
    *screenRef = screen;
    // The holder is filled before the screen is pushed, so its callbacks can find it from the
    // start.
    if (replaceWholeStack)
        navigator->pushAndRemoveUntil(screen, Navigator::never());
    else
        navigator->pushReplacement(screen);
}
