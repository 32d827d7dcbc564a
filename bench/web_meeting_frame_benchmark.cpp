// What one frame of the desktop's meeting client costs in the app: the page's message with a
// 640-pixel-wide JPEG in base64 read as JSON, the picture decoded into an image and handed to
// the bound tile's frame sink. At 15 frames a second for each of two tiles this runs 30 times a
// second.
//
// Run a release build by hand: QT_QPA_PLATFORM=offscreen build/release/bench/talvio-bench-web-meeting-frame

#include "app/platform/video_frame_sink.h"
#include "app/platform/web_meeting/web_meeting_client.h"
#include "app/platform/web_meeting/web_meeting_frame.h"
#include "app/utils/wire_json.h"
#include "tests/support/fake_meeting_page.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A camera-like picture as the page sends it: JPEG at quality 75, in base64.
QByteArray pictureBase64(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, Qt::darkCyan);
    gradient.setColorAt(1, Qt::darkMagenta);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(size.width() / 3, size.height() / 4, size.width() / 4, size.height() / 3));
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 75);
    return jpeg.toBase64();
}

void BM_DecodeFrame(benchmark::State& state)
{
    const QByteArray picture = pictureBase64(QSize(int(state.range(0)), int(state.range(1))));
    for (auto _ : state) {
        const QImage frame = WebMeetingFrame::decode(picture);
        benchmark::DoNotOptimize(frame.isNull());
    }
    state.SetLabel(std::to_string(picture.size() / 1024) + " kB of base64");
}
BENCHMARK(BM_DecodeFrame)->Args({ 640, 480 })->Args({ 640, 360 })->Unit(benchmark::kMillisecond);

// The whole path of one frame message through the client to a bound sink.
void BM_FrameToSink(benchmark::State& state)
{
    FakeMeetingPageHost* host = nullptr;
    WebMeetingClient client([&host] {
        auto made = std::make_unique<FakeMeetingPageHost>();
        host = made.get();
        return made;
    });
    MeetingJoinInfo info;
    info.attendee.attendeeId = QStringLiteral("self");
    client.configure(info);
    host->post(QStringLiteral("{\"event\":\"ready\"}"));
    VideoFrameSink sink;
    qint64 delivered = 0;
    QObject::connect(&sink, &VideoFrameSink::frameChanged, [&delivered] { ++delivered; });
    client.bindVideoTile(2, &sink);
    const QString message = WireJson::dump(Json {
        { "event", "frame" }, { "tileId", 2 }, { "data", QString::fromLatin1(pictureBase64(QSize(640, 480))) } });
    for (auto _ : state)
        host->post(message);
    if (delivered != qint64(state.iterations()))
        state.SkipWithError("a frame did not reach the sink");
}
BENCHMARK(BM_FrameToSink)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
