#include "app/features/call/desktop_room/desktop_video_room_controller.h"
#include "app/platform/plugin_registry.h"
#include "app/services/call/meeting_page_server.h"
#include "host/meeting_page/meeting_helper_channel.h"
#include "host/meeting_page/meeting_helper_receiver.h"
#include "host/plugins/helper_meeting_page_host.h"
#include "host/plugins/lazy_meeting_page_plugin.h"
#include "host/plugins/meeting_helper_process.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/process_state.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

// Whether a library whose file name holds name is mapped into this process.
bool mapped(const QByteArray& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

const QByteArray kEngineLibrary = "libQt6WebEngineCore";
const QByteArray kPage = "<!doctype html><html><body><script>DartBridge.postMessage('loaded')</script></body></html>";
// One colour all over; tells its size whenever it is laid out anew.
const QByteArray kPaintedPage = "<!doctype html><html><body style='margin:0;background:#20c040'><script>"
                                "function tell() { DartBridge.postMessage('size ' + innerWidth + 'x' + innerHeight) }"
                                "onresize = tell; tell()</script></body></html>";

// Whether the helper has connected to page: its server has stopped listening.
bool connected(const HelperMeetingPageHost& page)
{
    const auto* server = page.findChild<QLocalServer*>();
    return server && !server->isListening();
}

QStringList moduleCandidates()
{
    return { QStringLiteral("/nonexistent/talvio-web-engine.so"), QStringLiteral(TALVIO_WEB_ENGINE_MODULE) };
}

// Loads the page that posts "loaded" from url, then runs a script that posts back.
void loadAndTalk(MeetingPageHost& page, const QUrl& url)
{
    QSignalSpy posted(&page, &MeetingPageHost::messagePosted);
    QSignalSpy finished(&page, &MeetingPageHost::loadFinished);
    page.load(url);
    QVERIFY(QTest::qWaitFor([&] { return !posted.isEmpty() && !finished.isEmpty(); }, 60'000));
    QCOMPARE(posted.first().first().toString(), QStringLiteral("loaded"));
    QCOMPARE(finished.first().first().toBool(), true);
    page.runJavaScript(QStringLiteral("DartBridge.postMessage('sum ' + (1 + 2))"));
    QVERIFY(QTest::qWaitFor([&] { return posted.last().first().toString() == QLatin1String("sum 3"); }, 10'000));
}

} // namespace

// The program links no web engine: its meeting pages come from the engine's module, loaded when
// the first page is asked for. This program links the host as the program does.
class TestWebEngineModule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    void missingModuleMakesNoPage_data()
    {
        QTest::addColumn<QStringList>("candidates");
        QTest::newRow("no file") << QStringList { QStringLiteral("/nonexistent/talvio-web-engine.so") };
        // A file that is no Qt plugin (this test program's own source).
        QTest::newRow("not a module") << QStringList { QStringLiteral(__FILE__) };
        QTest::newRow("none") << QStringList {};
    }
    void missingModuleMakesNoPage()
    {
        QFETCH(QStringList, candidates);
        LazyMeetingPagePlugin plugin(candidates, {});
        QCOMPARE(plugin.createHost(), nullptr);
        QCOMPARE(plugin.createHiddenHost(), nullptr);
        QVERIFY(!plugin.isLoaded());
        QVERIFY(!mapped(kEngineLibrary));
    }

    // A room on a machine whose engine does not load says so instead of failing silently.
    void roomWithoutEngineShowsTheError()
    {
        ApiTestFixture api;
        PluginRegistry::instance().registerPlugin(std::make_unique<LazyMeetingPagePlugin>(
            QStringList { QStringLiteral("/nonexistent/talvio-web-engine.so") }));
        DesktopVideoRoomController room(
            DesktopRoomInputs { .roomId = QStringLiteral("room-42"), .token = QStringLiteral("id-token-1") });
        room.initWebView();
        QCOMPARE(room.errorMessage().value_or(QString()),
            QStringLiteral("Failed to load video component: no web view on this system"));
        QCOMPARE(room.page(), nullptr);
        PluginRegistry::instance().clear();
    }

    // The meeting client's page runs in a helper process: the app never loads the engine, and the
    // helper ends with the page.
    void hiddenPageRunsInAHelper()
    {
        LazyMeetingPagePlugin plugin(QStringList { QStringLiteral("/nonexistent/talvio-web-engine.so") },
            QStringList {
                QStringLiteral("/nonexistent/talvio-meeting-helper"), QStringLiteral(TALVIO_MEETING_HELPER) });
        MeetingPageServer server(kPage);
        const quint16 port = server.listen();
        QVERIFY(port != 0);
        std::unique_ptr<MeetingPageHost> page = plugin.createHiddenHost();
        QVERIFY(page);
        const qint64 pid = static_cast<HelperMeetingPageHost*>(page.get())->helperPid();
        QVERIFY(pid > 0);
        QSignalSpy gone(page.get(), &MeetingPageHost::renderProcessGone);
        // Asked before the helper is up: the asks wait for it.
        loadAndTalk(*page, server.pageUrl(QStringLiteral("page.html")));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!plugin.isLoaded());
        QVERIFY(!mapped(kEngineLibrary));
        QVERIFY(processRuns(pid));

        page.reset();
        QVERIFY(QTest::qWaitFor([&] { return !processRuns(pid); }, 30'000));
        QCOMPARE(gone.size(), 0);
    }

    // A room's or a peep's page runs in a helper too: it is laid out at the view's size, the view
    // shows its frames, and the app never loads the engine.
    void pageWithAViewRunsInAHelper()
    {
        LazyMeetingPagePlugin plugin(QStringList { QStringLiteral("/nonexistent/talvio-web-engine.so") },
            QStringList { QStringLiteral(TALVIO_MEETING_HELPER) });
        MeetingPageServer server(kPaintedPage);
        QVERIFY(server.listen() != 0);
        std::unique_ptr<MeetingPageHost> page = plugin.createHost();
        auto* host = qobject_cast<HelperMeetingPageHost*>(page.get());
        QVERIFY(host);
        const qint64 pid = host->helperPid();
        QWidget* view = page->view();
        view->resize(320, 240);
        view->show();
        QSignalSpy posted(page.get(), &MeetingPageHost::messagePosted);
        const auto told = [&posted](const QString& message) {
            return std::any_of(
                posted.cbegin(), posted.cend(), [&](const QList<QVariant>& m) { return m.first() == message; });
        };
        page->load(server.pageUrl(QStringLiteral("page.html")));
        QVERIFY(QTest::qWaitFor([&] { return told(QStringLiteral("size 320x240")); }, 60'000));
        const auto shows = [view](QColor colour) {
            const QImage shown = view->grab().toImage();
            return shown.pixelColor(2, 2) == colour
                && shown.pixelColor(shown.width() - 3, shown.height() - 3) == colour;
        };
        QVERIFY(QTest::qWaitFor([&] { return shows(QColor(0x20, 0xc0, 0x40)); }, 10'000));

        view->resize(200, 150);
        QVERIFY(QTest::qWaitFor([&] { return told(QStringLiteral("size 200x150")); }, 10'000));
        // Scripts still go both ways.
        page->runJavaScript(QStringLiteral("document.body.style.background = '#102030'"));
        QVERIFY(QTest::qWaitFor([&] { return shows(QColor(0x10, 0x20, 0x30)); }, 10'000));
        QVERIFY(!plugin.isLoaded());
        QVERIFY(!mapped(kEngineLibrary));

        page.reset();
        QVERIFY(QTest::qWaitFor([&] { return !processRuns(pid); }, 30'000));
    }

    // What the helper sends as a frame is checked before the app draws it.
    void framesFromTheHelper_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("frame"); // empty: refused
        const auto header = [](qint32 width, qint32 height) {
            const qint32 size[2] { width, height };
            return QByteArray(reinterpret_cast<const char*>(size), sizeof size);
        };
        QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0x20, 0xc0, 0x40));
        QTest::newRow("a frame") << MeetingHelperChannel::frameBytes(image) << QSize(3, 2);
        QTest::newRow("pixels missing") << MeetingHelperChannel::frameBytes(image).chopped(4) << QSize();
        QTest::newRow("pixels over") << MeetingHelperChannel::frameBytes(image) + QByteArray(4, 0) << QSize();
        QTest::newRow("no width") << header(0, 2) << QSize();
        QTest::newRow("negative height") << header(3, -2) << QSize();
        QTest::newRow("larger than any screen") << header(100'000, 100'000) + QByteArray(16, 0) << QSize();
        QTest::newRow("short header") << QByteArray(5, 1) << QSize();
        QTest::newRow("nothing") << QByteArray() << QSize();
    }
    void framesFromTheHelper()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, frame);
        QImage image;
        {
            // The message goes once read; the frame keeps what it needs.
            const QByteArray message(bytes.constData(), bytes.size());
            image = MeetingHelperChannel::frameOf(message);
        }
        QCOMPARE(image.isNull(), frame.isEmpty());
        if (!image.isNull()) {
            QCOMPARE(image.size(), frame);
            QCOMPARE(image.pixelColor(2, 1), QColor(0x20, 0xc0, 0x40));
        }
    }

    // A frame's bytes go straight where the frame is kept: a large one arrives in the time its
    // bytes take, not in a time that grows with the square of its size.
    void largeFrameArrivesInTime()
    {
        QLocalServer server;
        QVERIFY(server.listen(QStringLiteral("talvio-frames-%1").arg(QCoreApplication::applicationPid())));
        QImage picture(4096, 4096, QImage::Format_RGB32);
        picture.fill(QColor(0x20, 0xc0, 0x40));
        const QByteArray frame = MeetingHelperChannel::frameBytes(picture);
        // The helper's side, writing as fast as the socket takes it.
        std::thread helper([name = server.fullServerName(), &frame] {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (!socket.waitForConnected(5000))
                return;
            MeetingHelperChannel::sendBytes(socket, MeetingHelperChannel::Kind::frame, frame);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) { }
            socket.waitForDisconnected(5000);
        });
        QVERIFY(server.waitForNewConnection(5000));
        QLocalSocket* app = server.nextPendingConnection();
        QElapsedTimer took;
        took.start();
        MeetingHelperReceiver receiver;
        std::optional<MeetingHelperReceiver::Message> message;
        while (!message && took.elapsed() < 5000) {
            app->waitForReadyRead(100);
            message = receiver.next(*app);
        }
        const qint64 elapsed = took.elapsed();
        app->disconnectFromServer();
        helper.join();
        QVERIFY2(message, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
        QCOMPARE(message->kind, MeetingHelperChannel::Kind::frame);
        const QImage shown = MeetingHelperChannel::frameOf(message->bytes);
        QCOMPARE(shown.size(), QSize(4096, 4096));
        QCOMPARE(shown.pixelColor(4095, 4095), QColor(0x20, 0xc0, 0x40));
    }

    // A message that announces more than the largest frame is refused before anything is kept for
    // it, and nothing of that side is read again; messages in pieces come whole.
    void messagesAreReadWholeOrRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("refused");
        const auto header = [](quint8 kind, quint32 size) {
            QByteArray bytes(5, 0);
            bytes[0] = char(kind);
            qToBigEndian(size, bytes.data() + 1);
            return bytes;
        };
        QTest::newRow("a text") << header(10, 3) + "abc" << 1 << false;
        QTest::newRow("an empty text") << header(11, 0) << 1 << false;
        QTest::newRow("two texts") << header(10, 1) + "a" + header(12, 1) + "1" << 2 << false;
        QTest::newRow("still arriving") << header(10, 5) + "abc" << 0 << false;
        QTest::newRow("more than the largest frame")
            << header(14, quint32(MeetingHelperChannel::kMaxMessageBytes + 1)) + header(10, 1) + "a" << 0 << true;
        QTest::newRow("the most a length says") << header(14, 0xffffffff) << 0 << true;
    }
    void messagesAreReadWholeOrRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, messages);
        QFETCH(bool, refused);
        QBuffer device;
        device.setData(bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        MeetingHelperReceiver receiver;
        int read = 0;
        while (receiver.next(device))
            ++read;
        QCOMPARE(read, messages);
        QCOMPARE(receiver.failed(), refused);
    }

    // A helper that ends, whether it never connected or was killed, takes its page with it at once.
    void helperThatEndsIsALostPage_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("kill");
        QTest::newRow("ends without connecting") << QStringLiteral("/bin/true") << false;
        QTest::newRow("killed") << QStringLiteral(TALVIO_MEETING_HELPER) << true;
    }
    void helperThatEndsIsALostPage()
    {
        QFETCH(QString, program);
        QFETCH(bool, kill);
        VirtualClock clock;
        HelperMeetingPageHost page(program);
        QSignalSpy gone(&page, &MeetingPageHost::renderProcessGone);
        if (kill) {
            QVERIFY(QTest::qWaitFor([&] { return connected(page); }, 30'000));
            ::kill(pid_t(page.helperPid()), SIGKILL);
        }
        QVERIFY(QTest::qWaitFor([&] { return gone.size() == 1; }, 10'000));
        // A killed process closes its connection before it has quite ended.
        QVERIFY(QTest::qWaitFor([&] { return !processRuns(page.helperPid()); }, 10'000));
        // Asks to a lost page go nowhere.
        page.runJavaScript(QStringLiteral("1"));
        clock.advance(HelperMeetingPageHost::kConnectTimeoutMs);
        QCOMPARE(gone.size(), 1);
    }

    // A helper that runs but never connects is a lost page once the time to connect has passed;
    // when its page goes it is given its time to end, and is then ended.
    void helperThatNeverConnects()
    {
        VirtualClock clock;
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("silent-helper"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 600\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        auto page = std::make_unique<HelperMeetingPageHost>(program);
        const qint64 pid = page->helperPid();
        QSignalSpy gone(page.get(), &MeetingPageHost::renderProcessGone);
        QVERIFY(QTest::qWaitFor([&] { return processRuns(pid); }, 5000));
        clock.advance(HelperMeetingPageHost::kConnectTimeoutMs - 1);
        QCOMPARE(gone.size(), 0);
        clock.advance(1);
        QCOMPARE(gone.size(), 1);

        page.reset();
        clock.advance(MeetingHelperProcess::kExitGraceMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(processRuns(pid));
        clock.advance(1);
        QVERIFY(QTest::qWaitFor([&] { return !processRuns(pid); }, 10'000));
    }

    // A helper whose event loop is stuck (stopped here) when its page goes: its last words do not
    // come, and a while later it is ended by its process id.
    void stuckHelperIsEnded()
    {
        VirtualClock clock;
        auto page = std::make_unique<HelperMeetingPageHost>(QStringLiteral(TALVIO_MEETING_HELPER));
        const qint64 pid = page->helperPid();
        QVERIFY(QTest::qWaitFor([&] { return connected(*page); }, 30'000));
        page->runJavaScript(QStringLiteral("leaveMeeting()"));
        ::kill(pid_t(pid), SIGSTOP);
        page.reset();
        clock.advance(MeetingHelperProcess::kLastWordsMs + MeetingHelperProcess::kExitGraceMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(processRuns(pid));
        clock.advance(1);
        const bool ended = QTest::qWaitFor([&] { return !processRuns(pid); }, 10'000);
        if (!ended)
            ::kill(pid_t(pid), SIGKILL);
        QVERIFY(ended);
    }

    // The helper dies with the app that started it: it checks, before it does anything, that the
    // process named as its app is its parent.
    void helperOfAnotherAppEndsAtOnce_data()
    {
        QTest::addColumn<bool>("parentIsTheApp");
        QTest::newRow("its parent") << true;
        QTest::newRow("not its parent") << false;
    }
    void helperOfAnotherAppEndsAtOnce()
    {
        QFETCH(bool, parentIsTheApp);
        QLocalServer server;
        QVERIFY(server.listen(QStringLiteral("talvio-helper-parent-%1").arg(QCoreApplication::applicationPid())));
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start(QStringLiteral(TALVIO_MEETING_HELPER),
            { server.fullServerName(), QString::number(parentIsTheApp ? QCoreApplication::applicationPid() : 1) });
        QVERIFY(helper.waitForStarted());
        if (parentIsTheApp) {
            QVERIFY(server.waitForNewConnection(30'000));
            helper.kill();
            QVERIFY(helper.waitForFinished());
        } else {
            QVERIFY(helper.waitForFinished(10'000));
            QVERIFY(!server.hasPendingConnections());
            QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
            QVERIFY(helper.exitCode() != 0);
        }
    }

    // Last: once loaded, the engine stays in the process.
    void engineLoadsWithTheFirstPage()
    {
        LazyMeetingPagePlugin plugin(moduleCandidates(), {});
        QVERIFY(!plugin.isLoaded());
        QVERIFY(!mapped(kEngineLibrary));

        MeetingPageServer server(kPage);
        const quint16 port = server.listen();
        QVERIFY(port != 0);
        for (const bool hidden : { true, false }) {
            std::unique_ptr<MeetingPageHost> page = hidden ? plugin.createHiddenHost() : plugin.createHost();
            QVERIFY(page);
            QVERIFY(plugin.isLoaded());
            QVERIFY(mapped(kEngineLibrary));
            if (!hidden) {
                page->view()->resize(320, 240);
                page->view()->show();
            }
            loadAndTalk(*page, server.pageUrl(QStringLiteral("page.html")));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The heap goes back to the system a while after the last page, not while one lives.
    void heapReleasedAfterTheLastPage()
    {
        VirtualClock clock;
        int releases = 0;
        LazyMeetingPagePlugin plugin(moduleCandidates(), {}, [&releases] { ++releases; });
        std::unique_ptr<MeetingPageHost> room = plugin.createHost();
        std::unique_ptr<MeetingPageHost> client = plugin.createHiddenHost();
        QVERIFY(room && client);
        QCOMPARE(plugin.livePages(), 2);

        room.reset();
        clock.advance(LazyMeetingPagePlugin::kReleaseDelayMs);
        QCOMPARE(releases, 0);
        client.reset();
        QCOMPARE(plugin.livePages(), 0);
        clock.advance(LazyMeetingPagePlugin::kReleaseDelayMs - 1);
        // A page made before the delay ran out holds the release off until it goes.
        room = plugin.createHost();
        clock.advance(LazyMeetingPagePlugin::kReleaseDelayMs);
        QCOMPARE(releases, 0);
        room.reset();
        clock.advance(LazyMeetingPagePlugin::kReleaseDelayMs - 1);
        QCOMPARE(releases, 0);
        clock.advance(1);
        QCOMPARE(releases, 1);
        clock.advance(LazyMeetingPagePlugin::kReleaseDelayMs);
        QCOMPARE(releases, 1);
    }
};

TALVIO_TEST_MAIN(TestWebEngineModule)
#include "tst_web_engine_module.moc"
