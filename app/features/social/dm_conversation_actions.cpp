/*
 * Carries out what the user picks in a conversation's menu, and starts its calls.
 * handleMenuAction() turns a menu value into a method; removing, reporting and blocking ask in a
 * dialog first, then send a request with a time limit and tell the outcome in a snack bar. Search
 * and closing the screen are left to the owner, through signals. The longer actions are
 * coroutines, and the screen may go away while they wait, so they hold a QPointer to this object
 * and test it before using members again.
 */
#include "app/features/social/dm_conversation_actions.h"

#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/session/user_session.h"
#include "app/features/call/in_call/report_user_dialog.h"
#include "app/features/social/block_within_deadline.h"
#include "app/features/social/calls/call_service.h"
#include "app/features/social/confirm_dialog.h"
#include "app/features/social/contact_profile_screen.h"
#include "app/features/social/dm_action_snack_bar.h"
#include "app/features/social/within_deadline.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/safety_api.h"
#include "app/services/api/user_api_service.h"
#include "app/utils/wire_json.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QDebug>

#include <limits>

// The screen is also the QObject parent, so this object is destroyed with it. The channel comes as
// a function because it can become known, or change, after construction; it is called when a call
// starts.
DmConversationActions::DmConversationActions(
    DmConversationArgs args, std::function<QString()> channelId, QWidget* screen)
    : QObject(screen)
    , m_args(std::move(args))
    , m_channelId(std::move(channelId))
    , m_screen(screen)
{
}

// Without a recipient id the channel id stands in, so profile, report, block and friend requests
// then carry the channel's id as their target.
QString DmConversationActions::targetUserId() const
{
    return m_args.recipientUserId.value_or(m_args.channelId);
}

// The strings must match the menu's values exactly; an unknown one does nothing. The coroutines
// are started and not awaited: a QCoro task runs at once up to its first suspension and goes on
// after the returned Task is dropped.
void DmConversationActions::handleMenuAction(const QString& value)
{
    if (value == QLatin1String("view_profile"))
        openViewProfile();
    else if (value == QLatin1String("search"))
        emit searchRequested();
    else if (value == QLatin1String("mute"))
        muteConversation();
    else if (value == QLatin1String("remove_friend"))
        removeFriend();
    else if (value == QLatin1String("report"))
        reportUser();
    else if (value == QLatin1String("block"))
        blockUser();
}

void DmConversationActions::track(const char* event, bool withUser)
{
    QVariantMap properties { { QStringLiteral("contact_name"), m_args.contactName } };
    if (withUser)
        properties.insert(QStringLiteral("user_id"), targetUserId());
    MixpanelAnalyticsService::instance().track(QString::fromLatin1(event), properties);
}

void DmConversationActions::startCall(const QString& callType)
{
    // Groups and conversations without a recipient cannot be called. The check also makes the
    // dereference of recipientUserId below valid.
    if (m_args.isGroup || !m_args.recipientUserId)
        return;
    track(callType == QLatin1String("audio") ? "dm_audio_call_tapped" : "dm_video_call_tapped");
    // The channel as the conversation knows it now: for a conversation opened on a person, the
    // one found for them, where the call's outcome is posted.
    const QString channel = m_channelId ? m_channelId() : m_args.channelId;
    // An empty avatar or channel is passed as nullopt, so the call service sees "none" and not an
    // empty string.
    CallService::instance().initiateCall(
        m_args.contactAvatar.isEmpty() ? std::nullopt : std::optional<QString>(m_args.contactAvatar),
        m_args.contactName, *m_args.recipientUserId, channel.isEmpty() ? std::nullopt : std::optional<QString>(channel),
        callType);
}

// Fetches the bio before opening the profile. A missing token, a failed request or a bio that
// isn't a string leaves it empty, and the profile still opens.
QCoro::Task<> DmConversationActions::openViewProfile()
{
    QPointer<DmConversationActions> self(this);
    track("dm_menu_view_profile");
    const QString target = targetUserId();
    QString bio;
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (token && !token->isEmpty()) {
        UserApiService users;
        const ApiResponse<Json> profile = co_await users.getUserProfile(*token, target);
        if (profile.success() && profile.data()) {
            const Json& data = *profile.data();
            if (data.is_object() && data.contains("bio") && data["bio"].is_string())
                bio = data["bio"].get<QString>();
        } else {
            qDebug().noquote() << QStringLiteral("⚠️ Failed to fetch bio for profile: ")
                    + profile.error().value_or(QStringLiteral("Unknown error"));
        }
    }
    // self is tested first: m_screen is a member, and reading it after this object is gone would
    // be invalid.
    if (!self || !m_screen)
        co_return;
    Navigator* navigator = Navigator::of(m_screen);
    if (!navigator)
        co_return;
    navigator->push(new ContactProfileScreen(makeContactEntry({
        { QStringLiteral("name"), m_args.contactName },
        { QStringLiteral("avatar"), m_args.contactAvatar },
        { QStringLiteral("isOnline"), m_args.isOnline },
        { QStringLiteral("isFavorite"), false },
        { QStringLiteral("bio"), bio },
        { QStringLiteral("user_id"), target },
    })));
}

void DmConversationActions::muteConversation()
{
    // Only a notice: nothing is stored or sent, and Undo only closes it.
    track("dm_menu_mute_tapped");
    ScaffoldMessenger* messenger = m_screen ? ScaffoldMessenger::maybeOf(m_screen) : nullptr;
    const QString message
        = m_args.contactName + QStringLiteral(" muted. You won't receive notifications from this conversation.");
    if (!messenger) {
        qDebug().noquote() << "DM_CHAT: " + message;
        return;
    }
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    // It stays until the user closes it or takes it back.
    snackBar.durationMs = std::numeric_limits<int>::max();
    QPointer<ScaffoldMessenger> guard(messenger);
    // Captures the text and a guarded messenger by value, not this object, so the view and its
    // Undo button do not depend on the conversation staying open.
    snackBar.view = [message, guard] {
        return new DmActionSnackBar(message, argb(BrandColors::magenta), QStringLiteral("Undo"), [guard] {
            if (guard)
                guard->hideCurrentSnackBar();
        });
    };
    messenger->showSnackBar(snackBar);
}

// Confirms, reads the token, then sends. Declining the dialog or having no token ends it without a
// message; a failed or unanswered request shows a red snack bar.
QCoro::Task<> DmConversationActions::removeFriend()
{
    QPointer<DmConversationActions> self(this);
    const QString title = QStringLiteral("Remove Friend?");
    const QString message = QStringLiteral("Remove ") + m_args.contactName
        + QStringLiteral(" from your friends? You can add them again later.");
    const bool yes = co_await confirmWithDialog(
        m_screen, title, message, QStringLiteral("Remove"), QStringLiteral("Cancel"), argb(AppColors::signalOrange));
    if (!self || !m_screen || !yes)
        co_return;
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token || token->isEmpty())
        co_return;
    const QString target = targetUserId();
    // An empty optional means no answer within the limit, which is kept apart from an answer that
    // reports an error. Below, the first gets the fixed text and the second its own error text if
    // it has one.
    const std::optional<ApiResponse<bool>> removed
        = co_await withinDeadline(FriendRequestService::instance().removeFriend(target, *token), kRequestTimeoutMs);
    if (!self || !m_screen)
        co_return;
    if (removed && removed->success()) {
        track("dm_menu_friend_removed", true);
        showSnackBar(m_args.contactName + QStringLiteral(" removed from friends."), Tone::brand);
        co_return;
    }
    showSnackBar(removed ? removed->error().value_or(QStringLiteral("Failed to remove friend"))
                         : QStringLiteral("Failed to remove friend"),
        Tone::failure);
}

QCoro::Task<> DmConversationActions::reportUser()
{
    QPointer<DmConversationActions> self(this);
    track("dm_menu_report_tapped", true);
    // Copied now, so the submit function can run without reading this object's members.
    const QString target = targetUserId();
    // The dialog waits for the submission; the snack bar says how it went.
    auto submit = [self, target](ReportType type, QString description) {
        return submitReport(self, target, type, std::move(description));
    };
    if (!m_screen)
        co_return;
    co_await ReportUserDialog::show(m_screen, submit);
}

// Takes its arguments by value because they must outlive the suspensions. The report is sent even
// if the conversation has closed meanwhile; self is needed only to show the result.
QCoro::Task<> DmConversationActions::submitReport(
    QPointer<DmConversationActions> self, QString target, ReportType type, QString description)
{
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!token || token->isEmpty())
        co_return;
    // Shared, and handed to withinDeadline as well, so the client can outlive this frame if the
    // wait ends before the request does.
    const auto safety = std::make_shared<const SafetyApi>(EnvConfig::apiBaseUrl());
    const std::optional<SafetyApiResponse<Json>> sent
        = co_await withinDeadline(safety->reportUser(description, type, target, *token), kRequestTimeoutMs, safety);
    if (!self || !self->m_screen)
        co_return;
    if (sent && sent->success()) {
        self->showSnackBar(QStringLiteral("Report submitted. Thank you for keeping our community safe."), Tone::success,
            kReportedSnackBarMs);
        co_return;
    }
    self->showSnackBar(sent ? sent->error().value_or(QStringLiteral("Failed to submit report"))
                            : QStringLiteral("Failed to submit report"),
        Tone::failure);
}

QCoro::Task<> DmConversationActions::blockUser()
{
    QPointer<DmConversationActions> self(this);
    const QString title = QStringLiteral("Block User?");
    const QString message = QStringLiteral("Block ") + m_args.contactName
        + QStringLiteral(
            "? They won't be able to message you or see your profile. You can unblock them later in settings.");
    const bool yes = co_await confirmWithDialog(m_screen, title, message, QStringLiteral("Block"));
    if (!self || !m_screen || !yes)
        co_return;
    const QString target = targetUserId();
    // Takes no token here, unlike removeFriend() and submitReport().
    const std::optional<ApiResponse<Json>> blocked = co_await blockUserWithinDeadline(target, kRequestTimeoutMs);
    if (!self || !m_screen)
        co_return;
    if (blocked && blocked->success()) {
        track("dm_menu_user_blocked", true);
        showSnackBar(m_args.contactName + QStringLiteral(" has been blocked."), Tone::brand);
        // Comes last because the receiver may close the screen and, with it, this object; no
        // member is used after it.
        emit closeRequested();
        co_return;
    }
    showSnackBar(blocked ? blocked->error().value_or(QStringLiteral("Failed to block user"))
                         : QStringLiteral("Failed to block user"),
        Tone::failure);
}

// Without a messenger above the screen, or without the screen, the message goes to the debug log
// instead.
void DmConversationActions::showSnackBar(const QString& message, Tone tone, qint64 durationMs)
{
    ScaffoldMessenger* messenger = m_screen ? ScaffoldMessenger::maybeOf(m_screen) : nullptr;
    if (!messenger) {
        qDebug().noquote() << "DM_CHAT: " + message;
        return;
    }
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    snackBar.durationMs = durationMs;
    // A tone other than success or failure gets the brand's magenta.
    snackBar.backgroundColor = tone == Tone::success ? argb(AppColors::approvedGreen)
        : tone == Tone::failure                      ? argb(AppColors::red)
                                                     : argb(BrandColors::magenta);
    snackBar.textColor = argb(AppColors::white);
    messenger->showSnackBar(snackBar);
}
