/*
 * Runs the requests of a password reset against the auth client and reports their course through
 * signals. Each request is a coroutine that sets the loading state, awaits the client, then emits
 * a notice and, where the reset is over, finished. The controller may be destroyed while a request
 * runs, so the coroutines hold a QPointer to it and a copy of the address, and analytics are
 * recorded even when it is gone.
 */
#include "app/features/auth/password_reset_controller.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/platform/auth_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/exception_text.h"

#include <QPointer>

namespace {

using Kind = AppNotices::Kind;

// Looked up anew for each request and inside its try block, so an exception from the lookup ends
// in the same handlers as a failed request.
AuthClientPlugin& passwordResetAuthClient(const char* operation)
{
    return PluginRegistry::instance().require<AuthClientPlugin>(QString::fromLatin1(operation));
}

} // namespace

PasswordResetController::PasswordResetController(QString email, QObject* parent)
    : QObject(parent)
    , m_email(std::move(email))
{
}

void PasswordResetController::setLoading(bool loading)
{
    m_isLoading = loading;
    emit loadingChanged(loading);
}

QCoro::Task<> PasswordResetController::sendResetCode()
{
    QPointer<PasswordResetController> self(this);
    // The copy lives in the coroutine, so the events and the notice below can use it without
    // touching the controller.
    const QString email = m_email;
    setLoading(true);
    // Both handlers fill this and success returns early, so it has a value wherever it is read
    // below.
    std::optional<QString> failure;
    try {
        co_await passwordResetAuthClient("resetPassword").resetPassword(email);
        if (self) {
            self->setLoading(false);
            emit self->codeSent(true);
        }
        mixpanelAnalytics().track(
            QStringLiteral("auth_password_reset_code_sent"), QVariantMap { { QStringLiteral("email"), email } });
        // Checked again, because a slot of the signals above may have deleted the controller.
        if (self)
            emit self->notice(Kind::Success, QStringLiteral("Reset code sent to ") + email);
        // Success leaves here; what follows the handlers is for failures.
        co_return;
    } catch (const AuthException& e) {
        failure = e.message();
        // The user sees message(), while the event carries the exception's what() text.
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
    emit self->notice(Kind::Error, *failure);
    // Without a first code there is nothing to enter, so the reset ends here, unlike after a
    // failed resend.
    emit self->finished();
}

QCoro::Task<> PasswordResetController::resendCode()
{
    QPointer<PasswordResetController> self(this);
    const QString email = m_email;
    setLoading(true);
    try {
        co_await passwordResetAuthClient("resetPassword").resetPassword(email);
        if (self) {
            // False marks a repeated code, as opposed to the first one from sendResetCode.
            emit self->codeSent(false);
            emit self->notice(Kind::Success, QStringLiteral("Reset code resent"));
        }
        mixpanelAnalytics().track(
            QStringLiteral("auth_password_reset_code_resent"), QVariantMap { { QStringLiteral("email"), email } });
    } catch (...) {
        // No finished here: the reset goes on, and a code that arrived earlier can still be
        // entered.
        if (self)
            emit self->notice(Kind::Error, QStringLiteral("Failed to resend code"));
    }
    if (self)
        self->setLoading(false);
}

QCoro::Task<> PasswordResetController::verifyCodeAndResetPassword(QString code, QString password, QString confirmation)
{
    // Only the length is checked, not that the characters are digits: "12345" is stopped here,
    // "abcdef" goes on to the user pool.
    if (code.size() != kCodeLength) {
        emit notice(Kind::Warning, QStringLiteral("Please enter the 6-digit code"));
        co_return;
    }
    // Only an empty password is stopped here; whether it is strong enough is left to the user
    // pool.
    if (password.isEmpty()) {
        emit notice(Kind::Warning, QStringLiteral("Please enter a new password"));
        co_return;
    }
    if (confirmation != password) {
        emit notice(Kind::Warning, QStringLiteral("Passwords do not match"));
        co_return;
    }

    QPointer<PasswordResetController> self(this);
    const QString email = m_email;
    // Captures the address by value, so it works after the controller is gone. Called without an
    // error, it leaves the "error" key out of the event.
    const auto record = [email](const char* event, std::optional<QString> error = std::nullopt) {
        QVariantMap properties { { QStringLiteral("email"), email } };
        if (error)
            properties.insert(QStringLiteral("error"), *error);
        mixpanelAnalytics().track(QString::fromLatin1(event), properties);
    };
    setLoading(true);
    std::optional<QString> failure;
    try {
        co_await passwordResetAuthClient("confirmResetPassword").confirmResetPassword(email, password, code);
        record("auth_password_reset_succeeded");
        if (self) {
            self->setLoading(false);
            emit self->notice(Kind::Success, QStringLiteral("Password reset successfully!"));
            emit self->finished();
        }
        co_return;
    } catch (const AuthException& e) {
        // These two refusals get a text of their own, since the user can correct them; others show
        // the client's message.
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
    // Without finished the reset stays open, so the user can correct the code or the password and
    // submit again.
    emit self->notice(Kind::Error, *failure);
    self->setLoading(false);
}
