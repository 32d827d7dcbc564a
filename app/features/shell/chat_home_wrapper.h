#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AnimationController;
class ChatHomeScreen;
class ChatHomeWrapperState;
class ShellHeader;
class ShellPager;
class SwipeableDismissDrawer;

// The signed-in main shell: the header with its tabs over five pages side by side (the companion
// chat, the reels feed, Connect, the direct-message inbox and the profile), the sessions drawer
// that slides in from the left, and the desktop shortcuts of the main screens. A banned user sees
// the banned screen in its place. The logic lives in ChatHomeWrapperState.
class ChatHomeWrapper : public QWidget {
    Q_OBJECT
public:
    explicit ChatHomeWrapper(std::optional<QString> sessionId = std::nullopt,
        std::optional<QString> initialMessage = std::nullopt, QWidget* parent = nullptr);
    ~ChatHomeWrapper() override;

    const std::optional<QString> sessionId;
    const std::optional<QString> initialMessage;

    ChatHomeWrapperState& state() const { return *m_state; }
    ShellHeader* header() const { return m_header; }
    ShellPager* pager() const { return m_pager; }
    // The chat page, once built.
    ChatHomeScreen* chatPage() const;
    // The sessions drawer while it is open or sliding.
    SwipeableDismissDrawer* drawer() const;

    void openSessionsDrawer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildPage(int index);
    // The banned notice came or went.
    void onBanChanged(bool banned);
    void onProfileTransition(bool toProfile, bool pill, bool blob);
    void animateTabValue(int tab);
    void onNewChat();
    // No one is signed in: the sign-in screen takes the shell's route.
    void showSignIn(bool deferred);
    bool popTopRoute();
    bool isTopScreen() const;
    // The shell's key filter looks at keys while its route is on the stack, under routes pushed
    // above it too (where only a few keys are its own), unless a shell opened above it takes them.
    bool receivesKeys() const;
    // The chat page's side menu is open on the shown chat page, with nothing above it.
    bool isSideMenuOnTop() const;
    // The chat's photo sheet is the top route.
    bool attachmentSheetOnTop() const;
    QCoro::Task<> openAttachmentSheet(std::function<void()> onClosed);
    void installKeyTargets();

    ChatHomeWrapperState* m_state;
    ShellHeader* m_header;
    ShellPager* m_pager;
    AnimationController* m_avatarGlow;
    AnimationController* m_pillShrink;
    AnimationController* m_tabMotion;
    double m_tabFrom = 0.0;
    double m_tabTo = 0.0;
    QPointer<SwipeableDismissDrawer> m_drawer;
    // The key event last seen and the parent of the widget it last reached: a key a widget
    // ignores travels on to its parents and is looked at once only.
    const QEvent* m_lastKeyEvent = nullptr;
    quint64 m_lastKeyTime = 0;
    QPointer<QWidget> m_lastKeyParent;
};
