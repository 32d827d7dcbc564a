#pragma once

#include <QPointer>
#include <QWidget>

class AnimationController;
class AppButton;
class AppTextField;
class ChatNotifier;
class ChatProviderContainer;
class MessageBubble;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StreamingMessageBubble;
class TextEditingController;

// The chat module's conversation screen: an app bar, an error banner, the messages with the
// reply that is streaming, and a field with a send button. After its first frame it initialises
// the module's notifier (once per screen) and then shows every state the notifier publishes.
class ChatScreen : public QWidget {
    Q_OBJECT
public:
    // Without a container, the nearest one of its ancestors (the app's root) is used.
    explicit ChatScreen(ChatProviderContainer* container = nullptr, QWidget* parent = nullptr);
    ~ChatScreen() override;

    bool isInitialized() const { return m_initialized; }
    // None before the screen has initialised.
    ChatNotifier* notifier() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initializeAfterFirstFrame();
    void render();
    void renderMessages();
    void sendMessage();
    void scrollToEnd();

    QPointer<ChatProviderContainer> m_container;
    QPointer<ChatNotifier> m_notifier;
    bool m_initialized = false;
    bool m_initScheduled = false;

    TextEditingController* m_controller;
    QWidget* m_errorBanner;
    QLabel* m_errorText;
    QStackedWidget* m_body;
    QScrollArea* m_scrollArea;
    QVBoxLayout* m_list;
    QList<MessageBubble*> m_bubbles;
    StreamingMessageBubble* m_streamingBubble;
    AppTextField* m_field;
    AppButton* m_sendButton;
    AnimationController* m_scroll;
    int m_scrollFrom = 0;
};
