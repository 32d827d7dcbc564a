#pragma once

#include "app/platform/app_links_plugin.h"

#include <QStringList>

// Links that open the app on the desktop: the launch link from the command line (the desktop
// entry passes a talvio: link as its argument), and links that later starts of the program hand
// over. A link that arrives before the app listens waits until it does.
class DesktopAppLinks final : public AppLinksPlugin {
    Q_OBJECT
public:
    explicit DesktopAppLinks(std::optional<QString> launchLink, QObject* parent = nullptr);

    // The first argument after the program's name that reads as an address with a scheme.
    static std::optional<QString> launchLinkOf(const QStringList& arguments);

    QCoro::Task<std::optional<QString>> getInitialLink() override;

    // Passes link on to the app now, or as soon as it listens.
    void deliver(const QString& link);
    // Tells the app that later links cannot arrive, now or as soon as it listens.
    void fail(const QString& error);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    bool isListenedTo() const;
    void deliverWaiting();

    std::optional<QString> m_launchLink;
    QStringList m_waiting;
    QStringList m_waitingErrors;
};
