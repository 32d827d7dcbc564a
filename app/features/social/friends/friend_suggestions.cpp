/*
 * Loads friend suggestions from the device's address book through one long coroutine: permission,
 * contacts, normalised numbers, session token, lookup, then matches joined with contact names. The
 * steps depend on each other, so an early end settles the state and skips the rest. The flags and
 * the list are the state a view reads after changed(). The object may be destroyed during a wait,
 * which is why a QPointer is tested after each co_await before members are touched.
 */
#include "app/features/social/friends/friend_suggestions.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/features/social/friends/friend_search.h"
#include "app/features/social/within_deadline.h"
#include "app/platform/contacts_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/user_api_service.h"

#include <QDebug>
#include <QHash>
#include <QPointer>

#include <exception>
#include <memory>

namespace {

constexpr qint64 kLookupTimeoutMs = 30'000;

} // namespace

FriendSuggestions::FriendSuggestions(QObject* parent)
    : QObject(parent)
{
}

void FriendSuggestions::showRefused()
{
    m_denied = true;
    settle();
}

void FriendSuggestions::showNoMatches()
{
    m_denied = false;
    m_suggestions.clear();
    settle();
}

// Ends a load, whatever its outcome. Callers set m_denied and m_suggestions first, because
// listeners read them during changed().
void FriendSuggestions::settle()
{
    m_loading = false;
    m_loaded = true;
    emit changed();
}

QCoro::Task<> FriendSuggestions::loadDeviceContacts()
{
    QPointer<FriendSuggestions> self(this);
    try {
        // Where no plugin answers the contacts channel (this desktop) the call fails, and the
        // friends screen goes on without suggestions.
        ContactsPlugin* contacts
            = &PluginRegistry::instance().require<ContactsPlugin>(QStringLiteral("requestPermission"));
        const bool granted = co_await contacts->requestPermission();
        if (!self)
            co_return;
        if (!granted) {
            m_denied = true;
            settle();
            co_return;
        }
        // An earlier refusal must be cleared before changed(), as the suggestions section tests it
        // ahead of the loading flag and would keep showing the "Allow" card.
        m_denied = false;
        m_loading = true;
        emit changed();
        const QList<ContactsPlugin::DeviceContact> book = co_await contacts->getContacts();
        if (!self)
            co_return;
        // Maps a normalised number to its contact's name. If two contacts share a number, the
        // later one's name replaces the earlier one and the number is looked up once.
        QHash<QString, QString> names;
        for (const ContactsPlugin::DeviceContact& contact : book) {
            for (const QString& number : contact.phoneNumbers) {
                const QString normal = normalizePhone(number);
                if (!normal.isEmpty())
                    names.insert(normal, contact.displayName);
            }
        }
        if (names.isEmpty()) {
            m_suggestions.clear();
            settle();
            co_return;
        }
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self)
            co_return;
        if (!token || token->isEmpty()) {
            settle();
            co_return;
        }
        // The service outlives a lookup that is still running when its deadline passes.
        auto users = std::make_shared<UserApiService>();
        const QStringList numbers = names.keys();
        const std::optional<ApiResponse<QList<Json>>> found
            = co_await withinDeadline(users->lookupContactsByPhone(numbers, *token), kLookupTimeoutMs, users);
        if (!self)
            co_return;
        // An empty optional means the deadline passed. It is handled like a failed answer: old
        // suggestions are dropped.
        if (!found || !found->success() || !found->data()) {
            m_suggestions.clear();
            settle();
            co_return;
        }
        QList<Json> matches;
        // Each match is copied because a name may be added to it. The name is found only if the
        // returned number equals the normalised form that was sent; otherwise the match is kept
        // without "contact_name".
        for (Json match : *found->data()) {
            const auto phone = match.find("phone_number");
            if (phone != match.end() && phone->is_string()) {
                const auto name = names.constFind(phone->get<QString>());
                if (name != names.cend())
                    match["contact_name"] = *name;
            }
            matches << std::move(match);
        }
        m_suggestions = std::move(matches);
        settle();
        // contacts_count is the number of distinct normalised numbers, not of people: one contact
        // with two valid numbers adds 2.
        MixpanelAnalyticsService::instance().track(QStringLiteral("contacts_lookup_completed"),
            QVariantMap { { QStringLiteral("contacts_count"), numbers.size() },
                { QStringLiteral("matches_found"), m_suggestions.size() } });
    } catch (const std::exception& error) {
        qDebug().noquote() << "Error loading device contacts: " + QString::fromUtf8(error.what());
        if (self)
            settle();
    }
}

QCoro::Task<> FriendSuggestions::requestPermission()
{
    QPointer<FriendSuggestions> self(this);
    // The pointer from find is tested for null, so a missing plugin ends as a refusal here, while
    // loadDeviceContacts relies on its catch block.
    ContactsPlugin* contacts = PluginRegistry::instance().find<ContactsPlugin>();
    bool granted = false;
    try {
        if (contacts)
            granted = co_await contacts->requestPermission();
    } catch (const std::exception& error) {
        qDebug().noquote() << "Error loading device contacts: " + QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (granted) {
        // The load asks for permission again itself, then takes over the flags and signals.
        co_await loadDeviceContacts();
        co_return;
    }
    m_denied = true;
    emit changed();
}
