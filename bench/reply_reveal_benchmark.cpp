// What one step of a reply's reveal costs on a long reply (20,000 characters): showing one more
// sentence and moving the highlighted word, each with the repaint of what changed. The whole
// reply's layout is measured beside them, as the cost the blocks avoid. Goal: under 2 ms per
// update, far below a frame.
//
// Run a release build by hand: build/release/bench/talvio-bench-reply-reveal

#include "app/features/chat/revealed_reply_layout.h"
#include "app/features/chat/sentence_reveal_controller.h"
#include "app/services/chat_text_rendering_service.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kReplyChars = 20'000;
constexpr int kWidth = 640;
constexpr int kViewportHeight = 900;

// A reply of varied sentences, at least kReplyChars long, the same on every run.
QString longReply()
{
    static const QStringList words { "the", "quiet", "river", "carried", "our", "conversation", "toward", "evening",
        "and", "every", "small", "thought", "found", "its", "place", "beside", "a", "warmer", "memory", "of",
        "summer" };
    QString text;
    quint32 seed = 7;
    auto next = [&seed](int bound) {
        seed = seed * 1'103'515'245u + 12'345u;
        return static_cast<int>((seed >> 16) % static_cast<quint32>(bound));
    };
    while (text.size() < kReplyChars) {
        const int length = 8 + next(14);
        QString sentence;
        for (int i = 0; i < length; ++i) {
            QString word = words.at(next(static_cast<int>(words.size())));
            if (i == 0)
                word[0] = word[0].toUpper();
            sentence += (i == 0 ? QString() : QStringLiteral(" ")) + word;
        }
        text += sentence + (next(5) == 0 ? QStringLiteral("? ") : QStringLiteral(". "));
    }
    return text.trimmed();
}

RevealedReplyLayout::Style replyStyle()
{
    RevealedReplyLayout::Style style;
    style.font.setPixelSize(17);
    return style;
}

// Repaints only the changed area, into a viewport-sized image, as a view's update(rect) would.
void repaint(const RevealedReplyLayout& layout, const QRectF& dirty, QImage& viewport)
{
    if (dirty.isEmpty())
        return;
    QPainter painter(&viewport);
    painter.translate(0, -dirty.top());
    painter.setClipRect(dirty);
    painter.fillRect(dirty, Qt::white);
    layout.paint(painter, dirty);
}

// The spoken path: the audio position reaches the next sentence, the controller raises the count
// and the view shows the one new block.
void BM_RevealNextSentence(benchmark::State& state)
{
    const QString text = longReply();
    const QStringList sentences = ChatTextRenderingService::instance().parseSentences(text);
    const int total = static_cast<int>(sentences.size());
    QList<CharAlignment> timings;
    for (qsizetype i = 0; i < text.size(); ++i)
        timings.append(CharAlignment { QString(text.at(i)), i * 10, 10 });

    QImage viewport(kWidth, kViewportHeight, QImage::Format_ARGB32_Premultiplied);
    RevealedReplyLayout layout(replyStyle());
    QRectF dirty;
    SentenceRevealController controller([&] { dirty = layout.setVisibleCount(controller.getVisibleSentenceCount(0)); });
    auto restart = [&] {
        layout.setSentences(sentences);
        layout.setWidth(kWidth);
        controller.startReveal(0, text, true);
        controller.setAlignments(timings, text);
    };
    restart();
    for (auto _ : state) {
        if (layout.visibleCount() == total) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        const qint64 nextStartMs = controller.sentenceStartTimes()->at(layout.visibleCount());
        controller.updatePlaybackPosition(std::chrono::milliseconds(nextStartMs));
        repaint(layout, dirty, viewport);
        benchmark::DoNotOptimize(dirty);
    }
    controller.dispose();
    state.counters["chars"] = double(text.size());
    state.counters["sentences"] = total;
}
BENCHMARK(BM_RevealNextSentence)->Unit(benchmark::kMicrosecond);

void BM_MoveHighlight(benchmark::State& state)
{
    const QStringList sentences = ChatTextRenderingService::instance().parseSentences(longReply());
    QImage viewport(kWidth, kViewportHeight, QImage::Format_ARGB32_Premultiplied);
    RevealedReplyLayout layout(replyStyle());
    layout.setSentences(sentences);
    layout.setWidth(kWidth);
    layout.setVisibleCount(static_cast<int>(sentences.size()));
    const int words = static_cast<int>(ChatTextRenderingService::splitIntoWords(sentences.join(u' ')).size());
    int word = 0;
    for (auto _ : state) {
        word = (word + 1) % words;
        const QRectF dirty = layout.setHighlightedWord(word);
        repaint(layout, dirty, viewport);
        benchmark::DoNotOptimize(dirty);
    }
    state.counters["words"] = words;
}
BENCHMARK(BM_MoveHighlight)->Unit(benchmark::kMicrosecond);

// For comparison: laying out and painting the whole reply again, as a rebuild of the view would.
void BM_WholeReplyLayout(benchmark::State& state)
{
    const QStringList sentences = ChatTextRenderingService::instance().parseSentences(longReply());
    QImage viewport(kWidth, kViewportHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RevealedReplyLayout layout(replyStyle());
        layout.setSentences(sentences);
        layout.setWidth(kWidth);
        layout.setVisibleCount(static_cast<int>(sentences.size()));
        repaint(layout, QRectF(0, layout.height() - kViewportHeight, kWidth, kViewportHeight), viewport);
    }
}
BENCHMARK(BM_WholeReplyLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
