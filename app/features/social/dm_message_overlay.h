#pragma once

#include "app/features/social/dm_chat_style.h"
#include "app/features/social/dm_conversation_rules.h"

#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <functional>

// What lies over a conversation after a long press: the sheet of a message's actions at the
// bottom, or the row of reaction emojis in the middle. A tap on the barrier closes it unchanged;
// a choice closes it and then calls back.
class DmMessageOverlay : public QWidget {
    Q_OBJECT
public:
    // The action sheet.
    static DmMessageOverlay* showActions(QWidget* over, const DmChatStyle& style, QList<DmMessageAction> actions,
        std::function<void(DmMessageAction)> chosen);
    // The reaction picker.
    static DmMessageOverlay* showReactions(
        QWidget* over, const DmChatStyle& style, std::function<void(const QString&)> chosen);

    // Where each choice sits, for the tests.
    QList<QRect> choiceRects() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DmMessageOverlay(QWidget* over, const DmChatStyle& style);
    QRect panelRect() const;
    void choose(int index);

    DmChatStyle m_style;
    bool m_sheet = true;
    QList<DmMessageAction> m_actions;
    QStringList m_emojis;
    std::function<void(int)> m_chosen;
    // The reaction picker's frosted panel.
    QWidget* m_panel = nullptr;
};
