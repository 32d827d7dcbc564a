#pragma once

#include "app/features/social/dm_chat_style.h"
#include "app/features/social/dm_conversation_controller.h"

#include <QList>
#include <QWidget>

class AnimationController;
class CircularProgressIndicator;
class DmConversationActions;
class DmConversationMenu;
class DmHeaderAvatar;
class DmIconButton;
class DmMediaComposer;
class DmMediaRows;
class DmMessageDelegate;
class DmRecordingBar;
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
    // The bar under the list: the edit banner, the input row or the recording bar.
    QWidget* inputBar() const { return m_inputBar; }
    DmIconButton* actionButton() const { return m_actionButton; }
    // The header: the other side's circle, the call buttons (one-to-one with a recipient only) and
    // the menu button.
    DmHeaderAvatar* headerAvatar() const { return m_headerAvatar; }
    DmIconButton* audioCallButton() const { return m_audioCallButton; }
    DmIconButton* videoCallButton() const { return m_videoCallButton; }
    DmIconButton* menuButton() const { return m_menuButton; }
    DmConversationActions* actions() const { return m_actions; }
    // Voice notes and pictures: their sending, the recording bar, the attachment button, the rows.
    DmMediaComposer* mediaComposer() const { return m_media; }
    DmRecordingBar* recordingBar() const { return m_recordingBar; }
    DmIconButton* attachmentButton() const { return m_attachButton; }
    DmMediaRows* mediaRows() const { return m_mediaRows; }
    // Opens the conversation's menu over the screen.
    DmConversationMenu* showMenu();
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DmChatScreen(Args args, bool start, QWidget* parent);

    QWidget* buildHeader();
    QWidget* buildSearchBar();
    QWidget* buildListArea();
    QWidget* buildInputArea();
    // Follows the changes of the list shown.
    void watchModel();
    void applyState();
    void updateActionButton();
    void applyMediaState();
    void onActionButton();
    void onRowAction(const QString& messageId, int action, const QString& argument);
    void scrollToBottom();
    void onMessagesAdded(int added, bool atEnd);
    void showSnackBar(const QString& message, DmConversationController::Tone tone, qint64 durationMs);

    DmChatStyle m_style;
    DmConversationController* m_controller = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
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
    QWidget* m_inputBar = nullptr;
    QWidget* m_editBanner = nullptr;
    QLineEdit* m_input = nullptr;
    DmIconButton* m_actionButton = nullptr;
    QWidget* m_inputRow = nullptr;
    DmIconButton* m_attachButton = nullptr;
    CircularProgressIndicator* m_attachSpinner = nullptr;
    DmRecordingBar* m_recordingBar = nullptr;
    DmMediaComposer* m_media = nullptr;
    DmMediaRows* m_mediaRows = nullptr;
    DmConversationActions* m_actions = nullptr;
    DmHeaderAvatar* m_headerAvatar = nullptr;
    DmIconButton* m_audioCallButton = nullptr;
    DmIconButton* m_videoCallButton = nullptr;
    DmIconButton* m_menuButton = nullptr;
    AnimationController* m_scroll = nullptr;
    int m_scrollFrom = 0;
    // Distance from the bottom to hold while an older page comes in above.
    std::optional<int> m_keepFromBottom;
    bool m_started = false;
    // A scroll to the end asked for before the screen was first shown.
    bool m_scrollWhenShown = false;
    // The list was at its end before the rows that came in last.
    bool m_wasAtEnd = true;
};
