/*
 * Keeps each picked emoji for kShownMs, then drops it, emitting changed() both times so that a
 * view can read reactions() again.
 */
#include "app/features/call/views/call_reaction_list.h"

#include "packages/core/clock/clock.h"

#include <QDebug>

CallReactionList::CallReactionList(QObject* parent)
    : QObject(parent)
{
}

void CallReactionList::add(const QString& emoji)
{
    const QDateTime now = Clock::instance().now();
    const QString id = QString::number(now.toMSecsSinceEpoch());
    m_reactions.append({ emoji, id, now });
    qDebug().noquote() << emoji + QStringLiteral(" Sent reaction");
    emit changed();
    // The list is the context: a room that has closed removes nothing.
    Clock::instance().schedule(kShownMs, this, [this, id] {
        // Matching by id still works after earlier removals have shifted the positions.
        m_reactions.removeIf([&](const Reaction& reaction) { return reaction.id == id; });
        emit changed();
    });
}
