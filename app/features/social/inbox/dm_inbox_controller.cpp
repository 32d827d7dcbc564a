/*
 * Holds the inbox's channels, friends and contacts and turns them into the rows, highlight and
 * conversation arguments the screen uses. start() begins the session work in initializeDM() and
 * subscribes to the messaging service; from then on a message, a reconnect or a return to the
 * foreground leads to loadChannels(), which runs one load at a time. view() picks what is shown,
 * and visibleChannels() and sortedContacts() are computed anew from the lists, filter and query on
 * each call, so a row number fits only the state it was taken from.
 */
#include "app/features/social/inbox/dm_inbox_controller.h"

#include "app/config/feature_flags.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/features/social/inbox/dm_deleted_channels.h"
#include "app/features/social/inbox/dm_demo_channels.h"
#include "app/models/dm_message.h"
#include "app/services/api/dm_service.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/user_service.h"
#include "app/services/messaging/chime_messaging_service.h"
#include "app/utils/log_redaction.h"
#include "app/utils/preferences.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace {

// A channel without a last-message time counts as the start of 1970, local time.
qint64 inboxSortKey(const DMChannel& channel)
{
    if (channel.lastMessageAt)
        return channel.lastMessageAt->microsecondsSinceEpoch();
    // Milliseconds times 1000 give the same microsecond unit as the dated channels, so the two can
    // be compared.
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() * 1000;
}

bool isPartyInvite(const DMChannel& channel)
{
    return channel.lastMessage && channel.lastMessage->content.startsWith(QLatin1String(DMMessage::kPartyInvitePrefix));
}

// The query must already be in lower case, as setSearchQuery() stores it; only the contact's value
// is lowered here.
bool containsQuery(const QVariantMap& contact, const char* key, const QString& query)
{
    const QVariant value = contact.value(QLatin1String(key));
    return value.isValid() && !value.isNull() && value.toString().toLower().contains(query);
}

} // namespace

DMInboxController::DMInboxController(QVariantList contacts, QObject* parent)
    : QObject(parent)
    , m_contacts(std::move(contacts))
{
}

DMInboxController::~DMInboxController()
{
    // The connection stays open for the rest of the app; only this inbox's listeners go.
    for (const QMetaObject::Connection& subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
}

void DMInboxController::start()
{
    MixpanelAnalyticsService::instance().track(
        QStringLiteral("dm_inbox_opened"), QVariantMap { { QStringLiteral("total_contacts"), m_contacts.size() } });
    initializeDM();
    setupWebSocketCallbacks();
}

// Order matters: the user id and the test-account flag are set before channels are requested,
// because filtering deleted channels and adding demo channels read them. Friends are loaded
// without waiting, while the messaging connection is made only after loadChannels() has returned.
QCoro::Task<> DMInboxController::initializeDM()
{
    QPointer<DMInboxController> self(this);
    try {
        m_currentUserId = co_await UserSession::instance().userId();
        if (!self)
            co_return;
        m_isTestAccount = DmDemoChannels::isTestAccount(Preferences::instance().getEmail());
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self)
            co_return;
        if (!token || token->isEmpty()) {
            settleWithoutChannels();
            co_return;
        }
        if (Preferences::instance().getBool(QLatin1String(kNeedsUserRecordSync)).value_or(false)) {
            co_await ensureUserRecordExists(*token);
            if (!self)
                co_return;
        }
        const ApiResponse<DMUserInfo> registered
            = co_await DMService::instance().registerDMUser(Preferences::instance().getName(), *token);
        if (!self)
            co_return;
        // A failed registration is only logged, and the channels are still requested.
        if (!registered.success())
            qDebug().noquote() << "Failed to register for DM: " + registered.error().value_or(QString());
        co_await loadChannels();
        if (!self)
            co_return;
        loadFriends(*token);
        co_await ChimeMessagingService::instance().connect(*token);
    } catch (const std::exception& error) {
        qDebug().noquote() << "Error initializing DM: " + QString::fromUtf8(error.what());
        if (self)
            settleWithoutChannels();
    }
}

// Ends the loading state when no channel list came. The demo channels are merged before
// m_hasChannels is set, and the highlight is clamped after both flags because rowCount() depends
// on them through view().
void DMInboxController::settleWithoutChannels()
{
    if (m_isTestAccount)
        mergeMockMessages();
    m_isLoading = false;
    m_hasChannels = m_isTestAccount && !m_channels.isEmpty();
    clampHighlight();
    emit changed();
}

QCoro::Task<> DMInboxController::ensureUserRecordExists(QString token)
{
    const std::optional<QString> userId = m_currentUserId;
    const std::optional<QString> name = Preferences::instance().getName();
    if (!userId || !name || name->isEmpty())
        co_return;
    const auto [first, last] = splitName(*name);
    try {
        // The flag is cleared only after the call returned without an exception, so a failure
        // leaves it set and the next initializeDM() tries again.
        co_await UserService::createUserWithTimezone(first, last, token, *userId);
        Preferences::instance().setBool(QLatin1String(kNeedsUserRecordSync), false);
        qDebug() << "Deferred user record sync succeeded";
    } catch (const std::exception& error) {
        qDebug().noquote() << "Deferred user record sync failed (will retry next time): "
                + QString::fromUtf8(error.what());
    }
}

// "Ana Maria Silva" gives "Ana" and "Maria Silva". A single word serves as both names, and so does
// "Ana " with a trailing space, whose second piece is empty.
std::pair<QString, QString> DMInboxController::splitName(const QString& name)
{
    const QStringList pieces = name.split(QLatin1Char(' '));
    const QString first = pieces.isEmpty() ? QStringLiteral("User") : pieces.first();
    const QString last = pieces.size() >= 2 ? pieces.mid(1).join(QLatin1Char(' ')) : QString();
    return { first, last.isEmpty() ? first : last };
}

// A call during a running load only sets the queue flag and returns at once, without waiting for
// the result. Three messages arriving during one load thus cause one further load, not three.
QCoro::Task<> DMInboxController::loadChannels()
{
    if (m_loadRunning) {
        m_loadQueued = true;
        co_return;
    }
    co_await runLoads();
}

QCoro::Task<> DMInboxController::runLoads()
{
    QPointer<DMInboxController> self(this);
    m_loadRunning = true;
    emit changed();
    do {
        // Cleared before the request, so a call that comes in while it runs sets it again and
        // leads to another round.
        m_loadQueued = false;
        co_await loadOnce();
        if (!self)
            co_return;
    } while (m_loadQueued);
    m_loadRunning = false;
    emit changed();
}

QCoro::Task<> DMInboxController::loadOnce()
{
    QPointer<DMInboxController> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token)
        co_return;
    const ApiResponse<GetChannelsResponse> response = co_await DMService::instance().getChannels(*token);
    if (!self)
        co_return;
    // A queued reload means this answer may predate the event that asked for it; the loop in
    // runLoads() fetches again right after.
    if (m_loadQueued) {
        qDebug() << "DM_INBOX: a newer channel load follows; this answer is dropped";
        co_return;
    }
    if (response.success() && response.data()) {
        // The backend's list replaces the held one, so the demo channels have to be merged again
        // after each load.
        m_channels = DmDeletedChannels::keepListed(m_currentUserId, response.data()->channels);
        if (m_isTestAccount)
            mergeMockMessages();
        m_isLoading = false;
        m_hasChannels = !m_channels.isEmpty();
        m_loadFailed = false;
        m_refreshError.reset();
        m_everLoaded = true;
        updatePartyInviteCount();
        clampHighlight();
        emit changed();
        // The friends did not come at the start (no network then): the backend is back.
        if (m_friendsError)
            loadFriends(*token);
        co_return;
    }
    qDebug().noquote() << "Error loading channels: " + response.error().value_or(QStringLiteral("no channels"));
    // Rows once shown stay, with the reason beside them: a failed refresh must not read as an
    // empty inbox.
    if (m_everLoaded) {
        m_refreshError = response.error().value_or(QStringLiteral("Unknown error"));
        emit changed();
        co_return;
    }
    m_loadFailed = true;
    settleWithoutChannels();
}

QCoro::Task<> DMInboxController::loadFriends(QString token)
{
    QPointer<DMInboxController> self(this);
    const ApiResponse<FriendsListResponse> response = co_await FriendRequestService::instance().getFriends(token);
    if (!self)
        co_return;
    if (!response.success() || !response.data()) {
        qDebug().noquote() << "Error loading friends: " + response.error().value_or(QString());
        // The stored error doubles as a retry mark: the next successful channel load sees it and
        // asks for the friends again. The friends held so far stay.
        m_friendsError = response.error().value_or(QStringLiteral("Unknown error"));
        emit changed();
        co_return;
    }
    m_friends = response.data()->friends;
    m_friendsError.reset();
    qDebug().noquote() << "Loaded " + QString::number(m_friends.size()) + " friends";
}

void DMInboxController::setupWebSocketCallbacks()
{
    // Old subscriptions go first, so a repeated call does not make one message trigger two loads.
    for (const QMetaObject::Connection& subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    ChimeMessagingService& messaging = ChimeMessagingService::instance();
    m_subscriptions << connect(&messaging, &ChimeMessagingService::messageStream, this, [this](const DMMessage& m) {
        // The message itself is not put into the list; apart from the log line it only prompts a
        // full reload.
        qDebug().noquote() << "DM_INBOX: Got real-time message for channel " + LogRedaction::identifier(m.channelId);
        loadChannels();
    });
    // What arrived while the socket was down came over no socket.
    m_subscriptions << connect(&messaging, &ChimeMessagingService::reconnected, this, [this] { loadChannels(); });
}

void DMInboxController::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state == AppLifecycleState::resumed)
        loadChannels();
}

// Puts in a finished load directly, without a request and without the filter for deleted channels.
// m_everLoaded is set too, so a later failed load keeps these rows.
void DMInboxController::showLoaded(QList<DMChannel> channels, const QString& currentUserId)
{
    m_currentUserId = currentUserId;
    m_channels = std::move(channels);
    m_isLoading = false;
    m_hasChannels = !m_channels.isEmpty();
    m_everLoaded = true;
    updatePartyInviteCount();
    emit changed();
}

void DMInboxController::showFirstLoadFailed()
{
    m_loadFailed = true;
    settleWithoutChannels();
}

void DMInboxController::showRefreshFailed(const QString& error)
{
    m_refreshError = error;
    emit changed();
}

void DMInboxController::mergeMockMessages()
{
    DmDemoChannels::merge(m_channels, IsoDateTime::now());
}

void DMInboxController::updatePartyInviteCount()
{
    m_partyInviteCount = int(std::count_if(m_channels.cbegin(), m_channels.cend(), [this](const DMChannel& c) {
        // lastMessage can be read without a check because isPartyInvite() is tested first and
        // requires it. A channel counts once, however many unread messages it has.
        return isPartyInvite(c) && c.unreadCount > 0 && c.lastMessage->senderId != m_currentUserId;
    }));
}

DMInboxController::View DMInboxController::view() const
{
    // Loading wins over rows already held, and channels win over contacts, which appear only with
    // the mock data flag on.
    if (m_isLoading)
        return View::loading;
    if (m_hasChannels && !m_channels.isEmpty())
        return View::channels;
    if (FeatureFlags::isDmMockDataEnabled())
        return View::contacts;
    return View::empty;
}

// The filter and the query must both let a channel through, and the query may match the name or
// the last message. m_searchQuery is already in lower case, so just the channel's text is lowered.
QList<DMChannel> DMInboxController::visibleChannels() const
{
    QList<DMChannel> kept;
    for (const DMChannel& channel : m_channels) {
        if (m_filter == Filter::unread && channel.unreadCount <= 0)
            continue;
        if (m_filter == Filter::partyInvites && !isPartyInvite(channel))
            continue;
        if (!m_searchQuery.isEmpty() && !channel.displayName().toLower().contains(m_searchQuery)
            && !(channel.lastMessage && channel.lastMessage->content.toLower().contains(m_searchQuery)))
            continue;
        kept << channel;
    }
    sortNewestFirst(kept);
    return kept;
}

QList<QVariantMap> DMInboxController::sortedContacts() const
{
    QList<QVariantMap> kept;
    for (const QVariant& entry : m_contacts) {
        const QVariantMap contact = entry.toMap();
        if (!m_searchQuery.isEmpty() && !containsQuery(contact, "name", m_searchQuery)
            && !containsQuery(contact, "bio", m_searchQuery) && !containsQuery(contact, "lastMessage", m_searchQuery))
            continue;
        kept << contact;
    }
    sortByLastChat(kept);
    return kept;
}

void DMInboxController::sortNewestFirst(QList<DMChannel>& channels)
{
    // Stable sorting keeps channels with equal times in their held order, so rows do not swap
    // places between two calls.
    std::stable_sort(channels.begin(), channels.end(),
        [](const DMChannel& a, const DMChannel& b) { return inboxSortKey(a) > inboxSortKey(b); });
}

void DMInboxController::sortByLastChat(QList<QVariantMap>& contacts)
{
    const auto lastChat = [](const QVariantMap& c) { return c.value(QStringLiteral("lastChat")).toDateTime(); };
    std::stable_sort(contacts.begin(), contacts.end(), [&](const QVariantMap& a, const QVariantMap& b) {
        const QDateTime x = lastChat(a);
        const QDateTime y = lastChat(b);
        // Contacts without a valid date go after those with one. Two without a date compare as
        // equal in both directions, which the sort needs, and keep their order.
        if (x.isValid() != y.isValid())
            return x.isValid();
        return x.isValid() && x > y;
    });
}

int DMInboxController::rowCount() const
{
    switch (view()) {
    case View::channels:
        return int(visibleChannels().size());
    case View::contacts:
        return int(sortedContacts().size());
    default:
        return 0;
    }
}

void DMInboxController::setFilter(Filter filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    clampHighlight();
    emit changed();
}

void DMInboxController::setSearchQuery(const QString& query)
{
    const QString lowered = query.toLower();
    if (m_searchQuery == lowered)
        return;
    m_searchQuery = lowered;
    clampHighlight();
    emit changed();
}

void DMInboxController::setMuted(const QString& channelId, bool muted)
{
    if (muted == m_muted.contains(channelId))
        return;
    if (muted)
        m_muted.insert(channelId);
    else
        m_muted.remove(channelId);
    emit changed();
}

bool DMInboxController::toggleMute(const DMChannel& channel)
{
    const bool muted = !isMuted(channel.channelId);
    setMuted(channel.channelId, muted);
    MixpanelAnalyticsService::instance().track(QStringLiteral("dm_channel_mute_toggled"),
        QVariantMap { { QStringLiteral("channel_id"), channel.channelId }, { QStringLiteral("muted"), muted },
            { QStringLiteral("channel_name"), channel.displayName() } });
    return muted;
}

void DMInboxController::deleteChannel(const DMChannel& channel)
{
    const QString id = channel.channelId;
    m_channels.removeIf([&id](const DMChannel& held) { return held.channelId == id; });
    // No request to the backend is made here; the recorded time is what makes the next loadOnce()
    // leave the channel out.
    DmDeletedChannels::markDeleted(m_currentUserId, id, IsoDateTime::now().microsecondsSinceEpoch());
    m_hasChannels = !m_channels.isEmpty();
    updatePartyInviteCount();
    clampHighlight();
    MixpanelAnalyticsService::instance().track(QStringLiteral("dm_channel_deleted"),
        QVariantMap { { QStringLiteral("channel_id"), id }, { QStringLiteral("channel_name"), channel.displayName() } });
    emit changed();
}

std::optional<DMParticipant> DMInboxController::otherParticipant(const DMChannel& channel) const
{
    if (channel.participants.isEmpty())
        return std::nullopt;
    if (m_currentUserId) {
        for (const DMParticipant& participant : channel.participants) {
            if (participant.userId != *m_currentUserId)
                return participant;
        }
    }
    // Reached when the user id is not known or nobody but the user is listed; the result can then
    // be the user.
    return channel.participants.first();
}

DmConversationArgs DMInboxController::conversationArgs(const DMChannel& channel) const
{
    // In a group this is the first participant who is not the user, so the avatar, online state
    // and recipient id below come from that one person.
    const std::optional<DMParticipant> other = otherParticipant(channel);
    DmConversationArgs args;
    args.channelId = channel.channelId;
    args.contactName = channel.displayName();
    args.contactAvatar = other ? other->avatarUrl.value_or(QString()) : QString();
    args.isOnline = other && other->isOnline;
    args.channelArn = channel.channelArn;
    args.isGroup = channel.isGroupChat;
    if (channel.isGroupChat) {
        // The backend may or may not list the user among the participants.
        const bool listsMe = m_currentUserId
            && std::any_of(channel.participants.cbegin(), channel.participants.cend(),
                [this](const DMParticipant& p) { return p.userId == *m_currentUserId; });
        // Two participants without the user give 3, and three with the user among them give 3 as
        // well.
        args.memberCount = int(channel.participants.size()) + (listsMe ? 0 : 1);
    }
    if (other)
        args.recipientUserId = other->userId;
    return args;
}

DmConversationArgs DMInboxController::conversationArgs(const QVariantMap& contact)
{
    const auto text = [&](const char* key) { return contact.value(QLatin1String(key)).toString(); };
    DmConversationArgs args;
    // The first key with text wins: a contact with id "7", user_id "9" and no channel_arn gets
    // channelId "7", while recipientUserId becomes "9".
    for (const char* key : { "channel_arn", "id", "user_id" }) {
        if (!text(key).isEmpty()) {
            args.channelId = text(key);
            break;
        }
    }
    args.contactName = text("name");
    args.contactAvatar = text("avatar");
    args.isOnline = contact.value(QStringLiteral("isOnline")).toBool();
    if (contact.contains(QStringLiteral("user_id")))
        args.recipientUserId = text("user_id");
    return args;
}

// The result tells whether the key was used up. In the channel view the arrows and Enter count as
// used even when there is no row to move to or open; outside it no key is taken.
bool DMInboxController::handleKey(int key)
{
    if (view() != View::channels)
        return false;
    const int rows = rowCount();
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (rows == 0)
            return true;
        // With three rows, Down at 2 stays at 2, and either arrow at -1, where no row is
        // highlighted, leads to 0.
        m_highlightedIndex = std::clamp(m_highlightedIndex + (key == Qt::Key_Down ? 1 : -1), 0, rows - 1);
        emit changed();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_highlightedIndex >= 0 && m_highlightedIndex < rows)
            openRow(m_highlightedIndex);
        return true;
    default:
        return false;
    }
}

void DMInboxController::openRow(int row)
{
    if (view() == View::channels) {
        // The list is rebuilt here, so the row must come from the same filter, query and data; a
        // number out of range is ignored.
        const QList<DMChannel> shown = visibleChannels();
        if (row < 0 || row >= shown.size())
            return;
        const DMChannel& channel = shown[row];
        MixpanelAnalyticsService::instance().track(QStringLiteral("dm_channel_opened"),
            QVariantMap { { QStringLiteral("channel_id"), channel.channelId },
                { QStringLiteral("is_group"), channel.isGroupChat },
                { QStringLiteral("has_unread"), channel.unreadCount > 0 } });
        emit openConversation(conversationArgs(channel));
        return;
    }
    if (view() == View::contacts) {
        const QList<QVariantMap> shown = sortedContacts();
        if (row < 0 || row >= shown.size())
            return;
        const QVariantMap& contact = shown[row];
        // No unread count is read for contacts, so one with a last message counts as unread unless
        // that message is marked as the user's own.
        const bool unread = contact.contains(QStringLiteral("lastMessage"))
            && !contact.value(QStringLiteral("isLastMessageFromMe")).toBool();
        MixpanelAnalyticsService::instance().track(QStringLiteral("dm_conversation_opened"),
            QVariantMap { { QStringLiteral("contact_name"), contact.value(QStringLiteral("name")).toString() },
                { QStringLiteral("has_unread"), unread } });
        emit openConversation(conversationArgs(contact));
    }
}

// Going from five rows to two moves a highlight at 4 to 1. With no rows it becomes -1, and it is
// not raised again here when rows return.
void DMInboxController::clampHighlight()
{
    const int rows = rowCount();
    if (m_highlightedIndex >= rows)
        m_highlightedIndex = rows - 1;
}
