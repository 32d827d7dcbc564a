#pragma once

#include "app/features/call/in_call/in_call_sheet.h"

#include <QPointer>

#include <functional>

class ChatFeature;
class ChatMessageList;
class QLineEdit;
class QStackedWidget;

// The call's whole chat in a sheet that opens at 75 % of the screen (drag between 50 and 90 %):
// every record, the typing bubbles, and an input bar whose edits send no typing state. While it
// is open the chat's isChatOpen is set; onOpenChanged lets the room redraw its utility row.
class ChatHistorySheet : public InCallSheet {
    Q_OBJECT
public:
    ChatHistorySheet(
        ChatFeature& chat, QString localName, std::function<void()> onOpenChanged = {}, QWidget* parent = nullptr);
    ~ChatHistorySheet() override;

    QLineEdit* field() const { return m_field; }
    ChatMessageList* list() const { return m_list; }
    bool showsEmptyText() const;

private:
    void refresh();

    ChatFeature& m_chat;
    // The room may close with the sheet still open.
    QPointer<ChatFeature> m_chatAlive;
    std::function<void()> m_onOpenChanged;
    QStackedWidget* m_middle;
    ChatMessageList* m_list;
    QWidget* m_empty;
    QLineEdit* m_field;
};
