/*
 * Shares text by putting it on the clipboard, and answers a request to share files with an
 * exception.
 */
#include "host/plugins/clipboard_share.h"

#include "app/platform/platform_exception.h"

#include <QClipboard>
#include <QGuiApplication>

ClipboardShare::ClipboardShare(QObject* parent)
    : SharePlugin(QString::fromLatin1(kChannel), parent)
{
}

QCoro::Task<SharePlugin::Outcome> ClipboardShare::shareText(QString text, QString)
{
    // The subject has no place on the clipboard.
    QGuiApplication::clipboard()->setText(text);
    co_return Outcome::copiedToClipboard;
}

QCoro::Task<SharePlugin::Outcome> ClipboardShare::shareFiles(QList<File>, QString)
{
    throw PlatformException(
        QString::fromLatin1(kPlatformUnavailable), QStringLiteral("This desktop has no share sheet for files"));
    // Not reached, but it makes this function a coroutine, so the exception arrives through the
    // awaited task and not straight from the call.
    co_return Outcome::shared;
}
