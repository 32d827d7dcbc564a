/*
 * Turns a live client session, or a hosted Google or Apple sign-in, into stored credentials and a
 * Next value that tells the caller to stay or hand over. Token and user id go into UserSession
 * first, because checkAndNavigateUser reads them back from there before it settles onboarding,
 * names and the user record. A restored session skips that step and hands over directly. The work
 * runs in coroutines that may outlast the controller, so a QPointer is tested before members are
 * touched after a wait. Developer sign-in stands apart and only fills the stores with configured
 * values.
 */
#include "app/features/auth/sign_in_controller.h"

#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/invite_referral.h"
#include "app/platform/auth_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/intake/intake_service.h"
#include "app/services/api/user_service.h"
#include "app/services/storage_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/name_utils.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QPointer>

#include <stdexcept>

namespace {

const QString kSignInFailed = QStringLiteral("Sign in failed. Please try again.");

void signInLog(const QString& line)
{
    qDebug().noquote() << "[UnifiedAuth] " + line;
}

void signInTrack(const QString& event, const QVariantMap& properties = {})
{
    MixpanelAnalyticsService::instance().track(event, properties);
}

QString providerName(AuthProvider provider)
{
    return provider == AuthProvider::google ? QStringLiteral("google") : QStringLiteral("apple");
}

// The method name travels along as the label of the plugin request. Each caller in this file calls
// it inside a try block, so an exception from it ends in that caller's failure path.
AuthClientPlugin& signInAuthClient(const char* method)
{
    return PluginRegistry::instance().require<AuthClientPlugin>(QString::fromLatin1(method));
}

// Signs the client out, ignoring whatever goes wrong.
QCoro::Task<> signOutQuietly()
{
    // Nothing leaves this block, so callers can go on after it: once before a hosted sign-in, and
    // again after a sign-in or a session restore has failed.
    try {
        AuthClientPlugin& client = signInAuthClient("signOut");
        co_await client.signOut();
    } catch (...) {
        signInLog("Sign-out failed: " + exceptionText(std::current_exception()));
    }
}

// Folds an empty string into nullopt, so callers have one test for "no value" instead of two.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// Trimming removes the separator when a part is missing: "Ann" and nothing give "Ann", and two
// missing parts give an empty string, which callers test for before saving.
QString joinedName(const std::optional<QString>& first, const std::optional<QString>& last)
{
    return (first.value_or(QString()) + QLatin1Char(' ') + last.value_or(QString())).trimmed();
}

// A setting that was never stored counts as not locked.
bool nameLockedByUser()
{
    return Preferences::instance().getBool(QStringLiteral("name_locked_by_user")).value_or(false);
}

QString now()
{
    return IsoDateTime::now().toString();
}

} // namespace

SignInController::SignInController(QObject* parent)
    : QObject(parent)
{
}

// Emits even when the value is unchanged, so listeners may get the same state twice in a row, as
// when checkAndNavigateUser and its caller both clear it on a failure.
void SignInController::setLoading(bool loading)
{
    m_loading = loading;
    emit loadingChanged(loading);
}

// The shared last step of a successful sign-in. It stamps the acceptance date anew each time and
// does not clear the loading flag, so a social sign-in stays busy while the caller moves on.
SignInController::Next SignInController::acceptTermsAndHandOver()
{
    Preferences& preferences = Preferences::instance();
    preferences.saveTermsAccepted();
    preferences.setTermsAcceptedDate(now());
    return Next::handOver;
}

QCoro::Task<SignInController::Next> SignInController::checkAuthStatus()
{
    // The controller can be destroyed during any of the waits below; the pointer then turns null
    // and the method ends with stay.
    QPointer<SignInController> self = this;
    try {
        Preferences& preferences = Preferences::instance();
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        const std::optional<QString> token = co_await UserSession::instance().token();
        AuthClientPlugin& client = signInAuthClient("fetchAuthSession");
        const AuthSession session = co_await UserSession::instance().fetchSession(false);
        if (!session.isSignedIn)
            co_return Next::stay;
        // With both credentials stored, the session only proves that the user is still signed in;
        // completeSignIn works from the stored id and token. If either is missing or empty, both
        // are taken from the session below.
        if (nonEmpty(userId) && nonEmpty(token)) {
            signInTrack(
                QStringLiteral("auth_auto_login"), { { QStringLiteral("method"), QStringLiteral("session_check") } });
            if (self)
                co_return co_await self->completeSignIn();
            co_return Next::stay;
        }

        // A live session without local credentials: take them from the session.
        bool restoreFailed = false;
        // This inner try keeps two kinds of failure apart: a session that cannot be restored is
        // signed out, while a failure in the outer block is only logged and leaves the session
        // alone.
        try {
            const std::optional<QString> idToken = session.requireUserPoolTokens().idToken;
            co_await UserSession::instance().saveToken(idToken);
            const QList<AuthUserAttribute> attributes = co_await client.fetchUserAttributes();
            const QString sub = requireAttribute(attributes, u"sub");
            const QString email = requireAttribute(attributes, u"email");
            UserSession::instance().saveUserId(sub);
            preferences.saveEmail(email);
            // A non-empty identities attribute marks the account as social. The value goes to
            // analytics only and does not change the path.
            const bool isSocial = nonEmpty(findAttribute(attributes, u"identities")).has_value();
            signInTrack(QStringLiteral("auth_auto_login"),
                { { QStringLiteral("method"), QStringLiteral("session_restore") },
                    { QStringLiteral("is_social_signin"), isSocial } });
            if (self)
                co_return acceptTermsAndHandOver();
        } catch (...) {
            signInLog("Session restore failed: " + exceptionText(std::current_exception()));
            restoreFailed = true;
        }
        // C++ does not allow co_await inside a catch handler, so the flag carries the failure out
        // to where the sign-out can be awaited.
        if (restoreFailed)
            co_await signOutQuietly();
    } catch (...) {
        signInLog("Session check failed: " + exceptionText(std::current_exception()));
    }
    co_return Next::stay;
}

QCoro::Task<SignInController::Next> SignInController::handleSocialSignIn(AuthProvider provider)
{
    // The screen's overlay stops the mouse; this stops the keyboard.
    if (m_loading)
        co_return Next::stay;
    QPointer<SignInController> self = this;
    const QString name = providerName(provider);
    // Whoever was stored before this sign-in: once the new session is live, storing its token
    // syncs the stored id to the new user.
    const std::optional<QString> storedUserId = Preferences::instance().getString(QStringLiteral("user_id"));
    setLoading(true);
    signInTrack(QStringLiteral("social_auth_attempt"), { { QStringLiteral("provider"), name } });

    // The hosted pages themselves: a cancelled or refused page ends here.
    try {
        // Ends the session the client may still hold before the hosted page opens. A failure here
        // is swallowed, so it does not stop the new sign-in.
        co_await signOutQuietly();
        co_await Clock::delay(kSignOutPauseMs);
        AuthClientPlugin& client = signInAuthClient("signInWithWebUI");
        const SignInResult result = co_await client.signInWithWebUI(provider);
        // Throwing sends a page that closed without a user down the same path as a page that
        // raised an error.
        if (!result.isSignedIn)
            throw std::runtime_error("Hosted sign-in ended without a signed-in user");
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        signInLog("Social sign-in failed: " + error);
        if (self)
            self->setLoading(false);
        // Posted through the application-wide notices, so the message does not depend on the
        // controller, which may be gone by now. The later failure path uses the controller's own
        // signal instead.
        AppNotices::instance().post(kSignInFailed);
        signInTrack(QStringLiteral("social_auth_error"),
            { { QStringLiteral("provider"), name }, { QStringLiteral("error"), error } });
        co_return Next::stay;
    }

    // From here the client is signed in, so a failure must also undo that session. The flag is
    // needed because the sign-out cannot be awaited in the catch handler.
    bool completionFailed = false;
    try {
        signInTrack(QStringLiteral("social_auth_success"), { { QStringLiteral("provider"), name } });
        Preferences& preferences = Preferences::instance();
        AuthClientPlugin& client = signInAuthClient("fetchAuthSession");
        const AuthSession session = co_await UserSession::instance().fetchSession(false);
        const std::optional<QString> idToken = session.requireUserPoolTokens().idToken;
        co_await UserSession::instance().saveToken(idToken);
        const QList<AuthUserAttribute> attributes = co_await client.fetchUserAttributes();
        const QString sub = requireAttribute(attributes, u"sub");
        const QString email = requireAttribute(attributes, u"email");

        // Resets the intake status only when a different user was stored before: stored "a" and
        // new "b" reset it, while "a" again or nothing stored leaves it alone. Otherwise the
        // earlier account's status would carry over to this one.
        if (storedUserId && !storedUserId->isEmpty() && *storedUserId != sub)
            preferences.saveInTakeStatus(false);
        UserSession::instance().saveUserId(sub);
        preferences.saveEmail(email);

        // The provider's given, family and full names are resolved to one first and last name.
        // These are a fallback, replaced below when the user's record has a first name.
        const QPair<QString, QString> resolved
            = NameUtils::resolveProviderName(findAttribute(attributes, u"given_name"),
                findAttribute(attributes, u"family_name"), findAttribute(attributes, u"name"));
        std::optional<QString> firstName = nonEmpty(resolved.first);
        std::optional<QString> lastName = nonEmpty(resolved.second);
        const bool locked = nameLockedByUser();
        if (firstName && !locked) {
            preferences.saveName(joinedName(firstName, lastName));
            preferences.setString(QStringLiteral("name_source"), name);
            preferences.setString(QStringLiteral("name_updated_at"), now());
        }

        bool isExistingUser = false;
        try {
            const UserModel user = co_await UserService::getUserData(sub, idToken);
            // Set as soon as the record has arrived and before it is stored, so an error while
            // storing it does not turn an existing user into a new one.
            isExistingUser = true;
            StorageService::saveUserData(user);
            if (nonEmpty(user.firstName)) {
                // First and last name are replaced together, so a provider's last name is not
                // mixed with the record's first name. A record with "Ann" and no last name leaves
                // lastName empty.
                firstName = user.firstName;
                lastName = nonEmpty(user.lastName);
                if (!locked)
                    preferences.saveName(joinedName(firstName, lastName));
            }
        } catch (...) {
            signInLog("User probe: " + QString(isExistingUser ? "record kept" : "new user"));
        }

        // The credentials are already stored at this point; without a controller there is only
        // nobody left to hand over.
        if (!self)
            co_return Next::stay;
        const bool isSocialSignIn = true;
        co_return co_await self->checkAndNavigateUser(isSocialSignIn, isExistingUser, firstName, lastName, name);
    } catch (...) {
        signInLog("Completing the social sign-in failed: " + exceptionText(std::current_exception()));
        if (self) {
            self->setLoading(false);
            emit self->notice(AppNotices::Kind::Error, kSignInFailed);
        }
        completionFailed = true;
    }
    if (completionFailed)
        co_await signOutQuietly();
    co_return Next::stay;
}

// Finishes a sign-in whose credentials are already stored. It passes no names, which makes
// checkAndNavigateUser take them from the user's record, and turns an exception into stay.
QCoro::Task<SignInController::Next> SignInController::completeSignIn()
{
    const bool isSocialSignIn = false;
    const bool isExistingUser = false;
    const std::optional<QString> noName;
    const QString nameSource = QStringLiteral("default");
    try {
        co_return co_await checkAndNavigateUser(isSocialSignIn, isExistingUser, noName, noName, nameSource);
    } catch (...) {
        signInLog("Completing the sign-in failed: " + exceptionText(std::current_exception()));
    }
    co_return Next::stay;
}

// The strings are taken by value because a coroutine keeps only its own copies across a wait;
// references could outlive the caller's arguments.
QCoro::Task<SignInController::Next> SignInController::checkAndNavigateUser(bool isSocialSignIn, bool isExistingUser,
    std::optional<QString> firstName, std::optional<QString> lastName, QString nameSource)
{
    QPointer<SignInController> self = this;
    Preferences& preferences = Preferences::instance();
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    const std::optional<QString> token = co_await UserSession::instance().token();
    // Without credentials there is nothing to continue with. This counts as an ordinary stay and
    // not as an error, so the caller shows no notice and does not sign out.
    if (!userId || !token) {
        if (self)
            self->setLoading(false);
        co_return Next::stay;
    }
    try {
        const QString user = *userId;
        const bool onboarded = co_await checkIfUserHasSeenOnboarding(user);
        if (onboarded) {
            // For an onboarded user, a non-social sign-in or a social one with a record only
            // refreshes the stored names. A social sign-in without a record takes the else branch,
            // which creates one.
            if (!isSocialSignIn || isExistingUser) {
                if (firstName)
                    preferences.setString(QStringLiteral("first_name"), *firstName);
                if (lastName)
                    preferences.setString(QStringLiteral("last_name"), *lastName);
                if (firstName || lastName) {
                    if (const QString joined = joinedName(firstName, lastName); !joined.isEmpty())
                        preferences.saveName(joined);
                } else {
                    // The names kept on this machine may be another account's, signed out before.
                    co_await storeRecordNames(user, *token);
                }
            } else {
                // A failure in this block does not stop the sign-in: it is logged, the record is
                // marked for a later sync, and the method still hands over. createUserRecord deals
                // with failed requests itself, so the handler mostly concerns the steps after it.
                try {
                    const QString first = firstName.value_or(QString());
                    const QString last = lastName.value_or(QString());
                    co_await createUserRecord(first, last, *token, user);
                    co_await InviteReferral::complete(*userId);
                    const QString normalizedFirst = NameUtils::normalizeName(firstName);
                    const QString normalizedLast = NameUtils::normalizeName(lastName);
                    preferences.setString(QStringLiteral("first_name"), normalizedFirst);
                    preferences.setString(QStringLiteral("last_name"), normalizedLast);
                    preferences.setString(QStringLiteral("name_source"), nameSource);
                    preferences.setString(QStringLiteral("name_updated_at"), now());
                    if (const QString joined = joinedName(normalizedFirst, normalizedLast); !joined.isEmpty())
                        preferences.saveName(joined);
                    // checkIfUserHasSeenOnboarding has just stored true for the intake status;
                    // this sets it back to false for the newly created user.
                    preferences.saveInTakeStatus(false);
                } catch (...) {
                    signInLog("New social user: " + exceptionText(std::current_exception()));
                    preferences.setBool(QStringLiteral("needs_user_record_sync"), true);
                }
            }
        } else if (!isSocialSignIn) {
            co_await storeRecordNames(user, *token);
        }
    } catch (...) {
        // Clears the busy state before passing the error on; both callers catch it and decide what
        // follows.
        if (self)
            self->setLoading(false);
        throw;
    }
    if (!self)
        co_return Next::stay;
    co_return acceptTermsAndHandOver();
}

// Replaces the stored names with those of the user's record. A failure stays in here, so a sign-in
// goes on without names.
QCoro::Task<> SignInController::storeRecordNames(QString userId, QString token)
{
    try {
        const UserModel record = co_await UserService::getUserData(userId, token);
        // Tested after the fetch, so a lock set during the request still counts. A locked name
        // leaves the stored values as they are.
        if (nameLockedByUser())
            co_return;
        Preferences& preferences = Preferences::instance();
        // A missing part is stored as an empty string, which overwrites whatever an earlier
        // account left under that key. The joined name is saved only if something is left after
        // trimming.
        const QString first = record.firstName.value_or(QString());
        const QString last = record.lastName.value_or(QString());
        preferences.setString(QStringLiteral("first_name"), first);
        preferences.setString(QStringLiteral("last_name"), last);
        if (const QString joined = joinedName(first, last); !joined.isEmpty())
            preferences.saveName(joined);
    } catch (...) {
        signInLog("Fetching the user's names failed: " + exceptionText(std::current_exception()));
        // The names kept on this machine may be another account's: none is better.
        Preferences& preferences = Preferences::instance();
        preferences.remove(QStringLiteral("first_name"));
        preferences.remove(QStringLiteral("last_name"));
    }
}

// Answers from the backend's intake document and not from the local flags, which it only writes. A
// missing token, a missing document or an exception gives false.
QCoro::Task<bool> SignInController::checkIfUserHasSeenOnboarding(QString userId)
{
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!token || token->isEmpty())
            co_return false;
        const QString bearer = *token;
        const IntakeResponseDataModel intake = co_await IntakeService::getInTake(userId, bearer);
        const std::optional<GetInTakeResponseModel>& document = intake.getInTakeResponseModel;
        bool done = false;
        if (document) {
            // Progress counts only when both numbers are present: 3 of 5 is not done, 5 of 5 is.
            if (document->progress && document->progress->completed && document->progress->total)
                done = *document->progress->completed >= *document->progress->total;
            if (document->intakeData) {
                const IntakeData& data = *document->intakeData;
                // One filled field out of gender, dob and ethnicity is enough, even when the
                // progress numbers say the intake is unfinished.
                done = done || nonEmpty(data.gender) || nonEmpty(data.dob) || nonEmpty(data.ethnicity);
            }
        }
        if (!done)
            co_return false;
        // Only a positive answer is stored, once as the general status and once under a key with
        // the user's id, which keeps accounts on one machine apart.
        Preferences::instance().saveInTakeStatus(true);
        Preferences::instance().setBool(QStringLiteral("has_seen_onboarding_") + userId, true);
        co_return true;
    } catch (...) {
        // The error text only selects the log line; both cases end in false.
        const QString error = exceptionText(std::current_exception());
        signInLog(error.contains(QLatin1String("Not Found")) ? QStringLiteral("New user without intake data")
                                                             : "Onboarding check failed: " + error);
    }
    co_return false;
}

QCoro::Task<> SignInController::createUserRecord(QString firstName, QString lastName, QString token, QString userId)
{
    const std::optional<QString> bearer = token;
    // Tries again after any exception and returns at the first success. Failed attempts are not
    // reported to the caller, which goes on as if the record existed; the flag set after the loop
    // keeps the work from being forgotten.
    for (int attempt = 1; attempt <= kUserRecordAttempts; ++attempt) {
        try {
            co_await UserService::createUserWithTimezone(firstName, lastName, bearer, userId);
            co_return;
        } catch (...) {
            signInLog(QStringLiteral("Creating the user record failed (attempt %1): ").arg(attempt)
                + exceptionText(std::current_exception()));
        }
        // The pause comes only between attempts, so N attempts have N - 1 pauses and the last
        // failure goes straight to the flag. It stands outside the handler because co_await is not
        // allowed there.
        if (attempt < kUserRecordAttempts)
            co_await Clock::delay(kUserRecordRetryDelayMs);
    }
    // The inbox creates it later.
    Preferences::instance().setBool(QStringLiteral("needs_user_record_sync"), true);
}

QCoro::Task<bool> SignInController::signInAsDeveloper()
{
    // Outside a development configuration this returns before anything is stored.
    if (!EnvConfig::isDevelopment())
        co_return false;
    try {
        Preferences& preferences = Preferences::instance();
        const std::optional<QString> token = EnvConfig::developmentMockToken();
        // Token, id, e-mail and names are written directly, with no hosted page and no onboarding
        // check. The loading flag and the terms are not touched, so true means only that the
        // values were stored.
        co_await UserSession::instance().saveToken(token);
        const QString userId = EnvConfig::developerUserId();
        UserSession::instance().saveUserId(userId);
        preferences.saveEmail(EnvConfig::developerEmail());
        preferences.saveName(QStringLiteral("Dev User"));
        preferences.setString(QStringLiteral("first_name"), QStringLiteral("Dev"));
        preferences.setString(QStringLiteral("last_name"), QStringLiteral("User"));
        co_return true;
    } catch (...) {
        signInLog("Developer login failed: " + exceptionText(std::current_exception()));
    }
    co_return false;
}
