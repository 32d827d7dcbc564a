/*
 * Logs the disposal and does nothing else, having nothing to free.
 */
#include "app/features/chat/chat_ui_layout_manager.h"

#include <QDebug>

void ChatUILayoutManager::dispose()
{
    qDebug() << "[ChatUILayoutManager] disposed";
}
