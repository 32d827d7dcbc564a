/*
 * Keeps the signed-in shell's page, tab, session and profile-name state, and turns taps, swipes
 * and keys into signals that the view carries out. Tab choices, swipes and avatar taps all work on
 * the current page, the page to return to and the selected tab; the last two stay below the
 * profile page, which has no tab of its own. Keys run through one ordered chain of checks and
 * reach other widgets only through the target callbacks. The start-up check runs as a coroutine
 * beside all this and reports through signals, so listeners have to be connected before start() is
 * called.
 */
#include "app/features/shell/chat_home_wrapper_state.h"

#include "app/api/auth_api.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/services/api/user_service.h"
#include "app/services/coins/coins_service.h"
#include "app/services/keyboard_shortcut_manager.h"
#include "app/services/profile/profile_photo.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"
#include "app/utils/text_cut.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// noquote() keeps QDebug from putting the line in quotation marks and escaping its characters.
void shellLog(const QString& line)
{
    qDebug().noquote() << "[ChatHomeWrapper] " + line;
}

// An absent text and an empty one count as the same here, so callers may dereference the optional
// after a true result.
bool shellHasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Mixes each channel, alpha included, in a straight line: t = 0 gives from, t = 1 gives to, and a
// channel going from 0.2 to 1.0 stands at 0.4 when t is 0.25. t is not clamped here, so callers
// keep it within 0 to 1.
QColor shellBlend(const QColor& from, const QColor& to, double t)
{
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
        static_cast<float>(mix(from.greenF(), to.greenF())), static_cast<float>(mix(from.blueF(), to.blueF())),
        static_cast<float>(mix(from.alphaF(), to.alphaF())));
}

} // namespace

// The initialisers after the first read m_currentSessionId, not the parameter, which has been
// moved from by then; this relies on the members' declaration order in the header. Without a
// session id the current page, the return page and the tab all begin at 2.
ChatHomeWrapperState::ChatHomeWrapperState(
    std::optional<QString> sessionId, std::optional<QString> initialMessage, QObject* parent)
    : QObject(parent)
    , m_currentSessionId(std::move(sessionId))
    , m_initialMessage(std::move(initialMessage))
    , m_hasSession(shellHasText(m_currentSessionId))
    , m_currentPageIndex(firstPageFor(m_currentSessionId))
    , m_previousPageIndex(m_currentPageIndex)
    , m_tabIndex(m_currentPageIndex)
{
    // A photo added, changed or removed anywhere shows on the avatar at once.
    connect(&ProfilePhoto::instance(), &ProfilePhoto::changed, this, [this](const QString& address) {
        // Before start() a change needs no handling, since the session check reads the stored
        // address itself when it finishes.
        if (!m_started || address == m_avatarUrl)
            return;
        m_avatarUrl = address;
        emit profileChanged();
    });
}

void ChatHomeWrapperState::start()
{
    if (m_started)
        return;
    m_started = true;
    // The task is not awaited: it runs to its first suspension, then the rest of start() goes on
    // while the check finishes later.
    checkGuestMode();
    CoinsService::instance().loadBalance();
    // "initial_tab" is "connect" whatever page the shell opens on, as the product records it.
    mixpanelAnalytics().trackScreen(QStringLiteral("chat_home_wrapper"),
        { { QStringLiteral("initial_tab"), QStringLiteral("connect") },
            { QStringLiteral("has_session"), m_hasSession } });
}

int ChatHomeWrapperState::firstPageFor(const std::optional<QString>& sessionId)
{
    return shellHasText(sessionId) ? chatPage : connectPage;
}

QString ChatHomeWrapperState::tabName(int page)
{
    switch (page) {
    case chatPage:
        return QStringLiteral("talk");
    case reelsPage:
        return QStringLiteral("reels");
    case connectPage:
        return QStringLiteral("connect");
    case messagesPage:
        return QStringLiteral("messages");
    case profilePage:
        return QStringLiteral("profile");
    default:
        return QStringLiteral("unknown");
    }
}

QString ChatHomeWrapperState::userInitials(const QString& firstName, const QString& lastName)
{
    QString initials;
    if (!firstName.isEmpty())
        initials += TextCut::firstCharacter(firstName).toUpper();
    if (!lastName.isEmpty())
        initials += TextCut::firstCharacter(lastName).toUpper();
    return initials.isEmpty() ? QStringLiteral("U") : initials;
}

// split() keeps empty parts, so the list has at least one entry and first() is valid even for an
// empty name. "Ann Mary Lee" gives "Ann" and "Lee"; the middle word is dropped.
std::pair<QString, QString> ChatHomeWrapperState::namesFromFullName(const QString& fullName)
{
    const QStringList words = fullName.split(QLatin1Char(' '));
    return { words.first(), words.size() > 1 ? words.last() : QString() };
}

// The exact comparison with 0.0 singles out an animation that is at rest at its start. Once the
// value has moved, it is used as it is, on the profile page too.
double ChatHomeWrapperState::pillShrink(int currentPage, double shrinkValue)
{
    return currentPage == profilePage && shrinkValue == 0.0 ? 1.0 : shrinkValue;
}

// The closeness t falls from 1 on the tab to 0 one whole tab away, and the cubic eases both ends.
// For tab 1 at v = 1.25 and s = 0, d is 0.25, t is 0.75 and the blend 0.5625 * 1.5 = 0.84 of the
// way to white. At s = 1 the base colour is left.
QColor ChatHomeWrapperState::tabColor(int tab, double v, double s, bool dark)
{
    const double d = std::abs(std::clamp(v, 0.0, kTabCount - 1.0) - tab);
    const double t = std::clamp(1.0 - d, 0.0, 1.0);
    const QColor base = argb(dark ? AppColors::lightGrey : AppColors::greyText);
    const QColor toWhite = shellBlend(base, Qt::white, t * t * (3.0 - 2.0 * t));
    return shellBlend(base, toWhite, 1.0 - s);
}

// The object may be destroyed while a call is awaited, so self is tested after a wait before any
// member or signal is touched. If the check itself throws, the names stay as they were and
// signedOut() is not sent, so a failed check does not send the user to the sign-in screen.
QCoro::Task<> ChatHomeWrapperState::checkGuestMode()
{
    QPointer<ChatHomeWrapperState> self(this);
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        if (!self)
            co_return;
        const bool stored = shellHasText(token) && shellHasText(userId);
        const bool signedIn = co_await AuthApi::isLoggedIn();
        if (!self)
            co_return;
        // Either proof is enough to stay: a positive login check, or a stored token together with
        // a user id.
        if (!signedIn && !stored) {
            emit signedOut();
            co_return;
        }
        Preferences& prefs = Preferences::instance();
        QString first = prefs.getString(QStringLiteral("first_name")).value_or(QString());
        QString last = prefs.getString(QStringLiteral("last_name")).value_or(QString());
        // The full name is only a fallback for when both parts are missing; one stored part is
        // kept alone.
        if (first.isEmpty() && last.isEmpty()) {
            const QString full = prefs.getName().value_or(QString());
            if (!full.isEmpty())
                std::tie(first, last) = namesFromFullName(full);
        }
        // The user record is fetched only when no photo address is stored. Names missing from the
        // preferences are filled from the same answer, and never replace stored ones.
        if (ProfilePhoto::address().isEmpty() && stored) {
            try {
                const UserModel user = co_await UserService::getUserData(*userId, token);
                if (!self)
                    co_return;
                // A photo stored meanwhile is newer than the record read before it.
                if (shellHasText(user.avatarUrl) && ProfilePhoto::address().isEmpty())
                    ProfilePhoto::instance().setAddress(*user.avatarUrl);
                if (first.isEmpty() && shellHasText(user.firstName)) {
                    first = *user.firstName;
                    prefs.setString(QStringLiteral("first_name"), first);
                }
                if (last.isEmpty() && shellHasText(user.lastName)) {
                    last = *user.lastName;
                    prefs.setString(QStringLiteral("last_name"), last);
                }
            } catch (...) {
                // A failed fetch is only logged; the names from the preferences are still
                // published below.
                shellLog(QStringLiteral("Could not load the user record: ") + exceptionText(std::current_exception()));
            }
        }
        // Needed again here because the object can also have gone during a fetch that ended in an
        // exception.
        if (!self)
            co_return;
        m_firstName = first;
        m_lastName = last;
        m_avatarUrl = ProfilePhoto::address();
        emit profileChanged();
    } catch (...) {
        shellLog(QStringLiteral("Session check failed: ") + exceptionText(std::current_exception()));
    }
}

// The method entry is left out when empty, which is how tab choices differ from swipes in the
// recorded event.
void ChatHomeWrapperState::recordTabChange(int from, int to, const QString& method)
{
    QVariantMap properties { { QStringLiteral("from_tab"), tabName(from) }, { QStringLiteral("to_tab"), tabName(to) } };
    if (!method.isEmpty())
        properties.insert(QStringLiteral("method"), method);
    mixpanelAnalytics().track(QStringLiteral("chat_tab_changed"), properties);
}

// Clamping to the four tabs means this can leave the profile page but not open it: index 4 becomes
// 3. Choosing the current page does nothing, so no signal or event repeats.
void ChatHomeWrapperState::animateToTab(int tab)
{
    tab = std::clamp(tab, 0, kTabCount - 1);
    const int current = m_currentPageIndex;
    if (tab == current)
        return;
    // A tab chosen away from the profile page brings the glow and the pill back; no blob flies.
    if (current < profilePage)
        m_previousPageIndex = current;
    else
        emit profileTransition(false, true, false);
    m_currentPageIndex = tab;
    m_tabIndex = tab;
    emit tabChanged(tab);
    emit pageChanged(tab, false);
    recordTabChange(current, tab, QString());
}

// A page that is already current is ignored, so a report of a page this object set itself changes
// nothing. On a swipe to the profile page the tab index keeps its old value, while the return page
// takes the page just left.
void ChatHomeWrapperState::onPageSettled(int page)
{
    const int current = m_currentPageIndex;
    if (page == current || page < 0 || page >= kPageCount)
        return;
    if (current < profilePage)
        m_previousPageIndex = current;
    m_currentPageIndex = page;
    if (page < profilePage) {
        m_tabIndex = page;
        emit tabChanged(page);
    }
    if (page == profilePage)
        emit profileTransition(true, false, true);
    else if (current == profilePage)
        emit profileTransition(false, false, true);
    emit pageChanged(page, false);
    recordTabChange(current, page, QStringLiteral("swipe"));
}

void ChatHomeWrapperState::onAvatarTapped()
{
    mixpanelAnalytics().track(QStringLiteral("profile_button_clicked"),
        QVariantMap { { QStringLiteral("source"), QStringLiteral("chat_home_wrapper_header") } });
    if (m_currentPageIndex == profilePage) {
        goBackFromProfile();
        return;
    }
    // Stored before the current page is overwritten, as goBackFromProfile() returns here. The tab
    // index is left alone.
    m_previousPageIndex = m_currentPageIndex;
    emit profileTransition(true, true, true);
    m_currentPageIndex = profilePage;
    emit pageChanged(profilePage, true);
}

void ChatHomeWrapperState::goBackFromProfile()
{
    emit profileTransition(false, true, true);
    m_currentPageIndex = m_previousPageIndex;
    emit pageChanged(m_currentPageIndex, true);
    m_tabIndex = m_currentPageIndex;
    emit tabChanged(m_tabIndex);
}

// Only accepted presses store a time, so a held key still gets through about twice a second. With
// presses at 0, 300 and 600 ms, the first is accepted, the second dropped and the third accepted,
// being 600 ms after the first.
bool ChatHomeWrapperState::shouldDebounce(int key)
{
    const qint64 now = Clock::instance().monotonicMs();
    const auto last = m_lastKeyPressTimes.constFind(key);
    if (last != m_lastKeyPressTimes.cend() && now - *last < kKeyDebounceMs)
        return true;
    m_lastKeyPressTimes.insert(key, now);
    return false;
}

// The order of the checks decides who gets a key: ban and suspension, then a cover, then the
// Connect page, then the shell's own keys, and last those of the chat page. False leaves the key
// to others; a debounced press returns true, so that it does not reach another widget.
bool ChatHomeWrapperState::handleKey(int key, Qt::KeyboardModifiers modifiers, Cover cover)
{
    if (m_banned || KeyboardShortcutManager::instance().shortcutsSuspended())
        return false;
    // Under a cover the keys are the cover's, but for these two.
    if (cover != Cover::none && key != Qt::Key_Escape && !isInboxShortcut(key, modifiers))
        return false;
    const ShellKeyTargets& t = m_targets;
    if (cover == Cover::none && m_currentPageIndex == connectPage && t.connectHandleKey && t.connectHandleKey(key))
        return true;
    // The chat keys need the chat page to be both shown and built.
    const bool chatExists = m_currentPageIndex == chatPage && t.hasChatPage && t.hasChatPage();

    switch (key) {
    case Qt::Key_Escape:
        // One Escape closes one thing, however quickly the next press follows.
        if (shouldDebounce(key))
            return true;
        // A screen above answers the Escape itself (the navigator closes it, once).
        if (cover != Cover::none)
            return cover == Cover::drawer && t.popTopRoute && t.popTopRoute();
        if (chatExists && t.isTextInputMode && t.isTextInputMode()) {
            if (t.closeTextInputMode)
                t.closeTextInputMode();
            return true;
        }
        // The flag is cleared before the close call. If there was no sheet to close after all, the
        // Escape goes on to the top route.
        if (m_isFilePickerOpen) {
            m_isFilePickerOpen = false;
            if (t.closeAttachmentPicker && t.closeAttachmentPicker())
                return true;
        }
        return t.popTopRoute && t.popTopRoute();
    case Qt::Key_Left:
        if (t.isEditingText && t.isEditingText())
            return false;
        // Left wraps from page 0 to tab 3, and from the profile page goes to tab 3 by plain
        // subtraction.
        animateToTab(m_currentPageIndex > 0 ? m_currentPageIndex - 1 : kTabCount - 1);
        return true;
    case Qt::Key_Right:
        if (t.isEditingText && t.isEditingText())
            return false;
        // Right wraps from tab 3 to 0. On the profile page neither branch applies: the key is used
        // up and nothing moves.
        if (m_currentPageIndex < kTabCount - 1)
            animateToTab(m_currentPageIndex + 1);
        else if (m_currentPageIndex == kTabCount - 1)
            animateToTab(0);
        return true;
    default:
        break;
    }
    if (isInboxShortcut(key, modifiers)) {
        if (!shouldDebounce(key) && t.openStandaloneInbox)
            t.openStandaloneInbox();
        return true;
    }
    // While text is being entered, Return, Space and plus belong to the text, so they are passed
    // on unhandled.
    if (!chatExists || (t.isTextInputMode && t.isTextInputMode()) || (t.isEditingText && t.isEditingText()))
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Both Enter keys share one debounce entry, so pressing one right after the other toggles
        // once.
        if (!shouldDebounce(Qt::Key_Return) && t.toggleTextInputMode)
            t.toggleTextInputMode();
        return true;
    case Qt::Key_Space:
        if (!shouldDebounce(key) && t.toggleVoiceMode)
            t.toggleVoiceMode();
        return true;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        if (shouldDebounce(Qt::Key_Equal))
            return true;
        // The same key closes an open sheet, and the flag tells which way to go.
        if (m_isFilePickerOpen) {
            if (t.closeAttachmentPicker)
                t.closeAttachmentPicker();
            m_isFilePickerOpen = false;
            return true;
        }
        if (!t.showAttachmentPicker)
            return false;
        // Set before the call, so that a sheet that closes at once can still clear it through the
        // callback.
        m_isFilePickerOpen = true;
        // The guarded pointer lets the sheet outlive this object: a late close then does nothing.
        t.showAttachmentPicker([self = QPointer<ChatHomeWrapperState>(this)] {
            if (self)
                self->m_isFilePickerOpen = false;
        });
        return true;
    default:
        return false;
    }
}

// Each choice takes a new generation number, and a timer acts only if its own is still the latest.
// With taps at 0 and 60 ms, the timer at 100 ms finds a newer number and does nothing; the one at
// 160 ms selects its session.
void ChatHomeWrapperState::selectSessionSoon(const SessionsData& session)
{
    const quint64 generation = ++m_selectionGeneration;
    ClockTimer::singleShot(kSessionSelectDelayMs, this, [this, generation, session] {
        if (generation == m_selectionGeneration)
            onSessionSelected(session);
    });
}

void ChatHomeWrapperState::onSessionSelected(const SessionsData& session)
{
    m_currentSessionId = session.sessionId;
    m_hasSession = true;
    // Sent before the page switch, so the chat page is told its session before it is shown. If
    // chat is already the current page, the switch below does nothing and this signal alone
    // carries the change.
    emit sessionChosen(session.sessionId.value_or(QString()));
    animateToTab(chatPage);
    mixpanelAnalytics().track(QStringLiteral("session_selected_from_history_tab"),
        QVariantMap { { QStringLiteral("session_id"), session.sessionId.value_or(QString()) },
            { QStringLiteral("session_title"), session.title.value_or(QString()) } });
    if (shellHasText(session.sessionId))
        emit sessionDetailRequested(*session.sessionId, session.title.value_or(QString()));
}
