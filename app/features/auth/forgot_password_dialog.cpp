#include "app/features/auth/forgot_password_dialog.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/styled_text.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/features/auth/password_checklist.h"
#include "app/features/auth/resend_countdown.h"
#include "app/platform/auth_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/exception_text.h"
#include "app/widgets/code_box_row.h"
#include "app/widgets/icon_badge.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"
#include "packages/design_system/atoms/inputs/app_password_field.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "packages/design_system/molecules/feedback/app_toast.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

const QColor kDisabledFill = QColor::fromRgba(0x1FFFFFFF);
const QColor kDisabledText = QColor::fromRgba(0x66FFFFFF);
constexpr QRgb kBadgeColor = 0xFFFF6B9D;

AppTextField::Options passwordOptions(const QString& label, const QString& hint)
{
    AppTextField::Options options;
    options.label = label;
    options.hint = hint;
    options.textInputAction = TextInputAction::done;
    options.fillColor = QColor::fromRgba(0x14FFFFFF);
    options.textColor = Qt::white;
    options.hintColor = QColor::fromRgba(0x80FFFFFF);
    options.labelColor = QColor::fromRgba(0xB3FFFFFF);
    options.borderColor = QColor::fromRgba(0x33FFFFFF);
    options.borderRadius = BorderRadius::all(12);
    return options;
}

AuthClientPlugin& forgotPasswordDialogAuthClient(const char* operation)
{
    return PluginRegistry::instance().require<AuthClientPlugin>(QString::fromLatin1(operation));
}

} // namespace

ForgotPasswordDialog::ForgotPasswordDialog(QString email, QWidget* parent)
    : GlassDialogCard(parent)
    , m_email(std::move(email))
    , m_countdown(new ResendCountdown(this))
    , m_newPassword(new TextEditingController(QString(), this))
    , m_confirmPassword(new TextEditingController(QString(), this))
    , m_badge(new IconBadge(MaterialIcon::lock_reset, 72, QColor::fromRgba(kBadgeColor)))
    , m_title(new StyledText(QStringLiteral("Change password"), AuthTextStyles::title(24)))
    , m_sentTo(new StyledText(QStringLiteral("We've sent a verification code to:"), AuthTextStyles::subtitle(14)))
    , m_emailText(new StyledText(m_email, AuthTextStyles::caption(15, 700)))
    , m_boxes(new CodeBoxRow(CodeBoxRow::InputRule::singleDigit))
    , m_newPasswordField(new AppPasswordField(m_newPassword,
          passwordOptions(QStringLiteral("New Password"), QStringLiteral("Enter new password")),
          QColor::fromRgba(0xB3FFFFFF)))
    , m_confirmPasswordField(new AppPasswordField(m_confirmPassword,
          passwordOptions(QStringLiteral("Confirm Password"), QStringLiteral("Re-enter new password")),
          QColor::fromRgba(0xB3FFFFFF)))
    , m_checklist(new PasswordChecklist(QString(), QColor::fromRgba(0x80FFFFFF)))
    , m_changeSlot(new QVBoxLayout)
    , m_resend(new AppTextButton(
          QString(), [this] { resendCode(); }, true, ButtonSize::small))
{
    setObjectName(QStringLiteral("forgotPasswordDialog"));
    m_title->setObjectName(QStringLiteral("resetTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_sentTo->setAlignment(Qt::AlignCenter);
    m_emailText->setObjectName(QStringLiteral("resetEmail"));
    m_emailText->setAlignment(Qt::AlignCenter);
    m_emailText->setMaxLines(1);
    m_newPasswordField->setObjectName(QStringLiteral("newPasswordField"));
    m_confirmPasswordField->setObjectName(QStringLiteral("confirmPasswordField"));
    m_resend->setObjectName(QStringLiteral("resendButton"));
    m_checklist->hide();

    QVBoxLayout* layout = body();
    const auto addWithGap = [&](QWidget* widget, Qt::Alignment alignment = {}) {
        layout->addWidget(widget, 0, alignment);
        m_gaps << new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout->addSpacerItem(m_gaps.last());
    };
    addWithGap(m_badge, Qt::AlignHCenter);
    addWithGap(m_title);
    addWithGap(m_sentTo);
    addWithGap(m_emailText);
    addWithGap(m_boxes);
    addWithGap(m_newPasswordField);
    addWithGap(m_confirmPasswordField);
    addWithGap(m_checklist);
    m_changeSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_changeSlot);
    m_gaps << new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addSpacerItem(m_gaps.last());
    layout->addWidget(m_resend, 0, Qt::AlignHCenter);
    // Room the card has beyond its content stays below it.
    layout->addStretch(1);

    connect(m_newPassword, &TextEditingController::textChanged, this, &ForgotPasswordDialog::updatePasswordValidation);
    connect(m_boxes, &CodeBoxRow::codeChanged, this, &ForgotPasswordDialog::refresh);
    connect(m_countdown, &ResendCountdown::changed, this, &ForgotPasswordDialog::refresh);
    layoutChanged(false);

    // The first code is asked for once the dialog stands on its route, so that a failure can
    // close it.
    QMetaObject::invokeMethod(
        this, [this] { sendResetCode(); }, Qt::QueuedConnection);
}

ForgotPasswordDialog::~ForgotPasswordDialog() = default;

QCoro::Task<QVariant> ForgotPasswordDialog::show(QWidget* context, QString email)
{
    const QVariant result = co_await present(context, new ForgotPasswordDialog(std::move(email)));
    co_return result;
}

bool ForgotPasswordDialog::canResend() const
{
    return m_countdown->canResend();
}

int ForgotPasswordDialog::resendCountdown() const
{
    return m_countdown->seconds();
}

QString ForgotPasswordDialog::getCode() const
{
    return m_boxes->code();
}

void ForgotPasswordDialog::buildChangeButton(bool compact)
{
    delete m_change;
    m_change = new AppButton(
        QStringLiteral("Change Password"), [this] { verifyCodeAndResetPassword(); }, m_isLoading, false,
        compact ? ButtonSize::medium : ButtonSize::large, true, kDisabledFill, kDisabledText);
    m_change->setObjectName(QStringLiteral("changePasswordButton"));
    m_changeSlot->addWidget(m_change);
    refresh();
}

void ForgotPasswordDialog::layoutChanged(bool compact)
{
    m_badge->setDiameter(compact ? 56 : 72);
    m_title->setStyle(AuthTextStyles::title(compact ? 20 : 24));
    const int gap = compact ? 12 : 20;
    const int field = compact ? 10 : 14;
    // After the badge, the title, "sent to", the address, the boxes, the two fields, the
    // checklist and the button.
    const int gaps[] = { gap, 8, 4, gap, gap, field, field, field, 8 };
    for (qsizetype i = 0; i < m_gaps.size(); ++i)
        m_gaps[i]->changeSize(0, gaps[i], QSizePolicy::Minimum, QSizePolicy::Fixed);
    body()->invalidate();
    if (!m_change || m_change->buttonSize() != (compact ? ButtonSize::medium : ButtonSize::large))
        buildChangeButton(compact);
    fitToParent();
}

void ForgotPasswordDialog::showEvent(QShowEvent* event)
{
    GlassDialogCard::showEvent(event);
    if (m_focusWhenShown) {
        m_focusWhenShown = false;
        m_boxes->focusBox(0);
    }
}

void ForgotPasswordDialog::setLoading(bool loading)
{
    m_isLoading = loading;
    refresh();
}

void ForgotPasswordDialog::refresh()
{
    if (m_change) {
        m_change->setLoading(m_isLoading);
        m_change->setIsDisabled(getCode().size() != CodeBoxRow::kBoxCount);
    }
    if (m_countdown->canResend()) {
        m_resend->setText(QStringLiteral("Resend verification code"));
        m_resend->setDisabledFlag(false);
    } else {
        m_resend->setText(QStringLiteral("Resend in %1s").arg(m_countdown->seconds()));
        m_resend->setDisabledFlag(true);
    }
    m_resend->updateGeometry();
}

void ForgotPasswordDialog::updatePasswordValidation()
{
    const QString password = m_newPassword->text();
    m_rules = PasswordRules::of(password);
    m_checklist->setRules(m_rules);
    const bool show = !password.isEmpty();
    if (m_checklist->isVisibleTo(this) != show) {
        m_checklist->setVisible(show);
        fitToParent();
    }
}

QCoro::Task<> ForgotPasswordDialog::sendResetCode()
{
    QPointer<ForgotPasswordDialog> self(this);
    const QString email = m_email;
    setLoading(true);
    std::optional<QString> failure;
    try {
        co_await forgotPasswordDialogAuthClient("resetPassword").resetPassword(email);
        if (self) {
            self->setLoading(false);
            self->m_countdown->start();
            if (self->isVisible())
                self->m_boxes->focusBox(0);
            else
                self->m_focusWhenShown = true;
        }
        mixpanelAnalytics().track(
            QStringLiteral("auth_password_reset_code_sent"), QVariantMap { { QStringLiteral("email"), email } });
        if (self)
            AppToast::success(self, QStringLiteral("Reset code sent to ") + email);
        co_return;
    } catch (const AuthException& e) {
        failure = e.message();
        mixpanelAnalytics().track(QStringLiteral("auth_password_reset_error"),
            QVariantMap {
                { QStringLiteral("email"), email }, { QStringLiteral("error"), QString::fromUtf8(e.what()) } });
    } catch (...) {
        // Not the user pool's refusal (no client, say): nothing was sent either.
        failure = QStringLiteral("An error occurred. Please try again.");
        mixpanelAnalytics().track(QStringLiteral("auth_password_reset_error"),
            QVariantMap { { QStringLiteral("email"), email },
                { QStringLiteral("error"), exceptionText(std::current_exception()) } });
    }
    if (!self)
        co_return;
    self->setLoading(false);
    AppToast::error(self, *failure);
    self->closeDialog();
}

QCoro::Task<> ForgotPasswordDialog::resendCode()
{
    if (!m_countdown->canResend())
        co_return;
    QPointer<ForgotPasswordDialog> self(this);
    const QString email = m_email;
    setLoading(true);
    try {
        co_await forgotPasswordDialogAuthClient("resetPassword").resetPassword(email);
        if (self) {
            self->m_countdown->start();
            AppToast::success(self, QStringLiteral("Reset code resent"));
        }
        mixpanelAnalytics().track(
            QStringLiteral("auth_password_reset_code_resent"), QVariantMap { { QStringLiteral("email"), email } });
    } catch (...) {
        if (self)
            AppToast::error(self, QStringLiteral("Failed to resend code"));
    }
    if (self)
        self->setLoading(false);
}

QCoro::Task<> ForgotPasswordDialog::verifyCodeAndResetPassword()
{
    const QString code = getCode();
    if (code.size() != CodeBoxRow::kBoxCount) {
        AppToast::warning(this, QStringLiteral("Please enter the 6-digit code"));
        co_return;
    }
    const QString password = m_newPassword->text();
    if (password.isEmpty()) {
        AppToast::warning(this, QStringLiteral("Please enter a new password"));
        co_return;
    }
    if (m_confirmPassword->text() != password) {
        AppToast::warning(this, QStringLiteral("Passwords do not match"));
        co_return;
    }

    QPointer<ForgotPasswordDialog> self(this);
    const QString email = m_email;
    const auto record = [email](const char* event, std::optional<QString> error = std::nullopt) {
        QVariantMap properties { { QStringLiteral("email"), email } };
        if (error)
            properties.insert(QStringLiteral("error"), *error);
        mixpanelAnalytics().track(QString::fromLatin1(event), properties);
    };
    setLoading(true);
    std::optional<QString> failure;
    try {
        co_await forgotPasswordDialogAuthClient("confirmResetPassword").confirmResetPassword(email, password, code);
        record("auth_password_reset_succeeded");
        if (self) {
            self->setLoading(false);
            AppToast::success(self, QStringLiteral("Password reset successfully!"));
            self->closeDialog();
        }
        co_return;
    } catch (const AuthException& e) {
        if (e.is("CodeMismatchException")) {
            failure = QStringLiteral("Invalid verification code");
            record("auth_password_reset_invalid_code");
        } else if (e.is("InvalidPasswordException")) {
            failure = QStringLiteral("Password does not meet requirements");
            record("auth_password_reset_invalid_password");
        } else {
            failure = e.message();
            record("auth_password_reset_auth_error", QString::fromUtf8(e.what()));
        }
    } catch (...) {
        failure = QStringLiteral("An error occurred. Please try again.");
        record("auth_password_reset_unknown_error", exceptionText(std::current_exception()));
    }
    if (!self)
        co_return;
    AppToast::error(self, *failure);
    self->setLoading(false);
}
