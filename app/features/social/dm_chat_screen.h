#pragma once

#include "app/features/social/dm_chat_style.h"
#include "app/features/social/dm_conversation_controller.h"

#include <QWidget>

class AnimationController;
class CircularProgressIndicator;
class DmIconButton;
class DmMessageDelegate;
class QLabel;
class QLineEdit;
class DmMessageListView;
class QStackedWidget;

// One direct conversation, one-to-one or group: the header, the search bar, the list of
// messages with their event cards (a list view over the conversation's model, each row painted),
// and the input with its edit banner. The controller holds the logic; the screen shows its state
// and hands it the user's taps.
class DmChatScreen : public QWidget {
    Q_OBJECT
public:
    using Args = DmConversationArgs;
    static constexpr qint64 kScrollMs = 300;
    // How close to the top (in pixels) the reader comes before the older page is fetched.
    static constexpr int kLoadOlderMargin = 240;

    explicit DmChatScreen(Args args, QWidget* parent = nullptr);
    ~DmChatScreen() override;

    // The screen over a conversation already loaded with these messages (oldest first), without
    // the backend: for previews.
    static DmChatScreen* preview(Args args, QList<DMMessage> messages, const QString& currentUserId);

    const Args args;

    DmConversationController* controller() const { return m_controller; }
    DmMessageListView* listView() const { return m_list; }
    DmMessageDelegate* delegate() const { return m_delegate; }
    QLineEdit* input() const { return m_input; }
    QLineEdit* searchField() const { return m_searchField; }
    DmIconButton* actionButton() const { return m_actionButton; }
    // The list's vertical position is at its end.
    bool isAtEnd() const;
    // The list is scrolling to its end.
    bool isScrolling() const;

    // The long-press sheet of a message, as a long press opens it.
    void showMessageActionMenu(const QString& messageId);
    void showReactionPicker(const QString& messageId);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DmChatScreen(Args args, bool start, QWidget* parent);

    QWidget* buildHeader();
    QWidget* buildSearchBar();
    QWidget* buildListArea();
    QWidget* buildInputArea();
    void applyState();
    void updateActionButton();
    void onActionButton();
    void onRowAction(const QString& messageId, int action, const QString& argument);
    void scrollToBottom();
    void onMessagesAdded(int added, bool atEnd);
    void showSnackBar(const QString& message, DmConversationController::Tone tone, qint64 durationMs);

    DmChatStyle m_style;
    DmConversationController* m_controller = nullptr;
    DmMessageDelegate* m_delegate = nullptr;
    QWidget* m_searchBar = nullptr;
    QLineEdit* m_searchField = nullptr;
    QLabel* m_notice = nullptr;
    QStackedWidget* m_listStack = nullptr;
    CircularProgressIndicator* m_loading = nullptr;
    DmMessageListView* m_list = nullptr;
    QWidget* m_empty = nullptr;
    DmIconButton* m_emptyIcon = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyLine = nullptr;
    QWidget* m_editBanner = nullptr;
    QLineEdit* m_input = nullptr;
    DmIconButton* m_actionButton = nullptr;
    AnimationController* m_scroll = nullptr;
    int m_scrollFrom = 0;
    // Distance from the bottom to hold while an older page comes in above.
    std::optional<int> m_keepFromBottom;
    bool m_started = false;
    // The list was at its end before the rows that came in last.
    bool m_wasAtEnd = true;
};
