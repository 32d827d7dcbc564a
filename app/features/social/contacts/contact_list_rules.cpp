/*
 * Picks a contact's backend identifier and works out which contacts a search shows, and in what
 * order.
 */
#include "app/features/social/contacts/contact_list_rules.h"

#include <algorithm>

QString contactIdentifier(const ContactEntry& contact)
{
    const QString id = contactText(contact, "id");
    return id.isEmpty() ? contactText(contact, "user_id") : id;
}

// The input list keeps its order and size. Contacts with equal names stay in the order they had in
// it, because the sort is stable, so rows don't swap places between two refreshes.
QList<ContactEntry> visibleContacts(const QList<ContactEntry>& contacts, const QString& query)
{
    QList<ContactEntry> shown;
    for (const ContactEntry& contact : contacts) {
        if (query.isEmpty() || contactText(contact, "name").toLower().contains(query)
            || contactText(contact, "bio").toLower().contains(query))
            shown << contact;
    }
    // QString's operator< compares UTF-16 code units, as the list's plain text order asks.
    std::stable_sort(shown.begin(), shown.end(),
        [](const ContactEntry& a, const ContactEntry& b) { return contactText(a, "name") < contactText(b, "name"); });
    return shown;
}
