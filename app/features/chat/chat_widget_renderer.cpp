/*
 * Writes a debug line on disposal; there is nothing to free.
 */
#include "app/features/chat/chat_widget_renderer.h"

#include <QDebug>

void ChatWidgetRenderer::dispose()
{
    qDebug() << "[ChatWidgetRenderer] disposed";
}
