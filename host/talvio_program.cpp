#include "host/talvio_program.h"

#include "app/core/async/exit_guard.h"
#include "app/main/app_view.h"
#include "app/platform/heap_trim.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/production_log.h"
#include "host/app_delegate.h"
#include "host/main_interface.h"
#include "host/main_window.h"
#include "host/plugins/desktop_app_links.h"
#include "host/plugins/generated_plugin_registrant.h"
#include "host/plugins/lazy_meeting_page_plugin.h"
#include "host/quit_signals.h"
#include "host/single_instance.h"
#include "host/startup_probe.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>

#include <unistd.h>

int runTalvio(int argc, char* argv[])
{
    // A production build's terminal and journal get no debug lines.
    ProductionLog::installForBuild();
    // No Qt::AA_ShareOpenGLContexts: it makes the application create an OpenGL context (the
    // driver, and under a software driver LLVM) before the first window. The web engine's module
    // sets up the context it shares when the first call loads it.
    // Chromium refuses to sandbox its renderers for root; the web view then runs without it.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    StartupProbe::install(application);
    QApplication::setApplicationName(QStringLiteral("Talvio"));
    QApplication::setOrganizationName(QStringLiteral("Talvio"));
    QApplication::setOrganizationDomain(QStringLiteral("talvio.app"));
    // The desktop entry that declares the talvio: links (talvio.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("talvio"));

    // One instance per user: a later start hands its link to the running one and ends.
    SingleInstance instance(SingleInstance::defaultServerName());
    const std::optional<QString> link = DesktopAppLinks::launchLinkOf(QCoreApplication::arguments());
    if (instance.handOver(link.value_or(QString())))
        return 0;
    // A start at the same moment took the socket first: the link goes to it once it listens.
    if (!instance.listen() && instance.isHeldElsewhere() && instance.handOverWhenReady(link.value_or(QString())))
        return 0;

    AppDelegate delegate;
    delegate.install(application);
    // The web engine's module loads when the first page is asked for, and the meeting client's
    // page runs in a helper; the registrant puts the plugin in its place among the others.
    setWebViewPluginFactory([] { return std::make_unique<LazyMeetingPagePlugin>(); });
    MainWindow* window = loadMainInterface(delegate);
    if (!instance.isListening()) {
        if (auto* links = PluginRegistry::instance().find<DesktopAppLinks>())
            links->fail(instance.listenError());
    }
    QObject::connect(&instance, &SingleInstance::messageReceived, window, [window](const QString& handedOver) {
        qDebug().noquote() << QStringLiteral("[Talvio] Another start handed over ")
                + (handedOver.isEmpty() ? QStringLiteral("no link") : QStringLiteral("a link"));
        if (!handedOver.isEmpty()) {
            if (auto* links = PluginRegistry::instance().find<DesktopAppLinks>())
                links->deliver(handedOver);
        }
        window->bringToFront();
    });
    // A signal to end (a log-out's SIGTERM, Ctrl+C) ends the program as Quit does.
    QuitSignals quitSignals;
    QObject::connect(
        &quitSignals, &QuitSignals::received, &application, [window = QPointer<MainWindow>(window)](int signal) {
            qDebug().noquote() << QStringLiteral("[Talvio] Signal %1: quitting").arg(signal);
            ExitGuard::instance().announceQuit();
            if (window)
                window->close();
            QCoreApplication::quit();
        });
    window->show();
    window->appView()->afterFirstFrame([window] { installAppMenu(*window); });
    // What is mapped now stays; what media and calls load later can give its pages back.
    HeapTrim::rememberStartupFiles();
    const int code = application.exec();
    // A call or a search still open leaves it; what the closing window started on its way out
    // (leaving a search's queue, a page's last scripts) still goes out.
    ExitGuard::instance().leaveAndDrain();
    // The platform plugins go while the application still exists: the short sounds' player cannot
    // be torn down once Qt's media have gone, and the program would never end.
    PluginRegistry::instance().clear();
    return code;
}
