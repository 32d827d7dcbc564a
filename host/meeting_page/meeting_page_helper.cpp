// talvio-meeting-helper: holds one meeting page without a view for the app, which starts it with
// the name of a local socket to connect to, and ends when that socket closes. The web engine and
// its processes thus live only while the app's page does.
#include "host/meeting_page/meeting_helper_channel.h"
#include "host/meeting_page/web_engine_meeting_page.h"

#include <QApplication>
#include <QLocalSocket>

#include <unistd.h>

int main(int argc, char* argv[])
{
    // The page has no window: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium refuses to sandbox its renderers for root; the page then runs without it.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        return 2;
    QLocalSocket socket;
    socket.connectToServer(arguments.at(1));
    if (!socket.waitForConnected(10'000))
        return 1;

    using MeetingHelperChannel::Kind;
    WebEngineMeetingPagePlugin plugin;
    std::unique_ptr<MeetingPageHost> page = plugin.createHiddenHost();
    QObject::connect(page.get(), &MeetingPageHost::messagePosted, &socket,
        [&socket](const QString& text) { MeetingHelperChannel::send(socket, Kind::posted, text); });
    QObject::connect(page.get(), &MeetingPageHost::consoleMessage, &socket,
        [&socket](const QString& text) { MeetingHelperChannel::send(socket, Kind::console, text); });
    QObject::connect(page.get(), &MeetingPageHost::loadFinished, &socket, [&socket](bool ok) {
        MeetingHelperChannel::send(socket, Kind::loaded, ok ? QStringLiteral("1") : QStringLiteral("0"));
    });
    QObject::connect(page.get(), &MeetingPageHost::renderProcessGone, &socket,
        [&socket] { MeetingHelperChannel::send(socket, Kind::rendererGone, QString()); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [&socket, &page] {
        MeetingHelperChannel::receive(socket, [&page](Kind kind, const QString& text) {
            if (kind == Kind::load)
                page->load(QUrl(text));
            else if (kind == Kind::run)
                page->runJavaScript(text);
        });
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &application, &QCoreApplication::quit);
    const int status = application.exec();
    page.reset();
    return status;
}
