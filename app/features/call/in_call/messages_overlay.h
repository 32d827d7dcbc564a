#pragma once

#include <QWidget>

#include <functional>

class ChatFeature;
class ChatMessageList;
class QLabel;
class QLineEdit;
class QStackedWidget;

// The compact chat panel of the call's lower-left stack: a "CHAT" header with a History chip, the
// last two records with the typing bubbles (or the empty text), and the input row. Its field
// reports every edit as typing and sends on Return or the send button; it takes the keyboard each
// time the panel opens.
class MessagesOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLastRecords = 2;

    MessagesOverlay(
        ChatFeature& chat, QString localName, std::function<void()> onOpenHistory, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    ChatMessageList* list() const { return m_list; }
    bool showsEmptyText() const;
    // As tall as its rows want, up to the panel's greatest height (the list scrolls beyond).
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ChatFeature& m_chat;
    std::function<void()> m_onOpenHistory;
    QStackedWidget* m_middle;
    ChatMessageList* m_list;
    QWidget* m_empty;
    QLineEdit* m_field;
};
