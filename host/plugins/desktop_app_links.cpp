#include "host/plugins/desktop_app_links.h"

#include <QMetaMethod>
#include <QUrl>

DesktopAppLinks::DesktopAppLinks(std::optional<QString> launchLink, QObject* parent)
    : AppLinksPlugin(QString::fromLatin1(kChannel), parent)
    , m_launchLink(std::move(launchLink))
{
}

std::optional<QString> DesktopAppLinks::launchLinkOf(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments[i], QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            return arguments[i];
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> DesktopAppLinks::getInitialLink()
{
    co_return m_launchLink;
}

bool DesktopAppLinks::isListenedTo() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&AppLinksPlugin::linkReceived));
}

void DesktopAppLinks::deliver(const QString& link)
{
    if (isListenedTo() && m_waiting.isEmpty()) {
        emit linkReceived(link);
        return;
    }
    m_waiting << link;
}

void DesktopAppLinks::fail(const QString& error)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&AppLinksPlugin::linkStreamFailed))) {
        emit linkStreamFailed(error);
        return;
    }
    m_waitingErrors << error;
}

void DesktopAppLinks::connectNotify(const QMetaMethod& signal)
{
    // Not from inside connect(): the listener may not be ready for a link before it returns.
    if (signal == QMetaMethod::fromSignal(&AppLinksPlugin::linkReceived) && !m_waiting.isEmpty())
        QMetaObject::invokeMethod(this, &DesktopAppLinks::deliverWaiting, Qt::QueuedConnection);
    if (signal == QMetaMethod::fromSignal(&AppLinksPlugin::linkStreamFailed) && !m_waitingErrors.isEmpty())
        QMetaObject::invokeMethod(this, &DesktopAppLinks::deliverWaiting, Qt::QueuedConnection);
}

void DesktopAppLinks::deliverWaiting()
{
    while (!m_waiting.isEmpty() && isListenedTo())
        emit linkReceived(m_waiting.takeFirst());
    while (!m_waitingErrors.isEmpty() && isSignalConnected(QMetaMethod::fromSignal(&AppLinksPlugin::linkStreamFailed)))
        emit linkStreamFailed(m_waitingErrors.takeFirst());
}
