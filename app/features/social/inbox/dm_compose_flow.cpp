/*
 * Takes the user from picking people to an open conversation through a chain of coroutines:
 * start() hands the choice to complete(), which goes to directConversation() for one person, or to
 * the name dialog and createGroup() for several. Both ways end in the openConversation signal; the
 * conversation's screen is not opened here. The flow is a child of the screen widget and can be
 * destroyed during a wait, so the steps that need it hold a QPointer to themselves and test it
 * after resuming.
 */
#include "app/features/social/inbox/dm_compose_flow.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/session/user_session.h"
#include "app/features/social/inbox/compose_recipient_picker.h"
#include "app/features/social/inbox/dm_inbox_controller.h"
#include "app/features/social/inbox/dm_inbox_style.h"
#include "app/features/social/inbox/group_name_dialog.h"
#include "app/features/social/within_deadline.h"
#include "app/services/api/dm_service.h"
#include "app/utils/log_redaction.h"
#include "app/services/messaging/chime_messaging_service.h"
#include "app/widgets/common_functions.h"

#include <QDebug>

#include <exception>

DmComposeFlow::DmComposeFlow(QWidget* screen, DMInboxController* inbox)
    : QObject(screen)
    , m_screen(screen)
    , m_inbox(inbox)
{
}

QCoro::Task<> DmComposeFlow::start()
{
    QPointer<DmComposeFlow> self(this);
    MixpanelAnalyticsService::instance().track(QStringLiteral("dm_compose_new_message_tapped"));
    // The recipients are read from the inbox before the coroutine suspends, so the picker works on
    // a snapshot that later channel loads do not change.
    const std::optional<QList<ComposeRecipient>> chosen
        = co_await ComposeRecipientPicker::show(m_screen, composeRecipients(*m_inbox));
    if (!self || !chosen)
        co_return;
    co_await complete(*chosen);
}

QCoro::Task<> DmComposeFlow::complete(QList<ComposeRecipient> selected)
{
    QPointer<DmComposeFlow> self(this);
    if (selected.isEmpty())
        co_return;
    if (selected.size() == 1) {
        // directConversation() is static and uses no member, so it can run to its end even if the
        // flow is gone; only the signal needs the check.
        const DmConversationArgs args = co_await directConversation(selected.first());
        if (self && m_screen)
            emit openConversation(args);
        co_return;
    }
    const std::optional<QString> name = co_await GroupNameDialog::ask(m_screen, selected);
    if (!self)
        co_return;
    co_await createGroup(selected, name);
}

QCoro::Task<DmConversationArgs> DmComposeFlow::directConversation(ComposeRecipient recipient)
{
    // An ARN starting with "mock-" is treated like a missing one: both start with the user id as
    // channelId and ask the backend below. A person with a real ARN skips the request.
    std::optional<QString> arn = recipient.channelArn;
    // A real channel is opened by its own id, the ARN's last part; the user id names no channel.
    QString channelId = arn && !arn->startsWith(QLatin1String("mock-"))
        ? ChimeMessagingService::idFromArn(*arn, QStringLiteral("channel"))
        : recipient.id;
    if (!arn || arn->startsWith(QLatin1String("mock-"))) {
        const std::optional<QString> token = co_await UserSession::instance().token();
        // Without a token, or when the request fails or times out, arn and channelId keep their
        // starting values and the caller still gets a filled result.
        if (token && !token->isEmpty()) {
            qDebug().noquote() << "DM: Creating/getting channel for user " + LogRedaction::identifier(recipient.id);
            const std::optional<ApiResponse<DMChannel>> answer = co_await withinDeadline(
                DMService::instance().getOrCreateDirectChannel(recipient.id, *token), kRequestTimeoutMs);
            if (answer && answer->success() && answer->data()) {
                arn = answer->data()->channelArn;
                channelId = answer->data()->channelId;
                qDebug().noquote() << "DM: Got channel " + LogRedaction::identifier(*arn)
                        + " (id: " + LogRedaction::identifier(channelId) + ")";
            } else {
                const QString error = answer ? answer->error().value_or(QStringLiteral("no channel"))
                                             : QStringLiteral("timed out");
                qDebug().noquote() << "DM: Failed to create channel: " + error;
            }
        }
    }
    DmConversationArgs args;
    args.channelId = channelId;
    args.contactName = recipient.name;
    args.contactAvatar = recipient.avatar;
    args.isOnline = recipient.isOnline;
    args.channelArn = arn;
    args.isGroup = false;
    args.recipientUserId = recipient.id;
    co_return args;
}

// memberCount is the number of people picked, without the user: three picked give 4 in the result.
DmConversationArgs DmComposeFlow::groupConversation(const DMChannel& channel, int memberCount)
{
    DmConversationArgs args;
    args.channelId = channel.channelId;
    args.contactName = channel.displayName();
    args.channelArn = channel.channelArn;
    args.isGroup = true;
    // The user is one of the members too.
    args.memberCount = memberCount + 1;
    return args;
}

QCoro::Task<> DmComposeFlow::createGroup(QList<ComposeRecipient> selected, std::optional<QString> name)
{
    QPointer<DmComposeFlow> self(this);
    // A missing name ends the flow here, while an empty one goes on to the request and is tracked
    // with has_custom_name false.
    if (!name || !m_screen)
        co_return;
    QPointer<QWidget> screen = m_screen;
    CommonFunction::showLoadingDialog(screen);
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self || !screen)
            co_return;
        if (!token || token->isEmpty()) {
            CommonFunction::hideLoadingDialog(screen);
            co_return;
        }
        QStringList ids;
        for (const ComposeRecipient& r : selected)
            ids << r.id;
        const std::optional<ApiResponse<DMChannel>> answer
            = co_await withinDeadline(DMService::instance().createChannel(true, ids, *token, *name), kRequestTimeoutMs);
        if (!self || !screen)
            co_return;
        // The loading dialog goes away before the error or the conversation appears. The exit for
        // a missing token and the catch block hide it too, and a new exit must do the same while
        // the screen lives.
        CommonFunction::hideLoadingDialog(screen);
        if (!answer || !answer->success() || !answer->data()) {
            // No answer at all means the deadline passed; that case and an empty error text both
            // get the general message.
            const std::optional<QString> error = answer ? answer->error() : std::nullopt;
            showError(error && !error->isEmpty() ? *error : QStringLiteral("Failed to create group chat"));
            co_return;
        }
        MixpanelAnalyticsService::instance().track(QStringLiteral("dm_group_chat_created"),
            QVariantMap { { QStringLiteral("member_count"), selected.size() },
                { QStringLiteral("has_custom_name"), !name->isEmpty() } });
        emit openConversation(groupConversation(*answer->data(), int(selected.size())));
    } catch (const std::exception& error) {
        if (!self || !screen)
            co_return;
        CommonFunction::hideLoadingDialog(screen);
        showError(QStringLiteral("Error creating group chat: ") + QString::fromUtf8(error.what()));
    }
}

void DmComposeFlow::showError(const QString& message)
{
    // The messenger is looked up from the screen; with no screen, or no messenger found for it,
    // the text goes to the log only.
    ScaffoldMessenger* messenger = m_screen ? ScaffoldMessenger::maybeOf(m_screen) : nullptr;
    if (!messenger) {
        qDebug().noquote() << "DM: " + message;
        return;
    }
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    snackBar.backgroundColor = DmInboxStyle::current().danger;
    messenger->showSnackBar(snackBar);
}
