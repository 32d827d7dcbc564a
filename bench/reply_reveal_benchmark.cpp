// What one step of a reply's reveal costs on a long reply (20,000 characters): showing one more
// sentence and moving the highlighted word, each with the repaint of what changed. The whole
// reply's layout is measured beside them, as the cost the blocks avoid. Goal: under 2 ms per
// update, far below a frame.
//
// The chat screen's own list is measured too, with the app's chat against the local fake backend:
// one token of a streamed 20,000-character reply reaching the list (its row and the repaint), and
// a page of scrolling through a history of 1,000 messages.
//
// Run a release build by hand: build/release/bench/talvio-bench-reply-reveal

#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/chat/chat_home_screen.h"
#include "app/features/chat/chat_home_state.h"
#include "app/features/chat/chat_message_list_view.h"
#include "app/features/chat/revealed_reply_layout.h"
#include "app/features/chat/sentence_reveal_controller.h"
#include "app/platform/plugin_registry.h"
#include "app/services/chat_text_rendering_service.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tools/fake-backend/chat_stream_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>

namespace {

// CPU time of the calling thread, so that other work on a shared machine does not count.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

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

// Turns the event loop until done holds, for at most timeoutMs.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 60'000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The demo user signed in against a local fake backend that streams without pauses, and the chat
// screen at the size of the app's window, its history loaded.
struct ChatListRig {
    TestEnvironment environment;
    FakeBackend backend;
    std::unique_ptr<ChatHomeScreen> screen;

    explicit ChatListRig(int storedExchanges)
    {
        // Each rig's environment starts from an empty plugin registry.
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeConnectivity>());
        backend.listen();
        ChatStreamArea& chat = backend.area<ChatStreamArea>();
        chat.setTokenGapMs(0);
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        CognitoArea& pool = backend.area<CognitoArea>();
        const QString email = QString::fromLatin1(CognitoArea::kDemoEmail);
        const QString userId = pool.accountState(email)->userId;
        UserSession::instance().saveUserId(userId);
        TaskTest::waitForTask(UserSession::instance().saveToken(pool.signInIdToken(email)));
        const QString session = QStringLiteral("bench-session");
        for (int i = 0; i < storedExchanges; ++i)
            chat.addExchange(userId, session, QStringLiteral("Message number %1 of a long week.").arg(i));
        screen = std::make_unique<ChatHomeScreen>(session, QString());
        screen->resize(kWidth, kViewportHeight);
        screen->show();
        pumpUntil([this] { return state().isHistoryReady() && !state().isLoadingPlaceholder(); });
    }

    ChatHomeState& state() const { return screen->state(); }
    ChatMessageListView* list() const { return screen->list(); }
};

// One token of a streamed 20,000-character reply reaching the list: its update of the reply's row,
// in the main thread's CPU time (the machine's other work does not count). While a reply streams its
// bubble shows the processing indicator, so a token should cost next to nothing. Beside it, the
// repaint of what a frame of the indicator's animation paints.
void BM_StreamedReplyToken(benchmark::State& state)
{
    ChatListRig rig(2);
    // Tokens a few milliseconds apart, so that most reach the list by themselves and the run gets
    // through the whole reply.
    rig.backend.area<ChatStreamArea>().setTokenGapMs(3);
    ChatMessageListView* list = rig.list();
    // The bench times the list's handling of each token itself.
    QObject::disconnect(&rig.state(), &ChatHomeState::replyGrew, list, &ChatMessageListView::scheduleUpdate);
    int grown = -1;
    qint64 tokens = 0;
    QObject::connect(&rig.state(), &ChatHomeState::replyGrew, list, [&grown, &tokens](int index) {
        grown = index;
        ++tokens;
    });
    const QString reply = longReply();
    int replyChars = 0;
    int replies = 0;
    double paintSeconds = 0.0;
    const auto send = [&] {
        rig.backend.area<ChatStreamArea>().setNextReply(reply);
        rig.state().textController()->setText(QStringLiteral("Tell me a long story, please."));
        rig.state().sendCurrentMessage(QStringLiteral("send_button"));
        ++replies;
    };
    send();
    for (auto _ : state) {
        grown = -1;
        const auto ended
            = [&] { return rig.state().chatsMessages().last().status != QLatin1String(ChatHomeState::kProcessing); };
        pumpUntil([&] { return grown >= 0 || ended(); });
        if (grown < 0) {
            // The reply ended: the next one streams.
            send();
            pumpUntil([&] { return grown >= 0; });
        }
        const double start = threadSeconds();
        list->updateMessage(grown);
        state.SetIterationTime(threadSeconds() - start);
        const double paintStart = threadSeconds();
        list->viewport()->repaint(list->animatedRegion());
        paintSeconds += threadSeconds() - paintStart;
        replyChars
            = std::max(replyChars, int(rig.state().chatsMessages().at(grown).responseText.value_or(QString()).size()));
    }
    state.counters["reply_chars"] = replyChars;
    state.counters["replies"] = replies;
    state.counters["tokens_per_update"] = double(tokens) / double(state.iterations());
    state.counters["frame_paint_us"] = paintSeconds * 1e6 / double(state.iterations());
}
BENCHMARK(BM_StreamedReplyToken)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Scrolling a history of 1,000 messages by a page at a time, each page painted (main thread's CPU
// time).
void BM_ScrollThousandMessages(benchmark::State& state)
{
    ChatListRig rig(500);
    while (rig.state().hasMoreHistory() && rig.state().chatsMessages().size() < 1000) {
        const qsizetype before = rig.state().chatsMessages().size();
        TaskTest::waitForTask(rig.state().loadMoreHistory(), 60'000);
        if (rig.state().chatsMessages().size() == before) {
            state.SkipWithError("the history stopped loading");
            return;
        }
    }
    ChatMessageListView* list = rig.list();
    QScrollBar* bar = list->verticalScrollBar();
    int direction = -1;
    for (auto _ : state) {
        int next = bar->value() + direction * list->viewport()->height();
        if (next < 0 || next > bar->maximum()) {
            direction = -direction;
            next = std::clamp(next, 0, bar->maximum());
        }
        const double start = threadSeconds();
        bar->setValue(next);
        list->viewport()->repaint();
        state.SetIterationTime(threadSeconds() - start);
    }
    state.counters["messages"] = double(rig.state().chatsMessages().size());
    state.counters["content_px"] = list->contentHeight();
}
BENCHMARK(BM_ScrollThousandMessages)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
