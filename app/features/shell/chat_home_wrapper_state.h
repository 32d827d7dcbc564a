#pragma once

#include "app/models/sessions_data.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// What the shell's keys reach beyond the shell: the chat page, the Connect page, the focused
// widget and the routes above. The view fills it; a target it leaves empty is taken as absent.
struct ShellKeyTargets {
    // The chat page exists (was built).
    std::function<bool()> hasChatPage;
    std::function<bool()> isTextInputMode;
    std::function<void()> closeTextInputMode;
    std::function<void()> toggleTextInputMode;
    std::function<void()> toggleVoiceMode;
    // Opens the attachment sheet; onClosed runs when it closes.
    std::function<void(std::function<void()> onClosed)> showAttachmentPicker;
    // Closes the open attachment sheet; false when there was none to close.
    std::function<bool()> closeAttachmentPicker;
    // The Connect page, when it exists, takes the key first; true when it used it.
    std::function<bool(int key)> connectHandleKey;
    // A text field has the keyboard focus: its keys are its own (the arrows move its caret).
    std::function<bool()> isEditingText;
    // Closes the top layer above the shell (the drawer, or a route); false when there is none.
    std::function<bool()> popTopRoute;
    std::function<void()> openStandaloneInbox;
};

// The logic of the signed-in shell: which of its five pages shows, the header's tab selection
// and where the profile page returns to, the desktop shortcuts with their per-key debounce, the
// user's initials and the session handed to the chat page. It draws nothing: the view follows
// pageChanged() and the animation signals and feeds back taps, swipes and keys.
class ChatHomeWrapperState : public QObject {
    Q_OBJECT
public:
    enum Page { chatPage = 0, reelsPage = 1, connectPage = 2, messagesPage = 3, profilePage = 4 };
    static constexpr int kTabCount = 4;
    static constexpr int kPageCount = 5;
    static constexpr qint64 kKeyDebounceMs = 500;
    static constexpr qint64 kSessionSelectDelayMs = 100;

    ChatHomeWrapperState(
        std::optional<QString> sessionId, std::optional<QString> initialMessage, QObject* parent = nullptr);

    // The start-up: the session check with the names, the coin balance, the screen view. Once.
    void start();

    // ---- Pages and tabs ----
    // A header tab tapped, or an arrow key: the tab selection moves to tab.
    void animateToTab(int tab);
    // The pager came to rest on page after a swipe.
    void onPageSettled(int page);
    void onAvatarTapped();
    // The profile page's back action.
    void goBackFromProfile();

    // ---- Keys ----
    // What lies above the pages and takes their keys: nothing, a drawer (the sessions drawer or
    // the chat page's side menu), or a screen pushed above the shell.
    enum class Cover { none, drawer, screen };
    void setKeyTargets(ShellKeyTargets targets) { m_targets = std::move(targets); }
    // True when the shell used the key (Qt::Key), pressed with modifiers. None while banned. Under
    // a cover only Ctrl+F and Escape are the shell's: Escape is debounced there too, and closes the
    // drawer; a screen above answers an Escape that passes the debounce itself.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, Cover cover = Cover::none);
    // Ctrl+F (Command+F): the standalone inbox, from every page and from under other screens.
    static bool isInboxShortcut(int key, Qt::KeyboardModifiers modifiers)
    {
        return key == Qt::Key_F && (modifiers & (Qt::ControlModifier | Qt::MetaModifier));
    }
    // The banned notice stands in the pages' place.
    void setBanned(bool banned) { m_banned = banned; }
    bool isBanned() const { return m_banned; }
    // A press of key within 500 ms of its last accepted press is debounced.
    bool shouldDebounce(int key);

    // ---- Sessions ----
    // A row of the drawer tapped: after 100 ms the chat page takes that session, unless another
    // was chosen meanwhile; the last one chosen wins.
    void selectSessionSoon(const SessionsData& session);
    void onSessionSelected(const SessionsData& session);

    int currentPage() const { return m_currentPageIndex; }
    int previousPage() const { return m_previousPageIndex; }
    int tabIndex() const { return m_tabIndex; }
    bool hasSession() const { return m_hasSession; }
    const std::optional<QString>& currentSessionId() const { return m_currentSessionId; }
    const std::optional<QString>& initialMessage() const { return m_initialMessage; }
    bool isFilePickerOpen() const { return m_isFilePickerOpen; }
    const QString& firstName() const { return m_firstName; }
    const QString& lastName() const { return m_lastName; }
    const QString& avatarUrl() const { return m_avatarUrl; }
    const QVariantList& contacts() const { return m_contacts; }
    QString userInitials() const { return userInitials(m_firstName, m_lastName); }

    // 0 (chat) with a non-empty session id, else 2 (Connect).
    static int firstPageFor(const std::optional<QString>& sessionId);
    // "talk", "reels", "connect", "messages", "profile"; "unknown" for any other index.
    static QString tabName(int page);
    // The upper-cased first letters of the names present; "U" when neither is.
    static QString userInitials(const QString& firstName, const QString& lastName);
    // A full name split at single spaces: the first word, and the last when there are several.
    static std::pair<QString, QString> namesFromFullName(const QString& fullName);
    // How far the tab pill has shrunk away: shrink, or all the way on the profile page while the
    // shrink animation has not started (a swipe got there).
    static double pillShrink(int currentPage, double shrinkValue);
    // The icon colour of tab at tab animation value v and pill shrink s: white on the pill,
    // base grey elsewhere, blended smoothly, and grey everywhere as the pill shrinks away.
    static QColor tabColor(int tab, double v, double s, bool dark);

signals:
    // The page to show; animated (350 ms) or at once.
    void pageChanged(int page, bool animated);
    // The tab selection moved (the header animates its pill there).
    void tabChanged(int tab);
    // Entering (true) or leaving (false) the profile page: the glow and, when pill, the pill;
    // when blob, the blob flies between the messages tab and the avatar.
    void profileTransition(bool toProfile, bool pill, bool blob);
    void profileChanged();
    // The chat page is to show sessionId (empty for none).
    void sessionChosen(const QString& sessionId);
    // The session detail to open over the shell.
    void sessionDetailRequested(const QString& sessionId, const QString& title);
    // No one is signed in: the sign-in screen takes the shell's place.
    void signedOut();

private:
    QCoro::Task<> checkGuestMode();
    void recordTabChange(int from, int to, const QString& method);

    std::optional<QString> m_currentSessionId;
    std::optional<QString> m_initialMessage;
    bool m_hasSession;
    int m_currentPageIndex;
    int m_previousPageIndex;
    int m_tabIndex;
    QString m_firstName;
    QString m_lastName;
    QString m_avatarUrl;
    QVariantList m_contacts;
    bool m_isFilePickerOpen = false;
    QHash<int, qint64> m_lastKeyPressTimes;
    quint64 m_selectionGeneration = 0;
    ShellKeyTargets m_targets;
    bool m_started = false;
    bool m_banned = false;
};
