#pragma once

#include <QWidget>

class ChatHomeState;
class ChatInputField;
class ChatMessageListView;
class CircularProgressIndicator;
class FilledButton;
class QLabel;
class RoundIconButton;

// The companion chat page: the conversation, the speaker toggle, the input with send and the
// microphone. A plain view over ChatHomeState, which holds all of the logic; it redraws when the
// state changes and hands every action to it.
class ChatHomeScreen : public QWidget {
    Q_OBJECT
public:
    // sessionId and sessionMessage as the shell hands them in; empty when none.
    explicit ChatHomeScreen(QString sessionId = {}, QString sessionMessage = {}, QWidget* parent = nullptr);
    ~ChatHomeScreen() override;

    ChatHomeState& state() const { return *m_state; }

private:
    void render();
    void applyStyle();

    ChatHomeState* m_state;
    QLabel* m_title;
    RoundIconButton* m_speaker;
    ChatMessageListView* m_list;
    QLabel* m_pendingImage;
    RoundIconButton* m_removeImage;
    ChatInputField* m_input;
    RoundIconButton* m_mic;
    FilledButton* m_send;
    CircularProgressIndicator* m_loading;
};
