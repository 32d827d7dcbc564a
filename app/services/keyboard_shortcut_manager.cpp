#include "app/services/keyboard_shortcut_manager.h"

#include <QDebug>

namespace {
const QString kVideoRoomOwner = QStringLiteral("video_room");
} // namespace

KeyboardShortcutManager& KeyboardShortcutManager::instance()
{
    static KeyboardShortcutManager manager;
    return manager;
}

void KeyboardShortcutManager::suspendShortcuts()
{
    ++m_count;
    m_owners.append(kVideoRoomOwner);
    qDebug().noquote()
        << QStringLiteral("🎹 Shortcuts suspended (%1). Active count: %2").arg(kVideoRoomOwner).arg(m_count);
    emit countChanged(m_count);
}

void KeyboardShortcutManager::resumeShortcuts()
{
    if (m_count == 0)
        return;
    --m_count;
    m_owners.removeOne(kVideoRoomOwner);
    qDebug().noquote()
        << QStringLiteral("🎹 Shortcuts resume requested (%1). Active count: %2").arg(kVideoRoomOwner).arg(m_count);
    emit countChanged(m_count);
}
