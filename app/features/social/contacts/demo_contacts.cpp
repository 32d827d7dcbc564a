/*
 * Builds six fixed contact entries and appends those a held list lacks. merge takes the ids of the
 * held entries first, then checks what entries() gives against that set, so contacts already held
 * keep their places and content.
 */
#include "app/features/social/contacts/demo_contacts.h"

#include "app/features/social/contacts/contact_list_rules.h"

#include <QSet>

namespace {

// One id serves as the entry's id, its user_id and the end of its avatar address. Ids are read as
// Latin-1, names and texts as UTF-8.
ContactEntry demoContact(const char* id, const char* name, const char* bio, bool online)
{
    const QString key = QString::fromLatin1(id);
    return makeContactEntry({ { QStringLiteral("id"), key }, { QStringLiteral("user_id"), key },
        { QStringLiteral("name"), QString::fromUtf8(name) }, { QStringLiteral("bio"), QString::fromUtf8(bio) },
        { QStringLiteral("avatar"), QStringLiteral("https://i.pravatar.cc/150?u=") + key },
        { QStringLiteral("isOnline"), online }, { QStringLiteral("isFavorite"), false } });
}

} // namespace

QList<ContactEntry> DemoContacts::entries()
{
    return {
        demoContact("mock-user-1", "Ava Thompson", "Loves hiking and weekend road trips", true),
        demoContact("mock-user-2", "Noah Bennett", "Coffee enthusiast and amateur photographer", false),
        demoContact("mock-user-3", "Lena Ortiz", "Learning Spanish, one podcast at a time", true),
        demoContact("mock-user-4", "Sam Patel", "Board games, bread baking and bad puns", false),
        demoContact("mock-match-1", "Jordan Reyes", "Met on a call about favourite books", true),
        demoContact("mock-match-2", "Mia Chen", "Jazz piano and late-night philosophy", false),
    };
}

void DemoContacts::merge(QList<ContactEntry>& held)
{
    QSet<QString> present;
    for (const ContactEntry& contact : held)
        present.insert(contactIdentifier(contact));
    // With mock-user-3 already held, the other five follow the held entries.
    for (const ContactEntry& demo : entries()) {
        if (!present.contains(contactText(demo, "id")))
            held.append(demo);
    }
}
