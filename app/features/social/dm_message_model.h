#pragma once

#include "app/models/dm_message.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

enum class DmPartyInviteState;

// The messages of one conversation, oldest first, as the list shows them: filtered by the search
// text, with each row's side, time label and avatar derived from its neighbours, and the state the
// event cards draw (a party's status, a declined invitation, an answered clip request). Messages
// are merged by id, so one delivered twice, or once live and once in a page, is listed once.
class DmMessageModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        const DMMessage* message = nullptr;
        bool own = false;
        bool showTime = false;
        bool showAvatar = false;
        // Moves on whenever what the row draws may have changed (content, edit, reactions, card
        // state, neighbours): the delegate's cached height is kept only for the same revision.
        quint64 revision = 0;
    };

    explicit DmMessageModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    Row row(int row) const;
    // Every message, whether shown or not, oldest first.
    const QList<DMMessage>& messages() const { return m_messages; }
    std::optional<DMMessage> message(const QString& messageId) const;
    int rowOf(const QString& messageId) const;

    // The signed-in user; none draws every message as the other side's.
    void setCurrentUserId(std::optional<QString> userId);
    const std::optional<QString>& currentUserId() const { return m_currentUserId; }
    // Local conversations draw no menus, reactions or edit marks.
    void setLocal(bool local);
    bool isLocal() const { return m_local; }

    // Replaces the whole conversation.
    void setMessages(QList<DMMessage> messages);
    // Adds messages not yet listed at their place by creation time, and takes the stored version
    // of those already listed (a page fetched again is authoritative). Returns how many are new.
    int merge(const QList<DMMessage>& messages);
    // A live message: added once, at its place; a copy already listed changes nothing. True when
    // it was new.
    bool addLive(const DMMessage& message);
    // Changes the listed message with that id, if any; false when none is listed.
    bool update(const QString& messageId, const std::function<void(DMMessage&)>& change);
    // Takes the message with that id out of the list; false when none is listed.
    bool remove(const QString& messageId);

    // Lower-cased; an empty text shows everything.
    void setSearchQuery(const QString& query);
    const QString& searchQuery() const { return m_query; }

    // Card state.
    void setPartyStatus(const QString& partyId, const QString& status);
    std::optional<QString> partyStatus(const QString& partyId) const;
    void setDeclinedPartyIds(QSet<QString> partyIds);
    void addDeclinedPartyId(const QString& partyId);
    DmPartyInviteState partyInviteState(const DMMessage& invite, bool own) const;
    void addAnsweredClipId(const QString& clipId);
    // Whether the clip request has its answer: given here, or sent by someone else than the
    // requester, anywhere in the conversation.
    bool isClipRequestAnswered(const DMMessage& request) const;

signals:
    // A message arrived that the list did not hold (live or fetched): the screen decides on
    // scrolling. added counts the new ones.
    void messagesAdded(int added, bool atEnd);

private:
    void rebuildRows();
    void refreshIndexes();
    const QHash<QString, int>& indexById() const;
    void lowerAll();
    void noteClipAnswer(const DMMessage& message);
    int insertionIndex(const DMMessage& message) const;
    void touchAll();
    bool matches(int messageIndex) const;

    QList<DMMessage> m_messages;
    // Lower-cased contents, made at the first search and kept beside the messages from then on,
    // so a load costs no case folding and a further search letter none either.
    QList<QString> m_lowered;
    bool m_keepLowered = false;
    QList<quint64> m_revisions;
    // Whether each message is a card whose state lives in the model, read for every row laid out.
    QList<bool> m_cards;
    // Message id → index into m_messages; rebuilt on the first look-up after a load or merge.
    mutable QHash<QString, int> m_indexById;
    mutable bool m_indexStale = false;
    // Indices into m_messages of the rows shown.
    QList<int> m_rows;
    QString m_query;
    std::optional<QString> m_currentUserId;
    bool m_local = false;
    quint64 m_revision = 0;

    QHash<QString, QString> m_partyStatus;
    QSet<QString> m_declinedPartyIds;
    QSet<QString> m_answeredHere;
    // Clip id → who sent an answer for it.
    QHash<QString, QSet<QString>> m_clipAnswerSenders;
};
