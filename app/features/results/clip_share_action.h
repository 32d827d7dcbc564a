#pragma once

#include "app/models/clip_item.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QObject;
class QWidget;

// Asking a call partner, in a direct message, to approve sharing a clip of the call.

// What a share request came to, as the snack bar says it.
struct ClipShareSnack {
    QString text;
    bool isError = false;
    qint64 durationMs = 4000;
};

// "__CLIP_REQUEST__" and the clip's payload: the caption (else the highlight reason), the
// thumbnail address ("" when absent), the length, the category and the requester's name.
QString clipShareRequestContent(const ClipItem& clip, const QString& requesterName);

// The request with a known token and name: the one-to-one conversation with the partner, then the
// message in it. None when caller went away while waiting (nothing more is done then).
QCoro::Task<std::optional<ClipShareSnack>> postClipShareRequest(
    ClipItem clip, QString partnerUserId, QString token, QString requesterName, QPointer<QObject> caller);

// The whole request from a view: the stored token (none: nothing happens) and name ("Someone"),
// the request, and its snack bar while context is still shown.
QCoro::Task<> sendClipShareRequest(ClipItem clip, QWidget* context, QString partnerUserId);

// The snack bar of an outcome over context's messenger.
void showClipShareSnack(QWidget* context, const ClipShareSnack& snack);

// The stored display name, else "Someone".
QString clipRequesterName();
