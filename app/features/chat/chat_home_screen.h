#pragma once

#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

class ChatBottomBar;
class ChatHomeState;
class DrawerScaffold;
class ChatMessageListView;
class ChatSessionLoadingOverlay;
class RandomSource;
class TalvioLogoWidget;

// The companion chat page: on the brand body, the message list (or, while it is empty, the large
// logo that offers a starter question), the bottom bar, and the session-loading overlay above
// them. It draws ChatHomeState, which holds all of the logic, redraws when the state changes and
// hands every action to it; the message actions' sheet, dialog and form run here.
class ChatHomeScreen : public QWidget {
    Q_OBJECT
public:
    // sessionId and sessionMessage as the shell hands them in; empty when none.
    explicit ChatHomeScreen(QString sessionId = {}, QString sessionMessage = {}, QWidget* parent = nullptr);
    ~ChatHomeScreen() override;

    ChatHomeState& state() const { return *m_state; }
    ChatMessageListView* list() const { return m_list; }
    ChatBottomBar* bottomBar() const { return m_bottomBar; }
    TalvioLogoWidget* emptyLogo() const { return m_emptyLogo; }
    ChatSessionLoadingOverlay* loadingOverlay() const { return m_overlay; }
    // The inner page with the side menu as its end drawer, which a drag from the right edge pulls
    // out while the list is empty.
    DrawerScaffold* scaffold() const { return m_scaffold; }
    bool isEndDrawerOpen() const;
    void closeEndDrawer();

    // The back press (Escape here): closes the end drawer, else pops the top route; handled.
    bool onBackPressed();
    // Whether the input may take the focus back now: the focus has gone to nothing or stayed on
    // this page, not to a widget outside it.
    bool mayTakeFocusBack() const;

    // The questions the large logo offers, one at random per tap.
    static const QStringList& randomQuestions();
    void setRandomSource(std::unique_ptr<RandomSource> random);

    // The long press on the message at index: its sheet, then the chosen action.
    QCoro::Task<> handleMessageLongPress(int index);
    // Puts a random starter question into the input and opens the text bar; sends nothing.
    void startConversationWithPrompt();
    QCoro::Task<> showTalvioInfo();
    QCoro::Task<> showAttachmentPicker();
    // The sheet's library card: the file panel's picture, made ready to send off the UI thread,
    // becomes the pending image; a pick that fails says "Failed to pick image".
    QCoro::Task<> pickFromLibrary();

    static constexpr qint64 kFocusDelayMs = 100;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    void place();
    void toggleKeyboard();
    void closeTextInput();
    void focusInputLater();
    QCoro::Task<> confirmDeleteMessage(int index);
    QCoro::Task<> handleReportAction(int index);
    QCoro::Task<> pickFromCamera();

    ChatHomeState* m_state;
    DrawerScaffold* m_scaffold;
    ChatMessageListView* m_list;
    TalvioLogoWidget* m_emptyLogo;
    ChatBottomBar* m_bottomBar;
    ChatSessionLoadingOverlay* m_overlay;
    std::unique_ptr<RandomSource> m_random;
};
