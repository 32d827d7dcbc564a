// What one picture of a room's or a peep's page costs the app. The meeting helper draws the page
// off screen and sends each new picture over a local socket as 32-bit pixels; the app reads it into
// a buffer of the size announced, checks it and draws it in the room's view. Measured is the app
// process's CPU time per picture, at the size of the window's first frame (480 × 860) and of a
// full-HD window (1920 × 1080), the helper sending a new picture as soon as the app has taken the
// last (the helper here is this program, started as the app starts its helper, so its own work
// is not counted).
//
// Run a release build by hand: QT_QPA_PLATFORM=offscreen build/release/bench/talvio-bench-meeting-frame

#include "host/meeting_page/meeting_helper_channel.h"
#include "host/meeting_page/meeting_helper_receiver.h"
#include "host/plugins/helper_meeting_page_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLocalSocket>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using MeetingHelperChannel::Kind;

double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// This program as the helper: at the size the app asks for, one picture after the other, each as
// soon as the last has left.
int sendPictures(const QString& server)
{
    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(10'000))
        return 1;
    MeetingHelperReceiver receiver;
    QByteArray pictures[2];
    int next = 0;
    const auto send = [&] {
        if (!pictures[0].isEmpty() && socket.bytesToWrite() == 0) {
            MeetingHelperChannel::sendBytes(socket, Kind::frame, pictures[next]);
            next = 1 - next;
        }
    };
    QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [&] {
        while (const std::optional<MeetingHelperReceiver::Message> message = receiver.next(socket)) {
            if (message->kind == Kind::finish) {
                pictures[0].clear();
                MeetingHelperChannel::send(socket, Kind::finished, QString());
                continue;
            }
            const QSize size = MeetingHelperChannel::sizeOf(MeetingHelperChannel::textOf(message->bytes));
            if (message->kind != Kind::resize || !size.isValid())
                continue;
            // Two pictures in turn, each a gradient with a disc, as a video call's might be.
            for (int i = 0; i < 2; ++i) {
                QImage image(size, QImage::Format_RGB32);
                QPainter painter(&image);
                QLinearGradient gradient(0, 0, size.width(), size.height());
                gradient.setColorAt(0, i ? Qt::darkCyan : Qt::darkBlue);
                gradient.setColorAt(1, Qt::darkMagenta);
                painter.fillRect(image.rect(), gradient);
                painter.setBrush(Qt::white);
                painter.drawEllipse(QRect(size.width() / 3, size.height() / 4, size.width() / 4, size.height() / 3));
                painter.end();
                pictures[i] = MeetingHelperChannel::frameBytes(image);
            }
            send();
        }
    });
    QObject::connect(&socket, &QLocalSocket::bytesWritten, &socket, send);
    QObject::connect(&socket, &QLocalSocket::disconnected, qApp, &QCoreApplication::quit);
    return QCoreApplication::exec();
}

void BM_PictureInTheApp(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    HelperMeetingPageHost page(QCoreApplication::applicationFilePath(), HelperMeetingPageHost::View::frames);
    QWidget* view = page.view();
    view->resize(size);
    view->show();
    int shown = 0;
    QObject::connect(&page, &MeetingPageHost::frameShown, [&shown] { ++shown; });
    // The first pictures, before anything is measured.
    QElapsedTimer waited;
    waited.start();
    while (shown < 5 && waited.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (shown < 5) {
        state.SkipWithError("the pictures did not come");
        return;
    }
    const int first = shown;
    QElapsedTimer wall;
    wall.start();
    for (auto _ : state) {
        const double before = processCpuSeconds();
        const int awaited = shown + 1;
        // Read, checked and drawn: the view paints the picture in the same turns.
        while (shown < awaited)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(processCpuSeconds() - before);
    }
    state.counters["pictures/s"] = benchmark::Counter(double(shown - first) / (double(wall.elapsed()) / 1000.0));
    state.SetLabel(std::to_string(size.width() * size.height() * 4 / 1024) + " kB a picture");
}
BENCHMARK(BM_PictureInTheApp)->Args({ 480, 860 })->Args({ 1920, 1080 })->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    // Started by the app as its helper: <socket> <app pid> --with-frames.
    if (argc == 4 && QByteArray(argv[3]) == MeetingHelperChannel::kWithFrames) {
        QCoreApplication application(argc, argv);
        return sendPictures(QString::fromLocal8Bit(argv[1]));
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
