#pragma once

#include "app/features/social/dm_conversation_controller.h"
#include "app/features/social/inbox/compose_recipients.h"
#include "app/models/dm_channel.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

class DMInboxController;
class QWidget;

// A new message from the inbox: the recipient picker, then one person's conversation (a real
// channel asked for when the person has none yet) or a named group created for several.
// Conversations are handed to the inbox, which opens them and reloads when they close.
class DmComposeFlow : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRequestTimeoutMs = 30'000;

    DmComposeFlow(QWidget* screen, DMInboxController* inbox);

    // Tracks the tap, shows the picker over the inbox's recipients and goes on with the choice.
    QCoro::Task<> start();
    // What follows "Next": nothing for none, a conversation for one, a group for several.
    QCoro::Task<> complete(QList<ComposeRecipient> selected);
    // The conversation of one person: the channel kept from the inbox, or, when there is none or
    // only a demo one, the one the backend gives; failing that, a local conversation.
    static QCoro::Task<DmConversationArgs> directConversation(ComposeRecipient recipient);
    // Under a progress dialog that cannot be dismissed; without a name nothing happens.
    QCoro::Task<> createGroup(QList<ComposeRecipient> selected, std::optional<QString> name);
    static DmConversationArgs groupConversation(const DMChannel& channel, int memberCount);

signals:
    void openConversation(const DmConversationArgs& args);

private:
    void showError(const QString& message);

    QPointer<QWidget> m_screen;
    DMInboxController* m_inbox;
};
