/*
 * Keeps one set of muted channel ids per account in a single shared object. The account is looked
 * up on every call, so a change of user switches sets by itself.
 */
#include "app/features/social/muted_conversations.h"

#include "app/core/session/user_session.h"

namespace {

QString mutedConversationsAccount()
{
    // With no held user id the key is the empty string, which gets a set of its own.
    return UserSession::instance().heldUserId().value_or(QString());
}

} // namespace

MutedConversations& MutedConversations::instance()
{
    static MutedConversations* muted = new MutedConversations;
    return *muted;
}

bool MutedConversations::isMuted(const QString& channelId) const
{
    return m_byAccount.value(mutedConversationsAccount()).contains(channelId);
}

void MutedConversations::setMuted(const QString& channelId, bool muted)
{
    QSet<QString>& set = m_byAccount[mutedConversationsAccount()];
    // Leaving early here means changed() is emitted only when the state really flips.
    if (set.contains(channelId) == muted)
        return;
    if (muted)
        set.insert(channelId);
    else
        set.remove(channelId);
    emit changed();
}
