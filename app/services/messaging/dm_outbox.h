#pragma once

#include "app/models/dm_message.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The direct messages the user sent that the backend has not confirmed yet. Each goes out as one
// POST: a send whose answer did not come in time is not sent again by itself, since the backend
// may have stored it. An entry is sending from the moment the user sends it; then either the
// backend's message stands for it (stored(), and it leaves), or it failed and keeps its text for a
// retry, which the user asks for. Each carries a client id, which the stored message keeps: a page
// fetched later that holds it (a send whose answer was lost) settles the entry. One instance for
// the app: a send goes on, and a failed one stays, when its conversation closes; signing out, or
// another user signing in, forgets them.
class DmOutbox : public QObject {
    Q_OBJECT
public:
    enum class State { sending, failed };
    struct Entry {
        QString clientId;
        QString channelId;
        QString content;
        IsoDateTime createdAt;
        State state = State::sending;
    };

    static constexpr auto kClientIdKey = "client_message_id";

    static DmOutbox& instance();

    // Takes content for channelId and sends it at once; the new entry's client id.
    QString send(const QString& channelId, const QString& content);
    // Sends a failed entry again, with its own client id.
    void retry(const QString& clientId);
    // The channel's entries, oldest first.
    QList<Entry> entries(const QString& channelId) const;
    std::optional<Entry> entry(const QString& clientId) const;
    bool isSending(const QString& channelId) const;
    // A message of the backend that carries an entry's client id (a page fetched while the send's
    // own answer is still on its way) stands for that entry, which leaves.
    void settle(const DMMessage& message);

    // The client id a stored message was sent with; none for messages sent without one.
    static std::optional<QString> clientIdOf(const DMMessage& message);
    // The entry as the conversation lists it until the backend's message takes its place: the
    // user's own message, with the entry's state.
    static DMMessage pendingMessage(const Entry& entry, const QString& senderId);
    // The list id of pendingMessage(): never one of the backend's.
    static QString pendingId(const QString& clientId);

signals:
    void changed(const QString& channelId);
    // The backend stored the entry's message; the entry is gone.
    void stored(const QString& clientId, const DMMessage& message);
    // Every attempt of the entry failed; it waits for a retry.
    void failed(const QString& clientId, const QString& error);

private:
    DmOutbox();

    QCoro::Task<> deliver(QString clientId);
    Entry* find(const QString& clientId);
    void onSessionChanged();

    QList<Entry> m_entries;
    std::optional<QString> m_userId;
};
