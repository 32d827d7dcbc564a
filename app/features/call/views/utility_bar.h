#pragma once

#include <QWidget>

#include <functional>

class UtilityButton;

// The row of utility buttons at the bottom left (after the coach button's 88 pixels): chat with
// its unread badge, icebreakers, the photo button the room hands in, and more options.
class UtilityBar : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        bool showMessages = false;
        bool isChatOpen = false;
        bool isIcebreakerVisible = false;
        bool isUtilityModalOpen = false;
        int unreadCount = 0;
        std::function<void()> onChatTap {};
        std::function<void()> onChatLongPress {};
        std::function<void()> onIcebreakerTap {};
        std::function<void()> onUtilityTap {};
        // The photo feature's button; the bar takes it over. None leaves its place out.
        QWidget* photoButton = nullptr;
        // The bar this one replaces: its buttons' looks change on from there, not at once.
        const UtilityBar* previous = nullptr;
    };

    explicit UtilityBar(Inputs inputs, QWidget* parent = nullptr);

    UtilityButton* chatButton() const { return m_chat; }
    UtilityButton* icebreakerButton() const { return m_icebreaker; }
    UtilityButton* optionsButton() const { return m_options; }

private:
    UtilityButton* m_chat;
    UtilityButton* m_icebreaker;
    UtilityButton* m_options;
    QWidget* m_photo;
};
