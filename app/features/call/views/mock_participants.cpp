/*
 * Holds a fixed list of made-up participants as maps with string keys and derives the local user's
 * name from it, so the two cannot drift apart.
 */
#include "app/features/call/views/mock_participants.h"

namespace {

QVariantMap mockPersona(const char* name, const char* imageUrl, bool micOn, bool videoOn)
{
    return { { QStringLiteral("name"), QString::fromUtf8(name) },
        { QStringLiteral("imageUrl"), QString::fromUtf8(imageUrl) }, { QStringLiteral("isMicOn"), micOn },
        { QStringLiteral("isVideoOn"), videoOn } };
}

} // namespace

const QList<QVariantMap>& MockParticipants::table()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Entries 3 and 6 have the microphone off and entry 4 the camera; none has both
    // off.
    static const QList<QVariantMap> table {
        mockPersona("Maren Holt", "https://i.pravatar.cc/300?img=47", true, true),
        mockPersona("Dario Vance", "https://i.pravatar.cc/300?img=12", true, true),
        mockPersona("Ines Calder", "https://i.pravatar.cc/300?img=32", true, true),
        mockPersona("Tobin Reyes", "https://i.pravatar.cc/300?img=15", false, true),
        mockPersona("Lila Brandt", "https://i.pravatar.cc/300?img=45", true, false),
        mockPersona("Oren Castell", "https://i.pravatar.cc/300?img=53", true, true),
        mockPersona("Sabine Wolde", "https://i.pravatar.cc/300?img=26", false, true),
        mockPersona("Kai Marlowe", "https://i.pravatar.cc/300?img=60", true, true),
    };
    return table;
}

QString MockParticipants::localPersonaName()
{
    // Picks the entry by position: reordering the table changes the local user's name, and the
    // list must keep at least two entries.
    return table().at(1).value(QStringLiteral("name")).toString();
}
