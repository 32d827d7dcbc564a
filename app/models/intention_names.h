#pragma once

#include <QString>

// What the app calls each of the Connect tab's three intentions, wherever one is named: the
// picker, the party lobby, the match preview, the party invitation in a conversation, the inbox,
// a notification and the help. Any other intent id is a fellowship.
namespace IntentionNames {

// "Fellowship", "Emotional Support & Prayer" or "Group Bible Study".
QString name(const QString& intentId);
QString emoji(const QString& intentId);

} // namespace IntentionNames
