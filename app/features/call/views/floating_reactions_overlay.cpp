/*
 * Mirrors the reaction list as child widgets, grouped by reaction id. Both the constructor and the
 * list's changed signal run sync, which drops the groups whose id has gone and adds widgets for
 * new entries. Widgets already shown are left alone, so their animations run on.
 */
#include "app/features/call/views/floating_reactions_overlay.h"

#include "app/features/call/views/call_reaction_list.h"
#include "app/features/call/views/floating_reaction.h"

FloatingReactionsOverlay::FloatingReactionsOverlay(CallReactionList* reactions, QWidget* parent)
    : QWidget(parent)
    , m_reactions(reactions)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(reactions, &CallReactionList::changed, this, &FloatingReactionsOverlay::sync);
    sync();
}

QList<FloatingReaction*> FloatingReactionsOverlay::shown() const
{
    QList<FloatingReaction*> all;
    for (const QList<FloatingReaction*>& group : m_byId)
        all += group;
    return all;
}

void FloatingReactionsOverlay::sync()
{
    QHash<QString, int> wanted;
    for (const CallReactionList::Reaction& reaction : m_reactions->reactions())
        ++wanted[reaction.id];
    for (auto it = m_byId.begin(); it != m_byId.end();) {
        if (!wanted.contains(it.key())) {
            qDeleteAll(it.value());
            // erase returns the next entry, so only the other branch advances the iterator.
            it = m_byId.erase(it);
        } else {
            ++it;
        }
    }
    QHash<QString, int> seen;
    for (const CallReactionList::Reaction& reaction : m_reactions->reactions()) {
        QList<FloatingReaction*>& group = m_byId[reaction.id];
        // Counts the entries of this id met so far. With one widget in the group and the id listed
        // twice, index 0 is skipped and index 1 creates a second.
        const int index = seen[reaction.id]++;
        if (index < group.size())
            continue;
        auto* emoji = new FloatingReaction(reaction.emoji, this);
        emoji->setGeometry(rect());
        emoji->show();
        group.append(emoji);
    }
}

void FloatingReactionsOverlay::resizeEvent(QResizeEvent*)
{
    for (FloatingReaction* emoji : shown())
        emoji->setGeometry(rect());
}
