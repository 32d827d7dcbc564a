// talvio-meeting-helper: holds one meeting page for the app, which starts it as its child with the
// name of a local socket to connect to and its own process id, and ends when that socket closes.
// The web engine and its processes thus live only while the app's page does; the helper dies with
// the app. Asked to finish, it answers once the page has run every script asked for before.
//
//   talvio-meeting-helper <socket> <app pid> [--with-frames]
//
// No display is needed. A page with a view (started with --with-frames) is drawn off screen, at
// the size the app asks for; its frames go to the app whenever the picture changes, at most
// kFramesPerSecond a second and never faster than the app takes them.
#include "app/utils/production_log.h"
#include "host/meeting_page/meeting_helper_channel.h"
#include "host/meeting_page/meeting_helper_receiver.h"
#include "host/meeting_page/web_engine_meeting_page.h"

#include <QApplication>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kFramesPerSecond = 30;

// Sends the view's picture when it has changed since the last one sent.
class FramePump final : public QObject {
public:
    FramePump(QWidget* view, QLocalSocket* socket)
        : QObject(view)
        , m_view(view)
        , m_socket(socket)
        , m_timer(new QTimer(this))
    {
        connect(m_timer, &QTimer::timeout, this, &FramePump::pump);
        m_timer->start(1000 / kFramesPerSecond);
    }

    // The app wants no more pictures.
    void stop() { m_timer->stop(); }

private:
    void pump()
    {
        // The last frame is still on its way: the app is busy, and a newer one will do.
        if (m_socket->bytesToWrite() > 0)
            return;
        const QImage frame = m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (frame.isNull() || frame == m_last)
            return;
        m_last = frame;
        MeetingHelperChannel::sendBytes(
            *m_socket, MeetingHelperChannel::Kind::frame, MeetingHelperChannel::frameBytes(frame));
    }

    QWidget* m_view;
    QLocalSocket* m_socket;
    QTimer* m_timer;
    QImage m_last;
};

// Dies with the app that started it: false when that app is already gone (the helper would
// otherwise outlive it).
bool dieWithTheApp(const QString& appPid)
{
    bool ok = false;
    const qint64 parent = appPid.toLongLong(&ok);
    return ok && ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() == parent;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before anything else: an app that died while this started takes the helper with it.
    if (argc < 3 || !dieWithTheApp(QString::fromLocal8Bit(argv[2])))
        return 3;
    // It writes to the app's terminal: no debug lines there in a production build.
    ProductionLog::installForBuild();
    // The page is drawn off screen, if at all: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium refuses to sandbox its renderers for root; the page then runs without it.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool withFrames
        = arguments.size() == 4 && arguments.at(3) == QLatin1String(MeetingHelperChannel::kWithFrames);
    if (arguments.size() != 3 && !withFrames)
        return 2;
    QLocalSocket socket;
    socket.connectToServer(arguments.at(1));
    if (!socket.waitForConnected(10'000))
        return 1;

    using MeetingHelperChannel::Kind;
    WebEngineMeetingPagePlugin plugin;
    std::unique_ptr<MeetingPageHost> page = withFrames ? plugin.createHost() : plugin.createHiddenHost();
    QPointer<FramePump> pump;
    if (withFrames) {
        QWidget* view = page->view();
        view->resize(480, 640);
        view->show();
        pump = new FramePump(view, &socket);
    }
    QObject::connect(page.get(), &MeetingPageHost::messagePosted, &socket,
        [&socket](const QString& text) { MeetingHelperChannel::send(socket, Kind::posted, text); });
    QObject::connect(page.get(), &MeetingPageHost::consoleMessage, &socket,
        [&socket](const QString& text) { MeetingHelperChannel::send(socket, Kind::console, text); });
    QObject::connect(page.get(), &MeetingPageHost::loadFinished, &socket, [&socket](bool ok) {
        MeetingHelperChannel::send(socket, Kind::loaded, ok ? QStringLiteral("1") : QStringLiteral("0"));
    });
    QObject::connect(page.get(), &MeetingPageHost::renderProcessGone, &socket,
        [&socket] { MeetingHelperChannel::send(socket, Kind::rendererGone, QString()); });
    MeetingHelperReceiver receiver;
    QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [&] {
        while (const std::optional<MeetingHelperReceiver::Message> message = receiver.next(socket)) {
            const QString text = MeetingHelperChannel::textOf(message->bytes);
            if (message->kind == Kind::load) {
                page->load(QUrl(text));
            } else if (message->kind == Kind::run) {
                page->runJavaScript(text);
            } else if (message->kind == Kind::resize && withFrames) {
                if (const QSize size = MeetingHelperChannel::sizeOf(text); size.isValid())
                    page->view()->resize(size);
            } else if (message->kind == Kind::finish) {
                if (pump)
                    pump->stop();
                static_cast<WebEngineMeetingPage&>(*page).afterScripts(
                    [&socket] { MeetingHelperChannel::send(socket, Kind::finished, QString()); });
            }
        }
        if (receiver.failed())
            socket.abort();
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &application, &QCoreApplication::quit);
    const int status = application.exec();
    page.reset();
    return status;
}
