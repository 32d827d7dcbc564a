/*
 * Drives the e-mail sign-in flow as coroutines that call the authentication client, the session
 * and the user services, and answer the view through signals. submit() picks lookup, password
 * sign-in or sign-up from the current mode; a step only asks for another mode through
 * modeRequested, and the mode changes when setAuthMode is called. Each step keeps a QPointer to
 * the controller and tests it after waiting, since the view may be destroyed meanwhile. Tokens,
 * addresses and ids go to shared instances, so storing finishes without the controller. Where more
 * waiting follows a failure, a local carries it out of the handler, because C++ allows no co_await
 * inside a catch block.
 */
#include "app/features/auth/email_auth_controller.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/invite_referral.h"
#include "app/platform/auth_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/user_lookup_service.h"
#include "app/services/api/user_service.h"
#include "app/services/biometric_auth_service.h"
#include "app/services/storage_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/jwt_decoder.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QPointer>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// Shown for an undecided lookup and for one that raised; the difference reaches analytics only.
const QString kLookupFailed = QStringLiteral("Unable to verify email. Please try again.");
// Shared by showVerification, resendVerificationCode and verifyCode, which refuse an empty address
// with the same words.
const QString kEmailRequiredForVerification = QStringLiteral("Email is required for verification");

using Kind = AppNotices::Kind;

void emailAuthLog(const QString& line)
{
    // Without noquote() QDebug would put the QString in quotes and escape its special characters.
    qDebug().noquote() << "[UnifiedAuthFlow] " + line;
}

void emailAuthTrack(const QString& event, const QVariantMap& properties = {})
{
    mixpanelAnalytics().track(event, properties);
}

AuthClientPlugin& emailAuthClient(const char* operation)
{
    // Callers ask for the client inside their try blocks, so an exception raised here would end as
    // a failure of that step and not escape it.
    return PluginRegistry::instance().require<AuthClientPlugin>(QString::fromLatin1(operation));
}

// A message for the user: on the flow while it is there, else as the app's own notice.
void tell(const QPointer<EmailAuthController>& controller, Kind kind, const QString& text)
{
    // A QPointer turns null when its QObject is destroyed, so this test stays valid however long
    // the calling coroutine was suspended.
    if (controller)
        emit controller->notice(kind, text);
    else
        AppNotices::instance().post(text, kind);
}

// The address an ID token was issued for; empty when the token does not say.
QString emailOf(const QString& idToken)
{
    // A token that cannot be decoded counts the same as one without an address: the empty result
    // matches no address typed, and signedInTokenFor then signs that session out.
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
    // A signed-in session without pool tokens skips this block and is signed out below, just like
    // one of another account.
    if (session.userPoolTokens) {
        const QString token = session.userPoolTokens->idToken;
        if (emailOf(token).compare(email, Qt::CaseInsensitive) == 0)
            co_return token;
    }
    emailAuthLog(QStringLiteral("Another session was signed in on this device; signing it out"));
    // Awaited before returning, so that the caller's own signIn starts only after the old session
    // has been given up.
    co_await client.signOut();
    co_return std::nullopt;
}

// Reads the token from the session after a sign-in, because the sign-in result is used here only
// for its state and its next step.
QCoro::Task<QString> currentIdToken()
{
    const AuthSession session = co_await UserSession::instance().fetchSession(false);
    co_return session.requireUserPoolTokens().idToken;
}

// What phoneVerificationRequested needs to know of a new account. An empty userId tells the caller
// not to go on to the phone step.
struct NewAccount {
    QString userId;
    QString token;
};

// Stores the session of an account just signed in, with its address, then its user id from the
// pool and its names, and makes its backend record from the names (completing a pending invite).
// Raises when the pool names no user id; an empty one comes back without being stored or recorded.
QCoro::Task<NewAccount> storeNewAccount(AuthClientPlugin& client, QString email, QString firstName, QString lastName)
{
    const QString token = co_await currentIdToken();
    // The token and the address are stored before the attributes are fetched, so they stay stored
    // even when a later line raises.
    co_await UserSession::instance().saveToken(token);
    Preferences::instance().saveEmail(email);
    const QList<AuthUserAttribute> attributes = co_await client.fetchUserAttributes();
    const std::optional<QString> sub = findAttribute(attributes, QStringLiteral("sub"));
    if (!sub)
        throw std::runtime_error("Unable to get user ID from Cognito attributes");
    if (!sub->isEmpty()) {
        UserSession::instance().saveUserId(*sub);
        // The names the header shows are the new account's: a previous account's never show through.
        Preferences::instance().setString(QStringLiteral("first_name"), firstName);
        Preferences::instance().setString(QStringLiteral("last_name"), lastName);
        // Both calls share one try block: when the user record cannot be created, the invite is
        // not completed either. The failure is only logged, so the account still comes back with
        // its id and can go on to the phone step.
        try {
            co_await UserService::createUserWithTimezone(firstName, lastName, token, *sub);
            co_await InviteReferral::complete(*sub);
        } catch (...) {
            emailAuthLog("Could not create the user record: " + exceptionText(std::current_exception()));
        }
    }
    co_return NewAccount { *sub, token };
}

} // namespace

const QStringList EmailAuthController::kEmailDomains = {
    QStringLiteral("@gmail.com"),
    QStringLiteral("@outlook.com"),
    QStringLiteral("@yahoo.com"),
    QStringLiteral("@icloud.com"),
};

const QRegularExpression& EmailAuthController::emailPattern()
{
    // Anchored at both ends of the text (a trailing newline does not pass either); \w is ASCII.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([\w.\-]+@([\w\-]+\.)+[\w\-]{2,4})")));
    return pattern;
}

// Goes from the specific to the general: known exception names first, then one known phrase in the
// message, and at the end the client's own message unchanged. showFailure uses it for the error
// card.
QString EmailAuthController::getAuthErrorMessage(const AuthException& error)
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
    // Told by its text and not by its name, so it is reached only by errors that none of the names
    // above matched.
    if (error.message().contains(QLatin1String("Incorrect username or password")))
        return QStringLiteral("Incorrect password");
    return error.message();
}

// m_emailText reads m_email and not the parameter, which has been moved from by then. That relies
// on m_email being declared before m_emailText in the class, since members are initialised in the
// order of their declaration.
EmailAuthController::EmailAuthController(AuthMode authMode, std::optional<QString> email, QObject* parent)
    : QObject(parent)
    , m_authMode(authMode)
    , m_email(std::move(email))
    , m_emailText(new TextEditingController(m_email.value_or(QString()), this))
    , m_passwordText(new TextEditingController(QString(), this))
    , m_firstNameText(new TextEditingController(QString(), this))
    , m_lastNameText(new TextEditingController(QString(), this))
{
    connect(m_passwordText, &TextEditingController::textChanged, this, &EmailAuthController::updatePasswordValidation);
    connect(m_emailText, &TextEditingController::textChanged, this, &EmailAuthController::updateEmailDomainSuggestions);
    updateEmailDomainSuggestions();
}

// A running step is neither stopped nor waited for. Its QPointer turns null and it goes on without
// the view.
EmailAuthController::~EmailAuthController() = default;

// Passing no address clears the remembered one, and flowEmail then falls back to the e-mail field,
// whose text stays as it was.
void EmailAuthController::setAuthMode(AuthMode authMode, std::optional<QString> email)
{
    m_authMode = authMode;
    m_email = std::move(email);
    emit changed();
}

// The check may also show messages on the fields, so asking has a visible effect. It is tested for
// presence first because calling an empty std::function throws.
bool EmailAuthController::formIsValid() const
{
    return !m_formCheck || m_formCheck();
}

QString EmailAuthController::flowEmail() const
{
    if (m_email && !m_email->isEmpty())
        return *m_email;
    return m_emailText->text();
}

// The flag is more than display: submit and handleBiometricLogin refuse to start while it is set,
// so a path that leaves it on blocks the form. It is stored before the signal, so that a slot
// reads the new value.
void EmailAuthController::setLoading(bool loading)
{
    m_isLoading = loading;
    emit changed();
}

// Passing std::nullopt takes the error card away; the steps do so at their start, so that an old
// error does not stand beside a new attempt.
void EmailAuthController::setErrorMessage(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    emit changed();
}

// The rules are worked out again from the whole text on each change, so deleting a character can
// undo a rule that was met.
void EmailAuthController::updatePasswordValidation()
{
    m_passwordRules = PasswordRules::of(m_passwordText->text());
    emit changed();
}

void EmailAuthController::updateEmailDomainSuggestions()
{
    const QString text = m_emailText->text();
    // "ann" shows the suggestions; an empty field and "ann@" do not, since there a domain would
    // have nothing to follow or would double the "@".
    m_showDomainSuggestions = !text.isEmpty() && !text.contains(QLatin1Char('@'));
    emit changed();
}

void EmailAuthController::completeEmail(const QString& domain)
{
    m_emailText->setText(m_emailText->text() + domain);
    // Hidden whatever the new text holds, while updateEmailDomainSuggestions would decide by the
    // "@".
    m_showDomainSuggestions = false;
    emit changed();
}

// ---- the e-mail step ----

void EmailAuthController::submit()
{
    // One submission at a time: the Enter key of a field starts none while one runs.
    if (m_isLoading)
        return;
    // The returned tasks are dropped on purpose of this call being synchronous: a QCoro task
    // starts at once and runs to its end without its Task object. Each handler sets the busy flag
    // before its first wait, so a second submit already finds it set.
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

QCoro::Task<> EmailAuthController::handleEmailLookup()
{
    if (!formIsValid())
        co_return;
    QPointer<EmailAuthController> self(this);
    setLoading(true);
    setErrorMessage(std::nullopt);
    const QString email = m_emailText->text().trimmed().toLower();
    emailAuthTrack(QStringLiteral("email_submitted"), { { QStringLiteral("flow"), QStringLiteral("unified_auth") } });

    std::optional<QString> failure;
    try {
        const UserExistsResult result = co_await UserLookupService::checkUserExists(email);
        // Tested before exists, so that an undecided lookup is not read as a missing account and
        // does not send the user to the sign-up step.
        if (result.couldNotCheck) {
            failure = QStringLiteral("Neither the backend nor the user pool could tell whether the account exists");
        } else if (!result.exists) {
            if (self)
                emit self->modeRequested(AuthMode::signup, email);
            emailAuthTrack(QStringLiteral("user_exists_check"), { { QStringLiteral("exists"), false } });
        } else if (result.needsVerification) {
            if (self) {
                // The busy state ends before the dialog is asked for, because a directly connected
                // slot runs inside the emit and could keep control for a while. The reset at the
                // end of the method then changes nothing more.
                self->setLoading(false);
                // The address just looked up, whatever the screen remembers from an earlier visit.
                self->showVerification(email);
            }
            emailAuthTrack(QStringLiteral("user_exists_check"),
                { { QStringLiteral("exists"), true }, { QStringLiteral("needs_verification"), true },
                    { QStringLiteral("action"), QStringLiteral("showing_verification_dialog") } });
        } else {
            if (self)
                emit self->modeRequested(AuthMode::password, email);
            emailAuthTrack(QStringLiteral("user_exists_check"),
                { { QStringLiteral("exists"), true }, { QStringLiteral("needs_verification"), false } });
        }
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    // The undecided lookup and a raised exception meet here. The user sees one general text, while
    // analytics gets the cause, with or without the controller.
    if (failure) {
        if (self)
            self->setErrorMessage(kLookupFailed);
        emailAuthTrack(QStringLiteral("email_check_error"), { { QStringLiteral("error"), *failure } });
    }
    if (self)
        self->setLoading(false);
}

QCoro::Task<> EmailAuthController::checkBiometricAvailability()
{
    QPointer<EmailAuthController> self(this);
    BiometricAuthService& biometrics = BiometricAuthService::instance();
    const bool enabled = co_await biometrics.isBiometricEnabled();
    const bool supported = co_await biometrics.isDeviceSupported();
    // One test after the last wait is enough, because no member is touched between the two calls.
    if (!self)
        co_return;
    // Both are needed: a recall switched on for a device that cannot check a fingerprint keeps the
    // option hidden.
    self->m_showBiometricOption = enabled && supported;
    emit self->changed();
}

// Recalls an address and does not sign in by itself: success fills the e-mail field and asks for
// the password step.
QCoro::Task<> EmailAuthController::handleBiometricLogin()
{
    // Tested here as well, because this method is public and does not pass through submit.
    if (m_isLoading)
        co_return;
    QPointer<EmailAuthController> self(this);
    setErrorMessage(std::nullopt);
    setLoading(true);
    try {
        const std::optional<QString> email = co_await BiometricAuthService::instance().tryBiometricLogin();
        if (!email) {
            if (self)
                self->setErrorMessage(QStringLiteral("Biometric authentication failed"));
            emailAuthTrack(QStringLiteral("auth_login_biometric_failed"));
        } else {
            if (self) {
                // The field is filled here because setAuthMode does not rewrite it; the signal
                // below carries the same address for the screen to remember.
                self->m_emailText->setText(*email);
                emit self->modeRequested(AuthMode::password, *email);
            }
            emailAuthTrack(QStringLiteral("auth_login_biometric_succeeded"));
        }
    } catch (...) {
        if (self)
            self->setErrorMessage(QStringLiteral("Authentication error. Please try again."));
        emailAuthTrack(QStringLiteral("auth_login_biometric_error"),
            { { QStringLiteral("error"), exceptionText(std::current_exception()) } });
    }
    if (self)
        self->setLoading(false);
}

void EmailAuthController::requestPasswordReset()
{
    // Takes the address the other steps use, so the reset goes to the remembered one even when the
    // field has been edited since.
    const QString email = flowEmail();
    if (email.isEmpty()) {
        emit notice(Kind::Warning, QStringLiteral("Email is required"));
        return;
    }
    emit passwordResetRequested(email);
}

// ---- password sign-in ----

QCoro::Task<> EmailAuthController::handleLogin()
{
    // Sign-in runs in this order: take over a session already open for this address, else sign in,
    // store token and address, find the user id, then announce signedIn. A refusal because a
    // session is already open gets one more try at taking it over before the error is shown.
    if (!formIsValid())
        co_return;
    QPointer<EmailAuthController> self(this);
    // Address and password are copied before the first wait, as the fields may change or be gone
    // when they are needed.
    const QString email = flowEmail();
    const QString password = m_passwordText->text();
    setLoading(true);
    setErrorMessage(std::nullopt);

    // At most one of the two is set. Both stay empty after a sign-in or a pending next step, and
    // showFailure then does nothing.
    std::optional<AuthException> authError;
    std::optional<QString> otherError;
    try {
        AuthClientPlugin& client = emailAuthClient("signIn");
        // With a session already open for this address no signIn call is made: its token and the
        // address are stored and the sign-in is announced.
        if (const std::optional<QString> token = co_await signedInTokenFor(client, email)) {
            co_await UserSession::instance().saveToken(*token);
            Preferences::instance().saveEmail(email);
            if (self)
                emit self->signedIn();
            // Tested again because a slot of signedIn may have destroyed the controller, for
            // example by closing the screen.
            if (self)
                self->setLoading(false);
            co_return;
        }

        emailAuthTrack(
            QStringLiteral("auth_login_attempted"), { { QStringLiteral("method"), QStringLiteral("email") } });
        const SignInResult result = co_await client.signIn(email, password);
        if (result.isSignedIn) {
            const QString token = co_await currentIdToken();
            // Token and address are stored first, so trouble with the user id below does not lose
            // the session.
            co_await UserSession::instance().saveToken(token);
            Preferences::instance().saveEmail(email);
            // Remembers the failure for the block below, which has to wait for the pool's
            // attributes and so cannot run inside the handler.
            bool idFailed = false;
            try {
                const QString userId = co_await UserService::getUserId(token);
                // An empty id is no failure: nothing is stored for it, and the pool is not asked
                // instead.
                if (!userId.isEmpty()) {
                    UserSession::instance().saveUserId(userId);
                    mixpanelAnalytics().setUserId(userId);
                    // Caught on its own, so that a user record that cannot be loaded does not set
                    // idFailed; the id is already stored by then.
                    try {
                        const UserModel user = co_await UserService::getUserData(userId, token);
                        StorageService::saveUserData(user);
                    } catch (...) {
                        emailAuthLog("Could not load the user record: " + exceptionText(std::current_exception()));
                    }
                }
            } catch (...) {
                idFailed = true;
            }
            // When the backend gives no id because its call raised, the pool's "sub" attribute
            // takes its place. If that fails too, it is only logged, and signedIn still goes out.
            if (idFailed) {
                try {
                    const QList<AuthUserAttribute> attributes = co_await client.fetchUserAttributes();
                    const QString sub = findAttribute(attributes, QStringLiteral("sub")).value_or(QString());
                    if (sub.isEmpty())
                        throw std::runtime_error("The user has no sub attribute");
                    UserSession::instance().saveUserId(sub);
                    mixpanelAnalytics().setUserId(sub);
                } catch (...) {
                    emailAuthLog("Could not store the user id: " + exceptionText(std::current_exception()));
                }
            }
            emailAuthTrack(
                QStringLiteral("auth_login_succeeded"), { { QStringLiteral("method"), QStringLiteral("email") } });
            if (self)
                emit self->signedIn();
        } else if (self) {
            // The password step is not finished, but this is no error either: the user gets a
            // warning, and the busy state ends below.
            self->handleAuthNextStep(result);
        }
    } catch (const AuthException& e) {
        // Must stand before the catch-all, which would otherwise take it and lose the kind that
        // getAuthErrorMessage works from.
        authError = e;
    } catch (...) {
        otherError = exceptionText(std::current_exception());
    }

    if (authError) {
        const QString message = authError->message();
        // The client refused because of a session it still holds. If that session is for this
        // address it is taken over; if not, signedInTokenFor signs it out, and the refusal is
        // still shown below, leaving the next attempt to the user.
        if (message.contains(QLatin1String("already signed in"))
            || message.contains(QLatin1String("already authenticated"))) {
            bool adopted = false;
            try {
                if (const std::optional<QString> token = co_await signedInTokenFor(emailAuthClient("signIn"), email)) {
                    co_await UserSession::instance().saveToken(*token);
                    Preferences::instance().saveEmail(email);
                    adopted = true;
                }
            } catch (...) {
                emailAuthLog("Could not take over the signed-in session: " + exceptionText(std::current_exception()));
            }
            if (adopted) {
                if (self)
                    emit self->signedIn();
                if (self)
                    self->setLoading(false);
                co_return;
            }
        }
    }
    showFailure(self, QStringLiteral("auth_login_error"), QStringLiteral("Sign in failed. Please try again."),
        authError, otherError);
    if (self)
        self->setLoading(false);
}

// Only tells the user what is missing: it changes no mode and opens no dialog. Steps without a
// text of their own are shown by their name.
void EmailAuthController::handleAuthNextStep(const SignInResult& result)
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
    emit notice(Kind::Warning, message);
}

// ---- account creation and e-mail confirmation ----

QCoro::Task<> EmailAuthController::handleSignup()
{
    // Looks the address up again before creating anything, then does one of three things: sends a
    // new code to an unconfirmed account, refuses a confirmed one, or signs up.
    if (!formIsValid())
        co_return;
    QPointer<EmailAuthController> self(this);
    const QString email = flowEmail();
    const QString password = m_passwordText->text();
    const QString firstName = m_firstNameText->text();
    const QString lastName = m_lastNameText->text();
    setLoading(true);
    setErrorMessage(std::nullopt);
    emailAuthTrack(QStringLiteral("auth_signup_attempted"), { { QStringLiteral("method"), QStringLiteral("email") } });

    std::optional<AuthException> authError;
    std::optional<QString> otherError;
    // Moves the sign-in of an account confirmed at once out of the first try block, so that its
    // failure leads to a normal login and not to the "Sign up failed" card.
    bool signUpCompleteAtOnce = false;
    try {
        const UserExistsResult existing = co_await UserLookupService::checkUserExists(email);
        if (existing.exists && existing.needsVerification) {
            // The code is requested before the dialog is asked for; if the request raises, no
            // dialog appears and the error card tells why.
            co_await emailAuthClient("resendSignUpCode").resendSignUpCode(email);
            if (self)
                self->showVerification(email);
            emailAuthTrack(QStringLiteral("auth_signup_reverification_needed"), { { QStringLiteral("email"), email } });
        } else if (existing.exists) {
            if (self)
                self->setErrorMessage(QStringLiteral("Account already exists. Please sign in instead."));
            emailAuthTrack(QStringLiteral("auth_signup_user_exists"), { { QStringLiteral("email"), email } });
        } else {
            // Undecided lookups go on too: the user pool itself refuses an address it already has.
            const QList<AuthUserAttribute> attributes = {
                { QStringLiteral("email"), email },
                { QStringLiteral("name"), firstName + QLatin1Char(' ') + lastName },
            };
            const SignUpResult result = co_await emailAuthClient("signUp").signUp(email, password, attributes);
            if (!result.isSignUpComplete) {
                if (self) {
                    self->setLoading(false);
                    self->showVerification(email);
                }
                emailAuthTrack(QStringLiteral("auth_signup_requires_verification"),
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
            AuthClientPlugin& client = emailAuthClient("signIn");
            const SignInResult signedIn = co_await client.signIn(email, password);
            if (signedIn.isSignedIn) {
                co_await UserSession::instance().signOut();
                // Returns after the session has been stored, so a controller that is gone by now
                // misses only the phone step.
                const NewAccount account
                    = co_await storeNewAccount(client, email, firstName.trimmed(), lastName.trimmed());
                if (!account.userId.isEmpty() && self) {
                    self->setLoading(false);
                    // With false the phone step takes the place of the sign-in screen's route;
                    // verifyCode passes true, to replace the whole stack.
                    emit self->phoneVerificationRequested(account.userId, account.token, false);
                    co_return;
                }
            }
        } catch (...) {
            emailAuthLog("Signing in the new account failed: " + exceptionText(std::current_exception()));
            fallBack = true;
        }
        // The account exists by now, so the ordinary login is tried in place of an error. It
        // starts from the form again and reports its own failure.
        if (fallBack && self) {
            co_await self->handleLogin();
            co_return;
        }
    } else {
        showFailure(self, QStringLiteral("auth_signup_error"), QStringLiteral("Sign up failed. Please try again."),
            authError, otherError);
    }
    if (self)
        self->setLoading(false);
}

// Static, with the pointer passed in, so that the event is tracked even when there is no
// controller left to show the card. A UserNotFoundException, for example, shows "No account found
// with this email" and is tracked with its kind and its own message. Other errors show only the
// fallback, and their text goes to analytics.
void EmailAuthController::showFailure(const QPointer<EmailAuthController>& self, const QString& event,
    const QString& fallback, const std::optional<AuthException>& authError, const std::optional<QString>& otherError)
{
    if (authError) {
        if (self)
            self->setErrorMessage(getAuthErrorMessage(*authError));
        emailAuthTrack(event,
            { { QStringLiteral("error_type"), authError->kind() },
                { QStringLiteral("error_message"), authError->message() } });
    } else if (otherError) {
        if (self)
            self->setErrorMessage(fallback);
        emailAuthTrack(event, { { QStringLiteral("error"), *otherError } });
    }
}

void EmailAuthController::showVerification(const QString& email)
{
    if (email.isEmpty()) {
        emit notice(Kind::Warning, kEmailRequiredForVerification);
        return;
    }
    emit verificationRequested(email);
}

// The address is taken by value because the coroutine outlives the call: a reference could point
// to a string that is gone after the first wait. The busy flag is neither read nor set here.
QCoro::Task<> EmailAuthController::resendVerificationCode(QString email)
{
    QPointer<EmailAuthController> self(this);
    if (email.isEmpty()) {
        emit notice(Kind::Warning, kEmailRequiredForVerification);
        co_return;
    }
    emailAuthTrack(QStringLiteral("verification_resend"), { { QStringLiteral("email"), email } });
    try {
        co_await emailAuthClient("resendSignUpCode").resendSignUpCode(email);
        tell(self, Kind::Success, QStringLiteral("Verification code sent! Check your email."));
    } catch (...) {
        tell(self, Kind::Error, QStringLiteral("Failed to resend code. Please try again."));
        emailAuthTrack(QStringLiteral("verification_resend_error"),
            { { QStringLiteral("error"), exceptionText(std::current_exception()) } });
    }
}

// Works in two stages. Until the code is accepted, a failure lets the dialog take another try;
// after that the code is used up, so a failed sign-in leads to the password step.
QCoro::Task<> EmailAuthController::verifyCode(QString email, QString code)
{
    QPointer<EmailAuthController> self(this);
    if (email.isEmpty()) {
        emit notice(Kind::Warning, kEmailRequiredForVerification);
        // Sent even though nothing was tried, so that a dialog waiting for the answer takes input
        // again.
        emit verificationRetryAllowed();
        co_return;
    }
    // Copied before the first wait, so that the sign-in after the confirmation still has them if
    // the controller goes meanwhile.
    const QString password = m_passwordText->text();
    const QString firstName = m_firstNameText->text();
    const QString lastName = m_lastNameText->text();
    // Captures the address by value and is called before and after the waits; the events differ
    // only in the step and in what the failure branch adds.
    const auto codeProperties = [email](const char* step) {
        return QVariantMap { { QStringLiteral("email"), email },
            { QStringLiteral("auth_method"), QStringLiteral("six_digit_code") },
            { QStringLiteral("auth_step"), QString::fromLatin1(step) } };
    };
    emailAuthTrack(QStringLiteral("auth_attempt"), codeProperties("verification_attempt"));

    std::optional<AuthException> authError;
    std::optional<QString> otherError;
    bool newSignUp = false;
    try {
        AuthClientPlugin& client = emailAuthClient("confirmSignUp");
        const SignUpResult confirmed = co_await client.confirmSignUp(email, code);
        if (!confirmed.isSignUpComplete) {
            // The pool wants more than the code: the user may try again.
            if (self)
                emit self->verificationRetryAllowed();
            co_return;
        }
        // A new sign-up is one confirmed from the sign-up step with a password typed.
        newSignUp = self && self->m_authMode == AuthMode::signup && !self->m_passwordText->text().isEmpty();
        // The dialog closes as soon as the code is accepted, before the sign-in below begins.
        if (self)
            emit self->verificationClosed();
        emailAuthTrack(QStringLiteral("auth_success"), codeProperties("verification_complete"));
        // No sign-in is tried here, for instance when the dialog was opened from the e-mail step.
        // This is also the path when the controller is gone: the notice then goes to AppNotices
        // and no mode is asked for.
        if (!newSignUp) {
            tell(self, Kind::Success, QStringLiteral("Email verified! Please enter your password to continue."));
            if (self)
                emit self->modeRequested(AuthMode::password, email);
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
        // A wrong code gets its own text. Other client errors show the client's message as it is,
        // without getAuthErrorMessage, and the rest a general text; failure_reason keeps the three
        // apart in analytics.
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
        tell(self, Kind::Error, message);
        emailAuthTrack(QStringLiteral("auth_failure"), properties);
        if (self)
            emit self->verificationRetryAllowed();
        co_return;
    }

    // The new account is confirmed: sign it in, store its session and create its user record.
    try {
        AuthClientPlugin& client = emailAuthClient("signIn");
        // Only the presence of a token matters here, because storeNewAccount reads it from the
        // session again.
        if (!co_await signedInTokenFor(client, email)) {
            // A sign-in that raises and one that ends unfinished become one exception, which the
            // outer handler logs before the user is sent to the password step.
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
        // A first name of blanks only becomes "User", while " Ann " becomes "Ann"; the last name
        // is trimmed but may stay empty.
        const QString first = firstName.trimmed().isEmpty() ? QStringLiteral("User") : firstName.trimmed();
        const NewAccount account = co_await storeNewAccount(client, email, first, lastName.trimmed());
        if (account.userId.isEmpty()) {
            emailAuthLog(QStringLiteral("The new account has an empty user id"));
            co_return;
        }
        if (self)
            emit self->phoneVerificationRequested(account.userId, account.token, true);
        co_return;
    } catch (...) {
        emailAuthLog("Could not continue after the confirmation: " + exceptionText(std::current_exception()));
    }
    // The code was accepted; only the password is needed now.
    tell(self, Kind::Success, QStringLiteral("Account verified! Please enter your password to continue."));
    // The confirmed address goes along, so that the password step signs in the account just
    // confirmed.
    if (self)
        emit self->modeRequested(AuthMode::password, email);
}
