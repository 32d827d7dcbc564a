#pragma once

#include "app/core/lifecycle/app_lifecycle_state.h"
#include "app/features/social/dm_conversation_controller.h"
#include "app/models/dm_channel.h"
#include "app/models/friend_info.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

// The inbox's logic, without widgets: the start-up (messaging registration, the deferred user
// record, channels, friends, the live connection), the held channels kept current (a live
// message, a reconnection, the app's resume and the return from a conversation each reload
// them), what the list shows under the filter and the query, the party-invite count, the
// muted channels and the keyboard's highlight.
//
// Loads never overlap: a reload asked for while one runs is queued (one at most), and the
// answer of a load that a queued one will follow is dropped, so only the newest answer shows.
class DMInboxController : public QObject {
    Q_OBJECT
public:
    enum class Filter { all, unread, partyInvites };
    // What the list area shows.
    enum class View { loading, channels, contacts, empty };

    static constexpr auto kNeedsUserRecordSync = "needs_user_record_sync";

    explicit DMInboxController(QVariantList contacts, QObject* parent = nullptr);
    ~DMInboxController() override;

    // Tracks the opening, subscribes to live messages and starts the start-up without waiting.
    void start();
    // The start-up itself; complete when the connection was asked for.
    QCoro::Task<> initializeDM();
    // Fetches the channels and replaces the held ones; complete when no load is left to run.
    // Asked for while a load runs, it queues one and returns at once.
    QCoro::Task<> loadChannels();
    void didChangeAppLifecycleState(AppLifecycleState state);
    // Shows the channels as loaded (or, with none, a first load that failed) without asking the
    // backend anything: for previews.
    void showLoaded(QList<DMChannel> channels, const QString& currentUserId);
    void showFirstLoadFailed();
    // The channels shown stay, with error as the reason a refresh failed.
    void showRefreshFailed(const QString& error);

    const QVariantList& contacts() const { return m_contacts; }
    const QList<DMChannel>& channels() const { return m_channels; }
    const QList<FriendInfo>& friends() const { return m_friends; }
    const std::optional<QString>& currentUserId() const { return m_currentUserId; }
    bool isLoading() const { return m_isLoading; }
    bool hasChannels() const { return m_hasChannels; }
    bool isTestAccount() const { return m_isTestAccount; }
    // No load has succeeded yet, and one failed.
    bool loadFailed() const { return m_loadFailed; }
    // Why the last load failed while the channels loaded before stay shown; none once one
    // succeeds.
    const std::optional<QString>& refreshError() const { return m_refreshError; }
    // Why the friends (whom compose offers) could not be loaded; none once they were.
    const std::optional<QString>& friendsError() const { return m_friendsError; }
    // A load runs or waits.
    bool isRefreshing() const { return m_loadRunning; }
    int partyInviteCount() const { return m_partyInviteCount; }

    View view() const;
    // The held channels kept by the filter, then by the query, newest first.
    QList<DMChannel> visibleChannels() const;
    // The contacts kept by the query, the latest "lastChat" first.
    QList<QVariantMap> sortedContacts() const;
    // The rows the list shows now: visible channels or sorted contacts.
    int rowCount() const;

    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    const QString& searchQuery() const { return m_searchQuery; }
    // Kept lower-cased.
    void setSearchQuery(const QString& query);

    bool isMuted(const QString& channelId) const { return m_muted.contains(channelId); }
    void setMuted(const QString& channelId, bool muted);
    // Mutes the channel, or unmutes it when it was muted, and tracks it; gives the new state.
    bool toggleMute(const DMChannel& channel);
    // Takes every held channel with that id out of the inbox, and keeps it out of later loads
    // until a message newer than now arrives in it.
    void deleteChannel(const DMChannel& channel);

    // The participant a direct row stands for: the first who is not the user, else the first.
    std::optional<DMParticipant> otherParticipant(const DMChannel& channel) const;
    DmConversationArgs conversationArgs(const DMChannel& channel) const;
    static DmConversationArgs conversationArgs(const QVariantMap& contact);

    int highlightedIndex() const { return m_highlightedIndex; }
    // Up and Down move the highlight within the rows shown; Enter asks to open the highlighted
    // row. False for any other key.
    bool handleKey(int key);
    // Tracks the opening and asks for the row's conversation.
    void openRow(int row);

    // The orders of the list, for any list of channels or contacts.
    static void sortNewestFirst(QList<DMChannel>& channels);
    static void sortByLastChat(QList<QVariantMap>& contacts);
    // "needs_user_record_sync"'s split: the first word, and the rest (the first word again when
    // there is none).
    static std::pair<QString, QString> splitName(const QString& name);

signals:
    void changed();
    // The screen opens the conversation and calls loadChannels when it closes.
    void openConversation(const DmConversationArgs& args);

private:
    QCoro::Task<> runLoads();
    // One request; the answer is applied unless a newer load is queued.
    QCoro::Task<> loadOnce();
    QCoro::Task<> ensureUserRecordExists(QString token);
    QCoro::Task<> loadFriends(QString token);
    void setupWebSocketCallbacks();
    void mergeMockMessages();
    void updatePartyInviteCount();
    // Ends the first load: the flags after an outcome that brought no channels.
    void settleWithoutChannels();
    void clampHighlight();

    QVariantList m_contacts;
    QList<DMChannel> m_channels;
    QList<FriendInfo> m_friends;
    std::optional<QString> m_currentUserId;
    bool m_isLoading = true;
    bool m_hasChannels = false;
    bool m_isTestAccount = false;
    bool m_loadFailed = false;
    std::optional<QString> m_refreshError;
    std::optional<QString> m_friendsError;
    bool m_everLoaded = false;
    bool m_loadRunning = false;
    bool m_loadQueued = false;
    QString m_searchQuery;
    Filter m_filter = Filter::all;
    QSet<QString> m_muted;
    int m_partyInviteCount = 0;
    int m_highlightedIndex = -1;
    QList<QMetaObject::Connection> m_subscriptions;
};
