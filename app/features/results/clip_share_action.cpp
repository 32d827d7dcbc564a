/*
 * Sends a clip share request as a direct message and reports the outcome in a snack bar. The
 * view-level call waits for the stored token, then hands over to the posting step, which opens the
 * conversation before sending into it. The view may be destroyed during any of these waits, so a
 * guarded pointer to it is checked after each one, and a vanished view ends the work silently.
 */
#include "app/features/results/clip_share_action.h"

#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/session/user_session.h"
#include "app/models/dm_content.h"
#include "app/services/api/dm_service.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/brand_colors.h"

#include <QDebug>

QString clipShareRequestContent(const ClipItem& clip, const QString& requesterName)
{
    DMClipRequest request;
    request.clipId = clip.clipId;
    request.caption = clip.captionText.isEmpty() ? clip.highlightReason : clip.captionText;
    request.thumbnailUrl = clip.thumbnailUrl.value_or(QString());
    request.durationS = clip.durationS;
    request.category = clip.category;
    request.requesterName = requesterName;
    return request.content();
}

// Parameters are taken by value because the coroutine outlives the caller's expression: its frame
// keeps these copies across each wait.
QCoro::Task<std::optional<ClipShareSnack>> postClipShareRequest(
    ClipItem clip, QString partnerUserId, QString token, QString requesterName, QPointer<QObject> caller)
{
    const auto channel = co_await DMService::instance().getOrCreateDirectChannel(partnerUserId, token);
    if (!caller)
        co_return std::nullopt;
    // Both checks are needed, since the channel data is dereferenced below.
    if (!channel.success() || !channel.data()) {
        co_return ClipShareSnack { .text = QStringLiteral("Could not reach your partner: ")
                + channel.error().value_or(QStringLiteral("Unknown error")),
            .isError = true };
    }
    // Named values, not temporaries inside the co_await (GCC 12 may destroy those twice).
    const QString channelId = channel.data()->channelId;
    const QString content = clipShareRequestContent(clip, requesterName);
    const auto sent = co_await DMService::instance().sendMessage(channelId, content, token);
    if (!caller)
        co_return std::nullopt;
    if (!sent.success()) {
        co_return ClipShareSnack { .text
            = QStringLiteral("Failed to send clip request: ") + sent.error().value_or(QStringLiteral("Unknown error")),
            .isError = true };
    }
    co_return ClipShareSnack { .text = QStringLiteral("Clip sharing request sent! Waiting for partner approval.") };
}

QString clipRequesterName()
{
    const auto name = Preferences::instance().getName();
    return name && !name->isEmpty() ? *name : QStringLiteral("Someone");
}

QCoro::Task<> sendClipShareRequest(ClipItem clip, QWidget* context, QString partnerUserId)
{
    // The raw context pointer cannot tell when the view is gone, so this guard is checked before
    // context is used again.
    const QPointer<QObject> caller(context);
    const auto token = co_await UserSession::instance().token();
    if (!token || token->isEmpty())
        co_return;
    const QString name = clipRequesterName();
    if (!caller)
        co_return;
    const QString tokenText = *token;
    const auto snack = co_await postClipShareRequest(std::move(clip), partnerUserId, tokenText, name, caller);
    // No outcome means the view vanished during posting; the second check covers the time until
    // this coroutine resumes.
    if (snack && caller)
        showClipShareSnack(context, *snack);
}

void showClipShareSnack(QWidget* context, const ClipShareSnack& snack)
{
    // Logged before the messenger lookup, so the outcome is recorded even when there is nowhere to
    // show it.
    qDebug().noquote() << "[ClipShare]" << snack.text;
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(context);
    if (!messenger)
        return;
    ScaffoldMessenger::SnackBar bar;
    bar.message = snack.text;
    bar.backgroundColor = argb(snack.isError ? AppColors::red : BrandColors::magenta);
    bar.textColor = argb(AppColors::white);
    bar.durationMs = snack.durationMs;
    messenger->showSnackBar(bar);
}
