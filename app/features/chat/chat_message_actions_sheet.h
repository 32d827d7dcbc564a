#pragma once

#include "app/features/chat/chat_home_state.h"
#include "app/features/chat/chat_icons.h"
#include "app/features/chat/chat_sheet_frame.h"

#include <QAbstractButton>

// One entry of a message's action sheet: an icon, a title and, when given, a subtitle.
class ChatMessageActionEntry : public QAbstractButton {
    Q_OBJECT
public:
    ChatMessageActionEntry(ChatIcon icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    QString subtitle() const { return m_subtitle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChatHomeStyle m_style;
    ChatIcon m_icon;
    QString m_subtitle;
};

// The sheet a long press on a message opens: copy, report (companion replies), delete, and save
// or remove the bookmark (not while a save runs). It closes with the chosen action's number, or
// with nothing when dismissed.
class ChatMessageActionsSheet : public ChatSheetFrame {
    Q_OBJECT
public:
    explicit ChatMessageActionsSheet(const ChatDisplayMessagesResponse& message, QWidget* parent = nullptr);

    QList<ChatMessageActionEntry*> entries() const { return m_entries; }
    ChatMessageActionEntry* entry(const QString& title) const;

private:
    void add(ChatHomeState::MessageAction action, ChatIcon icon, const QString& title, const QString& subtitle = {},
        bool enabled = true);
    void addDivider();

    QList<ChatMessageActionEntry*> m_entries;
};
