#pragma once

#include "app/features/social/contact_entry.h"

#include <QList>

// The contact's identifier on the backend: "id", else "user_id" (empty when it has neither).
QString contactIdentifier(const ContactEntry& contact);

// The entries the contact list shows for query (already lower-cased): those whose lower-cased
// name or bio contains it, all of them for an empty query, ordered by name in code-point order
// (so "Zoe" comes before "adam").
QList<ContactEntry> visibleContacts(const QList<ContactEntry>& contacts, const QString& query);
