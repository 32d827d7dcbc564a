#pragma once

#include "app/features/call/in_call/in_call_sheet.h"

#include <QList>
#include <QVariantMap>

// The spoken conversation of the call, line by line ("speaker", "text", "timestamp"), in a sheet
// like the chat history's. The local user's name chips are green, the partner's magenta.
class ConversationHistorySheet : public InCallSheet {
    Q_OBJECT
public:
    ConversationHistorySheet(const QList<QVariantMap>& lines, const QString& localName, QWidget* parent = nullptr);
};
