#include "app/services/api/user_lookup_service.h"

#include "app/platform/auth_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/exception_text.h"

namespace {

void userLookupServiceLog(const QString& line)
{
    qDebug().noquote() << "[UserLookupService] " + line;
}

// The backend's answer: exists false as the JSON value false is told apart from an absent one.
struct BackendAnswer {
    UserExistsResult result;
    bool deniedExplicitly = false;
};

BackendAnswer readAnswer(const HttpResponse& response)
{
    const Json body = ApiBaseService::parseJsonResponse(response.bodyText());
    const JsonReader reader(body, QStringLiteral("checkUserExists"));
    const std::optional<bool> exists = reader.optBoolean("exists");
    const UserExistsResult result { exists.value_or(false), reader.optBoolean("needsVerification").value_or(false),
        reader.optString("userId") };
    const auto existsValue = body.find("exists");
    return BackendAnswer { result, existsValue != body.end() && *existsValue == false };
}

} // namespace

QCoro::Task<UserExistsResult> UserLookupService::checkUserExists(QString email)
{
    std::optional<BackendAnswer> answer;
    try {
        const QString endpoint = QStringLiteral("checkUserExists");
        const std::optional<QString> noToken;
        const std::optional<Json> body = Json { { "email", email } };
        const HttpResponse response = co_await makePostRequest(endpoint, noToken, body);
        if (response.statusCode == 200)
            answer = readAnswer(response);
        else
            userLookupServiceLog(QStringLiteral("Backend answered %1; asking the user pool").arg(response.statusCode));
    } catch (...) {
        userLookupServiceLog(
            "Backend lookup failed: " + exceptionText(std::current_exception()) + "; asking the user pool");
    }

    if (!answer) {
        const UserExistsResult probed = co_await checkUserExistsFallback(email);
        co_return probed;
    }
    if (answer->deniedExplicitly) {
        const UserExistsResult probed = co_await checkUserExistsFallback(email);
        if (probed.exists) {
            // An account the pool reports as confirmed needs its password, not a code.
            const UserExistsResult found { true, probed.needsVerification, std::nullopt };
            co_return found;
        }
    }
    const UserExistsResult result = answer->result;
    co_return result;
}

QCoro::Task<UserExistsResult> UserLookupService::checkUserExistsFallback(QString email)
{
    UserExistsResult result = UserExistsResult::unchecked();
    try {
        AuthClientPlugin& client
            = PluginRegistry::instance().require<AuthClientPlugin>(QStringLiteral("resendSignUpCode"));
        co_await client.resendSignUpCode(email);
        userLookupServiceLog("Unconfirmed account found; a new confirmation code was sent");
        result = UserExistsResult { true, true, std::nullopt };
    } catch (const AuthException& e) {
        if (e.is("UserNotFoundException")) {
            result = UserExistsResult {};
        } else if (e.is("InvalidParameterException")) {
            const bool confirmed = e.message().contains(QLatin1String("already confirmed"));
            result = UserExistsResult { confirmed, false, std::nullopt };
        } else {
            userLookupServiceLog("User pool could not tell: " + QString::fromUtf8(e.what()));
        }
    } catch (...) {
        userLookupServiceLog("User pool could not tell: " + exceptionText(std::current_exception()));
    }
    co_return result;
}
