/*
 * Gathers the figures of the profile page and works out their texts. loadUserData() first shows
 * what is kept on this machine, then asks the backend step by step and emits changed as answers
 * come in; a failed request is logged and the figure already there stays. After each of its waits
 * it checks whether the object is gone or a newer load has begun. Changes of the balance and the
 * photo made elsewhere arrive by signal. Sign-out and the tracking of taps run through here too.
 */
#include "app/features/profile/me/me_controller.h"

#include "app/api/user_api.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/platform/auth_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/video_chat_api.h"
#include "app/services/coins/coins_service.h"
#include "app/services/profile/profile_photo.h"
#include "app/utils/exception_text.h"
#include "app/utils/number_range.h"
#include "app/utils/preferences.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

void meLog(const QString& line)
{
    qDebug().noquote() << line;
}

// Treats a missing text and an empty one alike, so neither is sent as a user id or a token.
bool meHasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

void meTrack(const QString& event, const QVariantMap& properties = {})
{
    if (properties.isEmpty())
        MixpanelAnalyticsService::instance().track(event);
    else
        MixpanelAnalyticsService::instance().track(event, properties);
}

} // namespace

MeController::MeController(QObject* parent)
    : QObject(parent)
{
    // The page shows the app's one balance: whatever changes it (a spend, a refund, a promo
    // code, a reload) shows here at once.
    connect(&coinsService(), &CoinsService::changed, this, [this] {
        // A change that comes while m_isLoading is set isn't lost: loadUserData() takes the wallet
        // itself before it clears the flag.
        if (m_isLoading)
            return;
        takeWallet();
        emit changed();
    });
    connect(&ProfilePhoto::instance(), &ProfilePhoto::changed, this, [this](const QString& address) {
        if (m_isLoading)
            return;
        setPhoto(address);
        emit changed();
    });
}

// Fills the page from given figures without asking any service. As it clears m_isLoading, a later
// change of the balance or the photo replaces the figures given here.
void MeController::showPreview(const Preview& preview)
{
    m_userName = preview.userName;
    m_profileImageUrl = preview.profileImageUrl;
    m_profileImageFile = preview.profileImageFile;
    m_isPremium = preview.isPremium;
    m_walletCoins = preview.walletCoins;
    m_freeCoins = preview.freeCoins;
    m_totalCoins = preview.walletCoins + preview.freeCoins;
    m_pendingRequestCount = preview.pendingRequestCount;
    m_connectionCount = preview.connectionCount;
    m_friendCount = preview.friendCount;
    m_isLoading = false;
    emit changed();
}

// Sets address and file together, so the file never belongs to an earlier photo. Emits nothing;
// that is left to the caller.
void MeController::setPhoto(const QString& address)
{
    m_profileImageUrl = address;
    // A photo kept on this machine is the file stored beside its address.
    m_profileImageFile = ProfilePhoto::localFile(address);
}

// Copies the balance the coins service holds at this moment, without a request. The total includes
// the free coins: 12.5 in the wallet and 3 free make 15.5. The caller emits changed.
void MeController::takeWallet()
{
    const CoinsBalance& balance = coinsService().balance();
    m_totalCoins = balance.balance + balance.freeBalance;
    m_walletCoins = balance.balance;
    m_freeCoins = balance.freeBalance;
}

QCoro::Task<> MeController::loadUserData()
{
    // Gives each load its own number. If load 1 is still waiting when load 2 starts, m_loadRun
    // becomes 2, and load 1 ends at its next check without overwriting newer figures.
    const quint64 run = ++m_loadRun;
    QPointer<MeController> self(this);
    // Looks at the guarded pointer first, so m_loadRun isn't read from a deleted object. It has to
    // be called after every co_await, before any member is touched.
    const auto superseded = [self, run] { return !self || self->m_loadRun != run; };
    Preferences& prefs = Preferences::instance();

    // What is kept here, so that the page shows at once.
    m_userName = prefs.getName().value_or(QStringLiteral("User"));
    setPhoto(ProfilePhoto::address());
    m_isPremium = prefs.getPremiumStatus();
    takeWallet();
    // Cleared before the first wait, so the page doesn't stay empty on a slow network and the
    // signal handlers take effect from here on.
    m_isLoading = false;
    emit changed();

    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (superseded())
        co_return;
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (superseded())
        co_return;

    if (meHasText(userId) && meHasText(token)) {
        try {
            const UserModel user = co_await UserApi::getUserData(*userId, *token);
            if (superseded())
                co_return;
            if (user.firstName && user.lastName) {
                const QString name = (*user.firstName + QLatin1Char(' ') + *user.lastName).trimmed();
                // Two blank fields trim to nothing, and two fields that hold the word "null" join
                // to "null null"; in both cases the kept name stays.
                if (!name.isEmpty() && name != QLatin1String("null null")) {
                    // Saved as well, so the next load starts with this name.
                    prefs.saveName(name);
                    m_userName = name;
                    emit changed();
                }
            }
        } catch (...) {
            // Checked here too, since the exception can arrive after the object is gone or a newer
            // load has begun.
            if (superseded())
                co_return;
            meLog(QStringLiteral("Error fetching user data from API: ") + exceptionText(std::current_exception()));
        }
    }

    co_await coinsService().loadBalance();
    if (superseded())
        co_return;
    // An error only adds a log line; the wallet is taken either way, so the page shows whatever
    // the service now holds.
    if (!coinsService().error().isEmpty())
        meLog(QStringLiteral("Error refreshing coin balance: ") + coinsService().error());
    takeWallet();
    emit changed();

    if (meHasText(userId)) {
        try {
            // The user id is part of the key, so accounts used on the same machine keep separate
            // counts.
            const QString countKey = QStringLiteral("successful_connects_") + *userId;
            // A kept count out of range counts as none.
            const std::optional<qint64> keptValue = prefs.getInt(countKey);
            const std::optional<int> kept = keptValue ? NumberRange::count(*keptValue) : std::nullopt;
            m_connectionCount = kept.value_or(0);
            emit changed();
            // Calls in the desktop room are counted by the backend only: the larger count stands.
            if (meHasText(token)) {
                const std::optional<qint64> answer = co_await VideoChatApi::getSuccessfulConnectionCount(*token);
                if (superseded())
                    co_return;
                const std::optional<int> counted = answer ? NumberRange::count(*answer) : std::nullopt;
                if (counted) {
                    // With 5 kept, an answer of 8 is shown and stored, while an answer of 3 leaves
                    // 5. Without a usable answer the kept count stays on the page.
                    const int best = std::max(kept.value_or(0), *counted);
                    prefs.setInt(countKey, best);
                    m_connectionCount = best;
                    emit changed();
                }
            }
        } catch (...) {
            if (superseded())
                co_return;
            meLog(QStringLiteral("Error loading connections count: ") + exceptionText(std::current_exception()));
        }
    }

    if (meHasText(token)) {
        const ApiResponse<FriendRequestsResponse> requests
            = co_await FriendRequestService::instance().getPendingRequests(*token);
        if (superseded())
            co_return;
        // A success without data takes neither branch: the earlier count stays and nothing is
        // logged.
        if (requests.success() && requests.data()) {
            const QList<FriendRequest>& received = requests.data()->received;
            // Counts just the requests still pending, as the received list can hold others too.
            m_pendingRequestCount = static_cast<int>(std::count_if(received.cbegin(), received.cend(),
                [](const FriendRequest& request) { return request.status == FriendRequestStatus::pending; }));
            emit changed();
        } else if (!requests.success()) {
            meLog(QStringLiteral("Error loading friend data: ") + requests.error().value_or(QString()));
        }
        const ApiResponse<FriendsListResponse> friends = co_await FriendRequestService::instance().getFriends(*token);
        if (superseded())
            co_return;
        // A count out of range is no count.
        const std::optional<int> friendCount
            = friends.success() && friends.data() ? NumberRange::count(friends.data()->count) : std::nullopt;
        if (friendCount) {
            m_friendCount = *friendCount;
            emit changed();
        } else if (!friends.success()) {
            meLog(QStringLiteral("Error loading friend data: ") + friends.error().value_or(QString()));
        }
    }
    // Reached only by a load that ran to its end; one that was overtaken has returned before this.
    ++m_loadsFinished;
    emit changed();
}

void MeController::setPendingRequestCount(int count)
{
    m_pendingRequestCount = count;
    emit changed();
}

// Changes the total alone. The wallet and free figures keep their values, and the next
// takeWallet() replaces all three.
void MeController::setTotalCoins(double coins)
{
    m_totalCoins = coins;
    emit changed();
}

// Signs out of the authentication client first, then ends the session. It touches no member after
// its waits, so it works without the guard that loadUserData() needs.
QCoro::Task<> MeController::handleSignOut()
{
    meLog(QStringLiteral("🚪 MeScreen: Sign-out confirmed"));
    meTrack(QStringLiteral("sign_out_clicked"), { { QStringLiteral("source"), QStringLiteral("me_screen") } });
    // Carries the error text out of the catch block, because C++ allows no co_await inside a
    // handler and the second attempt has to wait for the session.
    QString failure;
    try {
        AuthClientPlugin& client = PluginRegistry::instance().require<AuthClientPlugin>(QStringLiteral("signOut"));
        co_await client.signOut();
        meLog(QStringLiteral("🚪 MeScreen: Signed out of the authentication client"));
        // The token leaves the key store and the user's keys the preferences; the wallet forgets
        // the user's coins with the session.
        co_await UserSession::instance().signOut();
        meLog(QStringLiteral("🚪 MeScreen: Session keys cleared"));
        co_return;
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    meLog(QStringLiteral("🚪 MeScreen: Error signing out: ") + failure);
    // Whatever failed, the session is wiped: the user always ends on the sign-in screen.
    try {
        co_await UserSession::instance().signOut();
        meLog(QStringLiteral("🚪 MeScreen: Session keys cleared"));
    } catch (...) {
        // Reached only when ending the session throws on this second attempt as well.
        Preferences::instance().clearAll();
    }
}

void MeController::trackOpened()
{
    meTrack(QStringLiteral("me_screen_opened"));
}

void MeController::trackMenu(const QString& item)
{
    meTrack(QStringLiteral("me_menu_tapped"), { { QStringLiteral("item"), item } });
}

void MeController::trackEdit()
{
    meTrack(QStringLiteral("hero_edit_tapped"));
}

void MeController::trackPill(const QString& pill, int count)
{
    meTrack(QStringLiteral("highlight_pill_tapped"),
        { { QStringLiteral("pill"), pill }, { QStringLiteral("count"), count } });
}

void MeController::trackGetCoins()
{
    meTrack(QStringLiteral("get_coins_modal_opened"), { { QStringLiteral("source"), QStringLiteral("me_screen") } });
}

int MeController::freeCoinsShown(double freeCoins)
{
    // A NaN would pass through clamp unchanged, and converting it to int is undefined. Infinite
    // amounts count as 0 too, not as the maximum.
    if (!std::isfinite(freeCoins))
        return 0;
    // Clamped before the conversion, since a double beyond the range of int, such as 1e12, can't
    // be converted either. The limits lie one beyond the real ones, which the last line then
    // applies.
    const double truncated = std::trunc(std::clamp(freeCoins, -1.0, double(kMaxFreeCoins) + 1.0));
    return std::clamp(static_cast<int>(truncated), 0, kMaxFreeCoins);
}

QString MeController::walletText(double walletCoins)
{
    return CoinsBalance::amountText(walletCoins);
}

// Words the refill line. With at least one free coin left it doesn't look at the time.
QString MeController::freeCoinsResetText(int shownFreeCoins, const QDateTime& now)
{
    if (shownFreeCoins > 0)
        return QStringLiteral("Resets every day at 6:00 AM");
    // Before six the next refill is today's; from 6:00 on it is tomorrow's.
    const QDate day = now.time().hour() < 6 ? now.date() : now.date().addDays(1);
    const QDateTime refill(day, QTime(6, 0), now.timeSpec());
    const qint64 seconds = std::max<qint64>(0, now.secsTo(refill));
    const qint64 hours = seconds / 3600;
    // The minutes beyond the full hours. At 3:30 there are 9000 seconds left, which gives 2 hours
    // and 150 - 120 = 30 minutes, shown as "Refills in 2h 30m (6:00 AM)".
    const qint64 minutes = seconds / 60 - hours * 60;
    // The countdown shows only below three full hours: at 3:00 sharp the fixed text still stands,
    // a second later it reads 2h 59m.
    if (hours >= 3)
        return QStringLiteral("New coins at 6:00 AM");
    // Below one hour the hours are left out. Seconds are dropped, so the last minute reads 0m.
    const QString left
        = hours == 0 ? QStringLiteral("%1m").arg(minutes) : QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    return QStringLiteral("Refills in ") + left + QStringLiteral(" (6:00 AM)");
}

QString MeController::pendingSubtitle(int count)
{
    return count < 1 ? QStringLiteral("View requests") : QStringLiteral("%1 pending").arg(count);
}

// Gives an empty text below 1, the number itself up to 9, and "9+" from 10 on, which keeps the
// badge to two characters.
QString MeController::pendingBadge(int count)
{
    if (count < 1)
        return {};
    return count > 9 ? QStringLiteral("9+") : QString::number(count);
}

// Only exactly 1 takes the singular, so 0 reads "Friends".
QString MeController::friendsLabel(int count)
{
    return count == 1 ? QStringLiteral("Friend") : QStringLiteral("Friends");
}
