#include "app/features/auth/unified_auth_flow.h"

#include "app/api/auth_api.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/wrap_layout.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/features/auth/forgot_password_dialog.h"
#include "app/features/auth/glass_verification_dialog.h"
#include "app/features/auth/invite_referral.h"
#include "app/features/auth/password_checklist.h"
#include "app/features/auth/phone_verification_screen.h"
#include "app/features/auth/post_auth_gate.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/platform/auth_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/user_lookup_service.h"
#include "app/services/api/user_service.h"
#include "app/services/biometric_auth_service.h"
#include "app/services/storage_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/jwt_decoder.h"
#include "app/utils/preferences.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/atoms/buttons/app_icon_button.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"
#include "packages/design_system/atoms/inputs/app_password_field.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "packages/design_system/molecules/feedback/app_toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

const QString kLookupFailed = QStringLiteral("Unable to verify email. Please try again.");
const QString kEmailRequiredForVerification = QStringLiteral("Email is required for verification");

void unifiedAuthFlowLog(const QString& line)
{
    qDebug().noquote() << "[UnifiedAuthFlow] " + line;
}

void unifiedAuthFlowTrack(const QString& event, const QVariantMap& properties = {})
{
    mixpanelAnalytics().track(event, properties);
}

AuthClientPlugin& authClient(const char* operation)
{
    return PluginRegistry::instance().require<AuthClientPlugin>(QString::fromLatin1(operation));
}

// The address an ID token was issued for; empty when the token does not say.
QString emailOf(const QString& idToken)
{
    try {
        const Json payload = JwtDecoder::payload(idToken);
        const auto it = payload.find("email");
        if (it != payload.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    } catch (...) {
    }
    return {};
}

// The ID token of a session already signed in on this device for email, or none when no one is
// signed in. A session of another account, or one whose tokens can no longer be had, is signed
// out first: the address and password typed decide who signs in.
QCoro::Task<std::optional<QString>> signedInTokenFor(AuthClientPlugin& client, QString email)
{
    const AuthSession session = co_await UserSession::instance().fetchSession(false);
    if (!session.isSignedIn)
        co_return std::nullopt;
    if (session.userPoolTokens) {
        const QString token = session.userPoolTokens->idToken;
        if (emailOf(token).compare(email, Qt::CaseInsensitive) == 0)
            co_return token;
    }
    unifiedAuthFlowLog(QStringLiteral("Another session was signed in on this device; signing it out"));
    co_await client.signOut();
    co_return std::nullopt;
}

QCoro::Task<QString> currentIdToken()
{
    const AuthSession session = co_await UserSession::instance().fetchSession(false);
    co_return session.requireUserPoolTokens().idToken;
}

// Back from the phone step of a new account: signed out, on a fresh sign-in screen, never on an
// empty window.
QCoro::Task<> backToSignIn(std::shared_ptr<QPointer<QWidget>> screen)
{
    co_await AuthApi::logout();
    if (QWidget* context = *screen)
        appNavigator().pushAndRemoveUntil(context, new UnifiedAuthScreen);
}

void styleLabel(QLabel* label, const TextStyle& style)
{
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

QPixmap iconImage(MaterialIcon icon, const QColor& color)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    MaterialIcons::paint(painter, QRectF(0, 0, 48, 48), icon, color);
    painter.end();
    return pixmap;
}

// A horizontal hairline.
QWidget* rule(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(0x40FFFFFF));
    line->setPalette(palette);
    return line;
}

} // namespace

const QStringList UnifiedAuthFlow::kEmailDomains = {
    QStringLiteral("@gmail.com"),
    QStringLiteral("@outlook.com"),
    QStringLiteral("@yahoo.com"),
    QStringLiteral("@icloud.com"),
};

const QRegularExpression& UnifiedAuthFlow::emailPattern()
{
    // Anchored at both ends of the text (a trailing newline does not pass either); \w is ASCII.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([\w.\-]+@([\w\-]+\.)+[\w\-]{2,4})")));
    return pattern;
}

QString UnifiedAuthFlow::getAuthErrorMessage(const AuthException& error)
{
    if (error.is("UsernameExistsException"))
        return QStringLiteral("An account with this email already exists");
    if (error.is("UserNotFoundException"))
        return QStringLiteral("No account found with this email");
    if (error.is("UserNotConfirmedException"))
        return QStringLiteral("Please verify your email first");
    if (error.is("LimitExceededException"))
        return QStringLiteral("Too many attempts. Please try again later");
    if (error.is("InvalidPasswordException"))
        return QStringLiteral("Password does not meet requirements");
    if (error.message().contains(QLatin1String("Incorrect username or password")))
        return QStringLiteral("Incorrect password");
    return error.message();
}

UnifiedAuthFlow::UnifiedAuthFlow(AuthMode authMode, std::optional<QString> email, ModeChange onModeChange,
    std::function<void()> onSuccess, QWidget* parent)
    : QWidget(parent)
    , m_authMode(authMode)
    , m_email(std::move(email))
    , m_onModeChange(std::move(onModeChange))
    , m_onSuccess(std::move(onSuccess))
    , m_emailController(new TextEditingController(m_email.value_or(QString()), this))
    , m_passwordController(new TextEditingController(QString(), this))
    , m_firstNameController(new TextEditingController(QString(), this))
    , m_lastNameController(new TextEditingController(QString(), this))
{
    setObjectName(QStringLiteral("unifiedAuthFlow"));
    buildView();
    connect(
        m_passwordController, &TextEditingController::textChanged, this, &UnifiedAuthFlow::updatePasswordValidation);
    connect(
        m_emailController, &TextEditingController::textChanged, this, &UnifiedAuthFlow::updateEmailDomainSuggestions);
    updateEmailDomainSuggestions();
    refresh();
    if (m_authMode == AuthMode::email)
        checkBiometricAvailability();
}

UnifiedAuthFlow::~UnifiedAuthFlow() = default;

GlassVerificationDialog* UnifiedAuthFlow::verificationDialog() const
{
    return m_verificationDialog;
}

// ---- the view ----

void UnifiedAuthFlow::buildView()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("authFlowHeader"));
    auto* headerColumn = new QVBoxLayout(m_header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(0);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(8, 8, 24, 8);
    auto* back = new AppIconButton(
        MaterialIcon::arrow_back_ios_new, [this] { requestMode(AuthMode::initial, {}); }, ButtonSize::medium, Qt::white,
        m_header);
    back->setObjectName(QStringLiteral("backButton"));
    m_stepCounter = new QLabel(m_header);
    m_stepCounter->setObjectName(QStringLiteral("stepCounter"));
    styleLabel(m_stepCounter, AuthTextStyles::caption(14, 500, 0.8));
    headerRow->addWidget(back);
    headerRow->addStretch();
    headerRow->addWidget(m_stepCounter);
    headerColumn->addLayout(headerRow);
    headerColumn->addWidget(rule(m_header));
    outer->addWidget(m_header);
    outer->addSpacing(8);
    m_initialGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    outer->addSpacerItem(m_initialGap);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("authFlowScroll"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("authFlowContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(0);
    setClearScrollContent(m_scroll, content);
    outer->addWidget(m_scroll, 1);

    m_topGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(m_topGap);
    m_title = new StyledText(QString(), AuthTextStyles::title(28), content);
    m_title->setObjectName(QStringLiteral("authTitle"));
    m_subtitle = new StyledText(QString(), AuthTextStyles::subtitle(15), content);
    m_subtitle->setObjectName(QStringLiteral("authSubtitle"));
    column->addWidget(m_title);
    column->addSpacing(8);
    column->addWidget(m_subtitle);
    column->addSpacing(32);

    auto* form = new QVBoxLayout;
    form->setSpacing(16);
    column->addLayout(form);
    column->addStretch(1);

    // The address.
    AppTextField::Options emailOptions;
    emailOptions.hint = QStringLiteral("Email address");
    emailOptions.keyboardType = TextInputType::emailAddress;
    emailOptions.textInputAction = TextInputAction::next;
    emailOptions.autofillHints = { QStringLiteral("email") };
    emailOptions.onSubmitted = [this](const QString&) { handleSubmit(); };
    emailOptions.validator = [](const QString& value) -> std::optional<QString> {
        if (value.isEmpty())
            return QStringLiteral("Please enter your email");
        if (!emailPattern().match(value).hasMatch())
            return QStringLiteral("Please enter a valid email address");
        return std::nullopt;
    };
    m_emailField = new AppTextField(m_emailController, emailOptions, content);
    m_emailField->setObjectName(QStringLiteral("emailField"));
    form->addWidget(m_emailField);

    m_domainChips = new QWidget(content);
    m_domainChips->setObjectName(QStringLiteral("domainSuggestions"));
    auto* chips = new WrapLayout(m_domainChips, 8, 8);
    for (const QString& domain : kEmailDomains) {
        auto* chip = new QPushButton(domain, m_domainChips);
        chip->setObjectName(QStringLiteral("domainChip"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255, 255, 255, 38); color: white; "
                                           "border: 1px solid rgba(255, 255, 255, 64); border-radius: 16px; "
                                           "padding: 6px 12px; font-size: 13px; }"));
        connect(chip, &QPushButton::clicked, this, [this, domain] {
            m_emailController->setText(m_emailController->text() + domain);
            if (auto* edit = qobject_cast<QLineEdit*>(m_emailField->editor()))
                edit->setCursorPosition(static_cast<int>(edit->text().size()));
            m_showDomainSuggestions = false;
            refresh();
        });
        chips->addWidget(chip);
    }
    form->addWidget(m_domainChips);

    m_biometricBlock = new QWidget(content);
    m_biometricBlock->setObjectName(QStringLiteral("biometricBlock"));
    auto* biometricColumn = new QVBoxLayout(m_biometricBlock);
    biometricColumn->setContentsMargins(0, 8, 0, 0);
    biometricColumn->setSpacing(16);
    auto* divider = new QHBoxLayout;
    auto* orLabel = new QLabel(QStringLiteral("or"), m_biometricBlock);
    styleLabel(orLabel, AuthTextStyles::caption(13, 400, 0.7));
    divider->addWidget(rule(m_biometricBlock), 1, Qt::AlignVCenter);
    divider->addWidget(orLabel);
    divider->addWidget(rule(m_biometricBlock), 1, Qt::AlignVCenter);
    biometricColumn->addLayout(divider);
    m_biometricButton = new QPushButton(QStringLiteral("Sign in with Fingerprint"), m_biometricBlock);
    m_biometricButton->setObjectName(QStringLiteral("biometricButton"));
    m_biometricButton->setCursor(Qt::PointingHandCursor);
    m_biometricButton->setIconSize(QSize(22, 22));
    QIcon fingerprint(iconImage(MaterialIcon::fingerprint, Qt::white));
    fingerprint.addPixmap(iconImage(MaterialIcon::fingerprint, QColor::fromRgba(0x5AFFFFFF)), QIcon::Disabled);
    m_biometricButton->setIcon(fingerprint);
    m_biometricButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: white; border: 1.5px solid rgba(255, 255, 255, 153); "
        "border-radius: 14px; font-size: 15px; font-weight: 600; } "
        "QPushButton:disabled { color: rgba(255, 255, 255, 90); border-color: rgba(255, 255, 255, 70); }"));
    connect(m_biometricButton, &QPushButton::clicked, this, [this] { handleBiometricLogin(); });
    biometricColumn->addWidget(m_biometricButton);
    form->addWidget(m_biometricBlock);

    // The remembered address, read-only, in the later steps.
    m_emailRow = new QWidget(content);
    m_emailRow->setObjectName(QStringLiteral("emailRow"));
    m_emailRow->setAttribute(Qt::WA_StyledBackground);
    m_emailRow->setStyleSheet(
        QStringLiteral("#emailRow { background: rgba(255, 255, 255, 31); border-radius: 12px; }"));
    auto* emailRowLayout = new QHBoxLayout(m_emailRow);
    emailRowLayout->setContentsMargins(16, 6, 8, 6);
    emailRowLayout->setSpacing(12);
    emailRowLayout->addWidget(new MaterialIconView(MaterialIcon::mail_outline, 20, Qt::white, m_emailRow));
    m_emailRowText = new QLabel(m_emailRow);
    m_emailRowText->setObjectName(QStringLiteral("emailRowText"));
    styleLabel(m_emailRowText, AuthTextStyles::caption(15, 500));
    emailRowLayout->addWidget(m_emailRowText, 1);
    auto* change = new AppTextButton(
        QStringLiteral("Change"), [this] { requestMode(AuthMode::email, {}); }, false, ButtonSize::small, Qt::white,
        m_emailRow);
    change->setObjectName(QStringLiteral("changeEmailButton"));
    emailRowLayout->addWidget(change);
    form->addWidget(m_emailRow);

    // The password: one field per step, both on the same text, since their hints, checks and
    // Enter keys differ.
    AppTextField::Options passwordOptions;
    passwordOptions.hint = QStringLiteral("Enter your password");
    passwordOptions.textInputAction = TextInputAction::done;
    passwordOptions.onSubmitted = [this](const QString&) { handleSubmit(); };
    passwordOptions.validator = [](const QString& value) -> std::optional<QString> {
        if (value.isEmpty())
            return QStringLiteral("Please enter your password");
        return std::nullopt;
    };
    m_passwordField = new AppPasswordField(m_passwordController, passwordOptions, std::nullopt, content);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    form->addWidget(m_passwordField);
    AppTextField::Options signupPasswordOptions;
    signupPasswordOptions.hint = QStringLiteral("Create a secure password");
    signupPasswordOptions.textInputAction = TextInputAction::next;
    signupPasswordOptions.validator = [](const QString& value) -> std::optional<QString> {
        if (value.isEmpty())
            return QStringLiteral("Please enter your password");
        if (value.size() < PasswordRules::kMinLength)
            return QStringLiteral("Password must be at least 8 characters");
        return std::nullopt;
    };
    m_signupPasswordField = new AppPasswordField(m_passwordController, signupPasswordOptions, std::nullopt, content);
    m_signupPasswordField->setObjectName(QStringLiteral("signupPasswordField"));
    form->addWidget(m_signupPasswordField);

    m_nameRow = new QWidget(content);
    m_nameRow->setObjectName(QStringLiteral("nameRow"));
    auto* names = new QHBoxLayout(m_nameRow);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(12);
    const auto required = [](const QString& value) -> std::optional<QString> {
        if (value.trimmed().isEmpty())
            return QStringLiteral("Required");
        return std::nullopt;
    };
    AppTextField::Options firstNameOptions;
    firstNameOptions.hint = QStringLiteral("First name");
    firstNameOptions.keyboardType = TextInputType::name;
    firstNameOptions.textInputAction = TextInputAction::next;
    firstNameOptions.validator = required;
    m_firstNameField = new AppTextField(m_firstNameController, firstNameOptions, m_nameRow);
    m_firstNameField->setObjectName(QStringLiteral("firstNameField"));
    AppTextField::Options lastNameOptions = firstNameOptions;
    lastNameOptions.hint = QStringLiteral("Last name");
    lastNameOptions.textInputAction = TextInputAction::done;
    lastNameOptions.onSubmitted = [this](const QString&) { handleSubmit(); };
    m_lastNameField = new AppTextField(m_lastNameController, lastNameOptions, m_nameRow);
    m_lastNameField->setObjectName(QStringLiteral("lastNameField"));
    names->addWidget(m_firstNameField, 1, Qt::AlignTop);
    names->addWidget(m_lastNameField, 1, Qt::AlignTop);
    form->addWidget(m_nameRow);

    m_checklist = new PasswordChecklist(QStringLiteral("Password requirements"), QColor::fromRgba(0xB3FFFFFF), content);
    form->addWidget(m_checklist);

    m_errorCard = new QWidget(content);
    m_errorCard->setObjectName(QStringLiteral("errorCard"));
    m_errorCard->setAttribute(Qt::WA_StyledBackground);
    m_errorCard->setStyleSheet(QStringLiteral("#errorCard { background: rgba(255, 255, 255, 240); "
                                              "border: 1px solid %1; border-radius: 12px; }")
                                   .arg(QColor::fromRgba(kErrorColor).name()));
    auto* errorLayout = new QHBoxLayout(m_errorCard);
    errorLayout->setContentsMargins(14, 12, 14, 12);
    errorLayout->setSpacing(10);
    errorLayout->addWidget(
        new MaterialIconView(MaterialIcon::error_outline, 20, QColor::fromRgba(kErrorColor), m_errorCard), 0,
        Qt::AlignTop);
    m_errorText = new QLabel(m_errorCard);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setWordWrap(true);
    styleLabel(m_errorText, AuthTextStyles::caption(14, 500).withColor(QColor::fromRgba(kErrorColor)));
    errorLayout->addWidget(m_errorText, 1);
    form->addWidget(m_errorCard);

    m_primaryButton = new AppButton(
        QString(), [this] { handleSubmit(); }, false, false, ButtonSize::large, true);
    m_primaryButton->setObjectName(QStringLiteral("primaryButton"));
    m_primaryButton->setFixedHeight(56);
    form->addWidget(m_primaryButton);

    m_forgotPasswordButton = new AppTextButton(
        QStringLiteral("Forgot password?"), [this] { showForgotPasswordDialog(); }, false, ButtonSize::medium,
        Qt::white, content);
    m_forgotPasswordButton->setObjectName(QStringLiteral("forgotPasswordButton"));
    form->addWidget(m_forgotPasswordButton, 0, Qt::AlignHCenter);
}

void UnifiedAuthFlow::refresh()
{
    const AuthMode mode = m_authMode;
    const bool stepped = mode != AuthMode::initial;
    m_header->setVisible(stepped);
    m_initialGap->changeSize(0, stepped ? 0 : 16, QSizePolicy::Minimum, QSizePolicy::Fixed);

    switch (mode) {
    case AuthMode::email:
        m_title->setText(QStringLiteral("Let's get started"));
        m_subtitle->setText(QStringLiteral("We'll check if you have an account"));
        m_stepCounter->setText(QStringLiteral("1 of 2"));
        m_primaryButton->setText(QStringLiteral("Continue"));
        break;
    case AuthMode::password:
        m_title->setText(QStringLiteral("Welcome back!"));
        m_subtitle->setText(QStringLiteral("Enter your password to continue"));
        m_stepCounter->setText(QStringLiteral("2 of 2"));
        m_primaryButton->setText(QStringLiteral("Sign In"));
        break;
    case AuthMode::signup:
        m_title->setText(QStringLiteral("Create your account"));
        m_subtitle->setText(QStringLiteral("Let's get you started with Talvio"));
        m_stepCounter->setText(QStringLiteral("2 of 2"));
        m_primaryButton->setText(QStringLiteral("Create Account"));
        break;
    case AuthMode::initial:
        m_title->setText(QString());
        m_subtitle->setText(QString());
        m_stepCounter->setText(QString());
        m_primaryButton->setText(QStringLiteral("Continue"));
        break;
    }

    const bool emailStep = mode == AuthMode::email;
    const auto show = [](QWidget* widget, bool visible) {
        if (!visible) {
            // A field that leaves the form takes its message with it.
            for (AppTextField* field : widget->findChildren<AppTextField*>())
                field->clearError();
            if (auto* field = qobject_cast<AppTextField*>(widget))
                field->clearError();
        }
        widget->setVisible(visible);
    };
    show(m_emailField, emailStep);
    show(m_domainChips, emailStep && m_showDomainSuggestions);
    show(m_biometricBlock, emailStep && m_showBiometricOption);
    const bool hasEmail = m_email.has_value() && !m_email->isEmpty();
    show(m_emailRow, !emailStep && hasEmail);
    m_emailRowText->setText(m_email.value_or(QString()));
    show(m_passwordField, mode == AuthMode::password);
    show(m_signupPasswordField, mode == AuthMode::signup);
    show(m_nameRow, mode == AuthMode::signup);
    show(m_checklist, mode == AuthMode::signup && !m_passwordController->text().isEmpty());
    m_checklist->setRules(m_passwordRules);
    show(m_errorCard, m_errorMessage.has_value());
    m_errorText->setText(m_errorMessage.value_or(QString()));
    m_primaryButton->setLoading(m_isLoading);
    show(m_forgotPasswordButton, mode == AuthMode::password);

    m_biometricButton->setEnabled(!m_isLoading);
    m_biometricButton->setFixedHeight(window()->width() > 380 ? 56 : 48);
}

void UnifiedAuthFlow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int screenHeight = window() ? window()->height() : height();
    m_topGap->changeSize(0, static_cast<int>(screenHeight * 0.08), QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_biometricButton->setFixedHeight(window()->width() > 380 ? 56 : 48);
    if (QLayout* layout = m_scroll->widget()->layout())
        layout->invalidate();
}

void UnifiedAuthFlow::mousePressEvent(QMouseEvent* event)
{
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    event->accept();
}

void UnifiedAuthFlow::setAuthMode(AuthMode authMode, std::optional<QString> email)
{
    m_authMode = authMode;
    m_email = std::move(email);
    refresh();
}

bool UnifiedAuthFlow::validateForm()
{
    bool valid = true;
    for (AppTextField* field :
        { m_emailField, m_passwordField->field(), m_signupPasswordField->field(), m_firstNameField, m_lastNameField }) {
        if (field->isVisibleTo(this))
            valid &= field->validate();
    }
    return valid;
}

QString UnifiedAuthFlow::flowEmail() const
{
    if (m_email && !m_email->isEmpty())
        return *m_email;
    return m_emailController->text();
}

void UnifiedAuthFlow::setLoading(bool loading)
{
    m_isLoading = loading;
    refresh();
}

void UnifiedAuthFlow::setErrorMessage(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    refresh();
}

void UnifiedAuthFlow::succeed()
{
    if (m_onSuccess)
        m_onSuccess();
}

void UnifiedAuthFlow::requestMode(AuthMode authMode, std::optional<QString> email)
{
    if (m_onModeChange)
        m_onModeChange(authMode, std::move(email));
}

void UnifiedAuthFlow::updatePasswordValidation()
{
    m_passwordRules = PasswordRules::of(m_passwordController->text());
    refresh();
}

void UnifiedAuthFlow::updateEmailDomainSuggestions()
{
    const QString text = m_emailController->text();
    m_showDomainSuggestions = !text.isEmpty() && !text.contains(QLatin1Char('@'));
    refresh();
}

// ---- the e-mail step ----

void UnifiedAuthFlow::handleSubmit()
{
    // One submission at a time: the Enter key of a field starts none while one runs.
    if (m_isLoading)
        return;
    switch (m_authMode) {
    case AuthMode::email:
        handleEmailLookup();
        break;
    case AuthMode::password:
        handleLogin();
        break;
    case AuthMode::signup:
        handleSignup();
        break;
    case AuthMode::initial:
        break;
    }
}

QCoro::Task<> UnifiedAuthFlow::handleEmailLookup()
{
    if (!validateForm())
        co_return;
    QPointer<UnifiedAuthFlow> self(this);
    setLoading(true);
    setErrorMessage(std::nullopt);
    const QString email = m_emailController->text().trimmed().toLower();
    unifiedAuthFlowTrack(
        QStringLiteral("email_submitted"), { { QStringLiteral("flow"), QStringLiteral("unified_auth") } });

    std::optional<QString> failure;
    try {
        const UserExistsResult result = co_await UserLookupService::checkUserExists(email);
        if (result.couldNotCheck) {
            failure = QStringLiteral("Neither the backend nor the user pool could tell whether the account exists");
        } else if (!result.exists) {
            if (self)
                self->requestMode(AuthMode::signup, email);
            unifiedAuthFlowTrack(QStringLiteral("user_exists_check"), { { QStringLiteral("exists"), false } });
        } else if (result.needsVerification) {
            if (self) {
                self->setLoading(false);
                // The address just looked up, whatever the screen remembers from an earlier visit.
                self->showVerificationDialog(email);
            }
            unifiedAuthFlowTrack(QStringLiteral("user_exists_check"),
                { { QStringLiteral("exists"), true }, { QStringLiteral("needs_verification"), true },
                    { QStringLiteral("action"), QStringLiteral("showing_verification_dialog") } });
        } else {
            if (self)
                self->requestMode(AuthMode::password, email);
            unifiedAuthFlowTrack(QStringLiteral("user_exists_check"),
                { { QStringLiteral("exists"), true }, { QStringLiteral("needs_verification"), false } });
        }
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    if (failure) {
        if (self)
            self->setErrorMessage(kLookupFailed);
        unifiedAuthFlowTrack(QStringLiteral("email_check_error"), { { QStringLiteral("error"), *failure } });
    }
    if (self)
        self->setLoading(false);
}

QCoro::Task<> UnifiedAuthFlow::checkBiometricAvailability()
{
    QPointer<UnifiedAuthFlow> self(this);
    BiometricAuthService& biometrics = BiometricAuthService::instance();
    const bool enabled = co_await biometrics.isBiometricEnabled();
    const bool supported = co_await biometrics.isDeviceSupported();
    if (!self)
        co_return;
    self->m_showBiometricOption = enabled && supported;
    self->refresh();
}

QCoro::Task<> UnifiedAuthFlow::handleBiometricLogin()
{
    if (m_isLoading)
        co_return;
    QPointer<UnifiedAuthFlow> self(this);
    setErrorMessage(std::nullopt);
    setLoading(true);
    try {
        const std::optional<QString> email = co_await BiometricAuthService::instance().tryBiometricLogin();
        if (!email) {
            if (self)
                self->setErrorMessage(QStringLiteral("Biometric authentication failed"));
            unifiedAuthFlowTrack(QStringLiteral("auth_login_biometric_failed"));
        } else {
            if (self) {
                self->m_emailController->setText(*email);
                self->requestMode(AuthMode::password, *email);
            }
            unifiedAuthFlowTrack(QStringLiteral("auth_login_biometric_succeeded"));
        }
    } catch (...) {
        if (self)
            self->setErrorMessage(QStringLiteral("Authentication error. Please try again."));
        unifiedAuthFlowTrack(QStringLiteral("auth_login_biometric_error"),
            { { QStringLiteral("error"), exceptionText(std::current_exception()) } });
    }
    if (self)
        self->setLoading(false);
}

void UnifiedAuthFlow::showForgotPasswordDialog()
{
    const QString email = flowEmail();
    if (email.isEmpty()) {
        AppToast::warning(this, QStringLiteral("Email is required"));
        return;
    }
    ForgotPasswordDialog::show(this, email);
}

// ---- password sign-in ----

QCoro::Task<> UnifiedAuthFlow::handleLogin()
{
    if (!validateForm())
        co_return;
    QPointer<UnifiedAuthFlow> self(this);
    const QString email = flowEmail();
    const QString password = m_passwordController->text();
    setLoading(true);
    setErrorMessage(std::nullopt);

    std::optional<AuthException> authError;
    std::optional<QString> otherError;
    try {
        AuthClientPlugin& client = authClient("signIn");
        if (const std::optional<QString> token = co_await signedInTokenFor(client, email)) {
            co_await UserSession::instance().saveToken(*token);
            Preferences::instance().saveEmail(email);
            if (self)
                self->succeed();
            if (self)
                self->setLoading(false);
            co_return;
        }

        unifiedAuthFlowTrack(
            QStringLiteral("auth_login_attempted"), { { QStringLiteral("method"), QStringLiteral("email") } });
        const SignInResult result = co_await client.signIn(email, password);
        if (result.isSignedIn) {
            const QString token = co_await currentIdToken();
            co_await UserSession::instance().saveToken(token);
            Preferences::instance().saveEmail(email);
            bool idFailed = false;
            try {
                const QString userId = co_await UserService::getUserId(token);
                if (!userId.isEmpty()) {
                    UserSession::instance().saveUserId(userId);
                    mixpanelAnalytics().setUserId(userId);
                    try {
                        const UserModel user = co_await UserService::getUserData(userId, token);
                        StorageService::saveUserData(user);
                    } catch (...) {
                        unifiedAuthFlowLog(
                            "Could not load the user record: " + exceptionText(std::current_exception()));
                    }
                }
            } catch (...) {
                idFailed = true;
            }
            if (idFailed) {
                try {
                    const QList<AuthUserAttribute> attributes = co_await client.fetchUserAttributes();
                    const QString sub = findAttribute(attributes, QStringLiteral("sub")).value_or(QString());
                    if (sub.isEmpty())
                        throw std::runtime_error("The user has no sub attribute");
                    UserSession::instance().saveUserId(sub);
                    mixpanelAnalytics().setUserId(sub);
                } catch (...) {
                    unifiedAuthFlowLog("Could not store the user id: " + exceptionText(std::current_exception()));
                }
            }
            unifiedAuthFlowTrack(
                QStringLiteral("auth_login_succeeded"), { { QStringLiteral("method"), QStringLiteral("email") } });
            if (self)
                self->succeed();
        } else if (self) {
            self->handleAuthNextStep(result);
        }
    } catch (const AuthException& e) {
        authError = e;
    } catch (...) {
        otherError = exceptionText(std::current_exception());
    }

    if (authError) {
        const QString message = authError->message();
        if (message.contains(QLatin1String("already signed in"))
            || message.contains(QLatin1String("already authenticated"))) {
            bool adopted = false;
            try {
                if (const std::optional<QString> token = co_await signedInTokenFor(authClient("signIn"), email)) {
                    co_await UserSession::instance().saveToken(*token);
                    Preferences::instance().saveEmail(email);
                    adopted = true;
                }
            } catch (...) {
                unifiedAuthFlowLog(
                    "Could not take over the signed-in session: " + exceptionText(std::current_exception()));
            }
            if (adopted) {
                if (self)
                    self->succeed();
                if (self)
                    self->setLoading(false);
                co_return;
            }
        }
        if (self)
            self->setErrorMessage(getAuthErrorMessage(*authError));
        unifiedAuthFlowTrack(QStringLiteral("auth_login_error"),
            { { QStringLiteral("error_type"), authError->kind() }, { QStringLiteral("error_message"), message } });
    } else if (otherError) {
        if (self)
            self->setErrorMessage(QStringLiteral("Sign in failed. Please try again."));
        unifiedAuthFlowTrack(QStringLiteral("auth_login_error"), { { QStringLiteral("error"), *otherError } });
    }
    if (self)
        self->setLoading(false);
}

void UnifiedAuthFlow::handleAuthNextStep(const SignInResult& result)
{
    QString message;
    switch (result.nextStep) {
    case AuthSignInStep::resetPassword:
        message = QStringLiteral("Password reset required");
        break;
    case AuthSignInStep::confirmSignUp:
        message = QStringLiteral("Please verify your email before signing in");
        break;
    default:
        message = QStringLiteral("Additional steps required: ") + result.nextStepName();
        break;
    }
    AppToast::warning(this, message);
}

// ---- account creation and e-mail confirmation ----

QCoro::Task<> UnifiedAuthFlow::handleSignup()
{
    if (!validateForm())
        co_return;
    QPointer<UnifiedAuthFlow> self(this);
    const QString email = flowEmail();
    const QString password = m_passwordController->text();
    const QString firstName = m_firstNameController->text();
    const QString lastName = m_lastNameController->text();
    setLoading(true);
    setErrorMessage(std::nullopt);
    unifiedAuthFlowTrack(
        QStringLiteral("auth_signup_attempted"), { { QStringLiteral("method"), QStringLiteral("email") } });

    std::optional<AuthException> authError;
    std::optional<QString> otherError;
    bool signUpCompleteAtOnce = false;
    try {
        const UserExistsResult existing = co_await UserLookupService::checkUserExists(email);
        if (existing.exists && existing.needsVerification) {
            co_await authClient("resendSignUpCode").resendSignUpCode(email);
            if (self)
                self->showVerificationDialog(email);
            unifiedAuthFlowTrack(
                QStringLiteral("auth_signup_reverification_needed"), { { QStringLiteral("email"), email } });
        } else if (existing.exists) {
            if (self)
                self->setErrorMessage(QStringLiteral("Account already exists. Please sign in instead."));
            unifiedAuthFlowTrack(QStringLiteral("auth_signup_user_exists"), { { QStringLiteral("email"), email } });
        } else {
            // Undecided lookups go on too: the user pool itself refuses an address it already has.
            const QList<AuthUserAttribute> attributes = {
                { QStringLiteral("email"), email },
                { QStringLiteral("name"), firstName + QLatin1Char(' ') + lastName },
            };
            const SignUpResult result = co_await authClient("signUp").signUp(email, password, attributes);
            if (!result.isSignUpComplete) {
                if (self) {
                    self->setLoading(false);
                    self->showVerificationDialog(email);
                }
                unifiedAuthFlowTrack(QStringLiteral("auth_signup_requires_verification"),
                    { { QStringLiteral("next_step"), result.nextStepName() } });
            } else {
                signUpCompleteAtOnce = true;
            }
        }
    } catch (const AuthException& e) {
        authError = e;
    } catch (...) {
        otherError = exceptionText(std::current_exception());
    }

    if (signUpCompleteAtOnce) {
        // The pool confirmed the account at once: sign in and go on to the phone step.
        bool fallBack = false;
        try {
            AuthClientPlugin& client = authClient("signIn");
            const SignInResult signedIn = co_await client.signIn(email, password);
            if (signedIn.isSignedIn) {
                co_await UserSession::instance().signOut();
                const QString token = co_await currentIdToken();
                co_await UserSession::instance().saveToken(token);
                Preferences::instance().saveEmail(email);
                const QList<AuthUserAttribute> attributes = co_await client.fetchUserAttributes();
                const std::optional<QString> sub = findAttribute(attributes, QStringLiteral("sub"));
                if (!sub)
                    throw std::runtime_error("Unable to get user ID from Cognito attributes");
                if (!sub->isEmpty()) {
                    UserSession::instance().saveUserId(*sub);
                    try {
                        co_await UserService::createUserWithTimezone(
                            firstName.trimmed(), lastName.trimmed(), token, *sub);
                        co_await InviteReferral::complete(*sub);
                    } catch (...) {
                        unifiedAuthFlowLog(
                            "Could not create the user record: " + exceptionText(std::current_exception()));
                    }
                    if (self) {
                        self->setLoading(false);
                        self->openPhoneVerification(*sub, token, false);
                        co_return;
                    }
                }
            }
        } catch (...) {
            unifiedAuthFlowLog("Signing in the new account failed: " + exceptionText(std::current_exception()));
            fallBack = true;
        }
        if (fallBack && self) {
            co_await self->handleLogin();
            co_return;
        }
    } else if (authError) {
        if (self)
            self->setErrorMessage(getAuthErrorMessage(*authError));
        unifiedAuthFlowTrack(QStringLiteral("auth_signup_error"),
            { { QStringLiteral("error_type"), authError->kind() },
                { QStringLiteral("error_message"), authError->message() } });
    } else if (otherError) {
        if (self)
            self->setErrorMessage(QStringLiteral("Sign up failed. Please try again."));
        unifiedAuthFlowTrack(QStringLiteral("auth_signup_error"), { { QStringLiteral("error"), *otherError } });
    }
    if (self)
        self->setLoading(false);
}

void UnifiedAuthFlow::showVerificationDialog(const QString& email)
{
    if (email.isEmpty()) {
        AppToast::warning(this, kEmailRequiredForVerification);
        return;
    }
    QPointer<UnifiedAuthFlow> self(this);
    auto dialogRef = std::make_shared<QPointer<GlassVerificationDialog>>();
    auto* dialog = new GlassVerificationDialog(
        email,
        [self, email](const QString& code) {
            if (self)
                self->verifyCode(email, code);
        },
        [dialogRef] {
            if (GlassVerificationDialog* open = *dialogRef)
                open->closeDialog();
        },
        [self, email] {
            if (self)
                self->resendVerificationCode(email);
        });
    *dialogRef = dialog;
    m_verificationDialog = dialog;
    GlassDialogCard::present(this, dialog);
}

void UnifiedAuthFlow::closeVerificationDialog()
{
    if (m_verificationDialog)
        m_verificationDialog->closeDialog();
}

QCoro::Task<> UnifiedAuthFlow::resendVerificationCode(QString email)
{
    QPointer<UnifiedAuthFlow> self(this);
    if (email.isEmpty()) {
        AppToast::warning(this, kEmailRequiredForVerification);
        co_return;
    }
    unifiedAuthFlowTrack(QStringLiteral("verification_resend"), { { QStringLiteral("email"), email } });
    try {
        co_await authClient("resendSignUpCode").resendSignUpCode(email);
        AppToast::success(
            self ? self.data() : AppNavigator::context(), QStringLiteral("Verification code sent! Check your email."));
    } catch (...) {
        AppToast::error(
            self ? self.data() : AppNavigator::context(), QStringLiteral("Failed to resend code. Please try again."));
        unifiedAuthFlowTrack(QStringLiteral("verification_resend_error"),
            { { QStringLiteral("error"), exceptionText(std::current_exception()) } });
    }
}

QCoro::Task<> UnifiedAuthFlow::verifyCode(QString email, QString code)
{
    QPointer<UnifiedAuthFlow> self(this);
    QPointer<GlassVerificationDialog> dialog = m_verificationDialog;
    const auto toastOn = [self]() -> QWidget* { return self ? self.data() : AppNavigator::context(); };
    if (email.isEmpty()) {
        AppToast::warning(this, kEmailRequiredForVerification);
        if (dialog)
            dialog->allowRetry();
        co_return;
    }
    const QString password = m_passwordController->text();
    const QString firstName = m_firstNameController->text();
    const QString lastName = m_lastNameController->text();
    const auto codeProperties = [email](const char* step) {
        return QVariantMap { { QStringLiteral("email"), email },
            { QStringLiteral("auth_method"), QStringLiteral("six_digit_code") },
            { QStringLiteral("auth_step"), QString::fromLatin1(step) } };
    };
    unifiedAuthFlowTrack(QStringLiteral("auth_attempt"), codeProperties("verification_attempt"));

    std::optional<AuthException> authError;
    std::optional<QString> otherError;
    bool newSignUp = false;
    try {
        AuthClientPlugin& client = authClient("confirmSignUp");
        const SignUpResult confirmed = co_await client.confirmSignUp(email, code);
        if (!confirmed.isSignUpComplete) {
            // The pool wants more than the code: the user may try again.
            if (dialog)
                dialog->allowRetry();
            co_return;
        }
        // A new sign-up is one confirmed from the sign-up step with a password typed.
        newSignUp = self && self->m_authMode == AuthMode::signup && !self->m_passwordController->text().isEmpty();
        if (self)
            self->closeVerificationDialog();
        unifiedAuthFlowTrack(QStringLiteral("auth_success"), codeProperties("verification_complete"));
        if (!newSignUp) {
            AppToast::success(toastOn(), QStringLiteral("Email verified! Please enter your password to continue."));
            if (self)
                self->requestMode(AuthMode::password, email);
            co_return;
        }
        co_await UserSession::instance().signOut();
    } catch (const AuthException& e) {
        authError = e;
    } catch (...) {
        otherError = exceptionText(std::current_exception());
    }

    if (authError || otherError) {
        QString message;
        QVariantMap properties = codeProperties("verification_failed");
        if (authError && authError->is("CodeMismatchException")) {
            message = QStringLiteral("Invalid verification code");
            properties.insert(QStringLiteral("failure_reason"), QStringLiteral("invalid_code"));
            properties.insert(QStringLiteral("error"), QStringLiteral("code_mismatch"));
        } else if (authError) {
            message = authError->message();
            properties.insert(QStringLiteral("failure_reason"), QStringLiteral("auth_exception"));
            properties.insert(QStringLiteral("error"), QString::fromUtf8(authError->what()));
        } else {
            message = QStringLiteral("Verification failed. Please try again.");
            properties.insert(QStringLiteral("failure_reason"), QStringLiteral("unknown_error"));
            properties.insert(QStringLiteral("error"), *otherError);
        }
        AppToast::error(toastOn(), message);
        unifiedAuthFlowTrack(QStringLiteral("auth_failure"), properties);
        if (dialog)
            dialog->allowRetry();
        co_return;
    }

    // The new account is confirmed: sign it in, store its session and create its user record.
    try {
        AuthClientPlugin& client = authClient("signIn");
        if (!co_await signedInTokenFor(client, email)) {
            std::optional<QString> signInFailure;
            try {
                const SignInResult signedIn = co_await client.signIn(email, password);
                if (!signedIn.isSignedIn)
                    signInFailure = QStringLiteral("Sign in failed after OTP verification");
            } catch (...) {
                signInFailure = "Failed to sign in after verification: " + exceptionText(std::current_exception());
            }
            if (signInFailure)
                throw std::runtime_error(signInFailure->toStdString());
        }
        const QString token = co_await currentIdToken();
        co_await UserSession::instance().saveToken(token);
        Preferences::instance().saveEmail(email);
        const QList<AuthUserAttribute> attributes = co_await client.fetchUserAttributes();
        const std::optional<QString> sub = findAttribute(attributes, QStringLiteral("sub"));
        if (!sub)
            throw std::runtime_error("Unable to get user ID from Cognito attributes");
        if (sub->isEmpty()) {
            unifiedAuthFlowLog(QStringLiteral("The new account has an empty user id"));
            co_return;
        }
        UserSession::instance().saveUserId(*sub);
        try {
            const QString first = firstName.trimmed().isEmpty() ? QStringLiteral("User") : firstName.trimmed();
            co_await UserService::createUserWithTimezone(first, lastName.trimmed(), token, *sub);
            co_await InviteReferral::complete(*sub);
        } catch (...) {
            unifiedAuthFlowLog("Could not create the user record: " + exceptionText(std::current_exception()));
        }
        if (self)
            self->openPhoneVerification(*sub, token, true);
        co_return;
    } catch (...) {
        unifiedAuthFlowLog("Could not continue after the confirmation: " + exceptionText(std::current_exception()));
    }
    // The code was accepted; only the password is needed now.
    AppToast::success(toastOn(), QStringLiteral("Account verified! Please enter your password to continue."));
    if (self)
        self->requestMode(AuthMode::password, email);
}

void UnifiedAuthFlow::openPhoneVerification(const QString& userId, const QString& token, bool replaceWholeStack)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator)
        return;
    auto screenRef = std::make_shared<QPointer<QWidget>>();
    auto* screen = new PhoneVerificationScreen(
        userId, token,
        [screenRef] {
            if (QWidget* context = *screenRef)
                PostAuthGate::navigate(context);
        },
        [screenRef] { backToSignIn(screenRef); });
    *screenRef = screen;
    if (replaceWholeStack)
        navigator->pushAndRemoveUntil(screen, Navigator::never());
    else
        navigator->pushReplacement(screen);
}
