#include "app/main/auth_bridge.h"

#include "app/utils/preferences.h"

namespace {

struct BridgeValues {
    std::optional<QString> authToken;
    std::optional<QString> userId;
    bool isPremium = false;
};

BridgeValues& values()
{
    static BridgeValues v;
    return v;
}

} // namespace

QCoro::Task<> AuthBridge::initialize()
{
    Preferences& preferences = Preferences::instance();
    values().authToken = co_await preferences.getToken();
    values().userId = co_await preferences.getUserId();
    values().isPremium = preferences.getPremiumStatus();
}

QCoro::Task<> AuthBridge::refresh()
{
    co_await initialize();
}

void AuthBridge::forget()
{
    values() = BridgeValues();
}

QString AuthBridge::getAuthToken()
{
    return values().authToken.value_or(QString());
}

const std::optional<QString>& AuthBridge::authToken()
{
    return values().authToken;
}

const std::optional<QString>& AuthBridge::userId()
{
    return values().userId;
}

bool AuthBridge::isPremium()
{
    return values().isPremium;
}
