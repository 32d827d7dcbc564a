#include "app/widgets/app_share.h"

#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/exception_text.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>

namespace AppShare {

QCoro::Task<SharePlugin::Outcome> text(QString text, QString subject)
{
    try {
        if (SharePlugin* share = PluginRegistry::instance().find<SharePlugin>())
            co_return co_await share->shareText(text, subject);
    } catch (...) {
        qDebug().noquote() << "[Share] The share sheet failed: " + exceptionText(std::current_exception());
    }
    QGuiApplication::clipboard()->setText(text);
    co_return SharePlugin::Outcome::copiedToClipboard;
}

QCoro::Task<bool> files(QList<SharePlugin::File> files, QString text)
{
    try {
        if (SharePlugin* share = PluginRegistry::instance().find<SharePlugin>()) {
            co_await share->shareFiles(std::move(files), std::move(text));
            co_return true;
        }
    } catch (...) {
        qDebug().noquote() << "[Share] Files cannot be shared here: " + exceptionText(std::current_exception());
    }
    co_return false;
}

QString invitationNotice(SharePlugin::Outcome outcome)
{
    return outcome == SharePlugin::Outcome::copiedToClipboard
        ? QStringLiteral("Invitation copied. Paste it wherever you like to share it.")
        : QString();
}

} // namespace AppShare
