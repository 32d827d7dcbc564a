#pragma once

#include "app/features/social/contact_entry.h"

#include <QList>

// The six contacts that test accounts see on the contact list, so the screen can be shown
// without contacts of their own.
namespace DemoContacts {

QList<ContactEntry> entries();
// Appends, in their fixed order, each demo contact whose id no held entry has ("id", else
// "user_id"), so merging twice adds nothing.
void merge(QList<ContactEntry>& held);

} // namespace DemoContacts
