// What a long conversation costs on screen: 10,000 mixed messages (texts of every length, call
// events, party invitations, clip requests and answers) loaded and laid out, scrolled a page at
// a time, a message appended at the end, a live message arriving while the reader is scrolled up,
// a search typed a letter at a time, and the first letter of a search. Each step includes the
// list's layout and the repaint of the visible rows. Goal: each step within a 16 ms frame.
//
// Run a release build by hand: build/release/bench/talvio-bench-dm-conversation

#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_message_list_view.h"
#include "app/features/social/dm_message_model.h"
#include "app/models/dm_content.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

constexpr int kMessages = 10'000;
const QString kBenchMe = QStringLiteral("me");

// The same mix on every run.
QList<DMMessage> benchConversation(int count)
{
    static const QStringList words { "the", "quiet", "river", "carried", "our", "conversation", "toward", "evening",
        "and", "every", "small", "thought", "found", "its", "place", "call", "a", "warmer", "memory", "of", "summer" };
    quint32 seed = 11;
    auto next = [&seed](int bound) {
        seed = seed * 1'103'515'245u + 12'345u;
        return static_cast<int>((seed >> 16) % static_cast<quint32>(bound));
    };
    QList<DMMessage> messages;
    const qint64 start = QDateTime(QDate(2025, 6, 1), QTime(9, 0)).toMSecsSinceEpoch();
    qint64 at = start;
    for (int i = 0; i < count; ++i) {
        DMMessage m;
        m.messageId = QStringLiteral("m%1").arg(i);
        m.channelId = QStringLiteral("ch");
        m.senderId = next(2) ? kBenchMe : QStringLiteral("maya");
        at += 1000LL * (20 + next(next(10) == 0 ? 7200 : 300));
        m.createdAt = IsoDateTime::fromMicrosecondsSinceEpoch(at * 1000, IsoDateTime::Zone::Local);
        const int kind = next(40);
        if (kind == 0) {
            m.content = QStringLiteral(R"(__CALL__{"call_type":"audio","status":"missed","duration_seconds":0})");
        } else if (kind == 1) {
            m.content = QStringLiteral(
                R"(__PARTY_INVITE__{"party_id":"p%1","intent":"make_friends","inviter_name":"Maya","member_count":2,"max_size":4})")
                            .arg(i);
        } else if (kind == 2) {
            DMClipRequest request;
            request.clipId = QStringLiteral("c%1").arg(i);
            request.caption = QStringLiteral("The moment you both laughed at the same time");
            request.durationS = 12;
            m.content = request.content();
        } else if (kind == 3) {
            m.content = DMContent::clipAnswer(QStringLiteral("c%1").arg(i - 1), true);
        } else {
            const int length = 2 + next(next(6) == 0 ? 80 : 14);
            QStringList text;
            for (int w = 0; w < length; ++w)
                text << words.at(next(int(words.size())));
            m.content = text.join(u' ');
            if (next(8) == 0)
                m.reactions = QList<MessageReaction> { { QStringLiteral("👍"), { kBenchMe } } };
        }
        messages << m;
    }
    return messages;
}

struct BenchScreen {
    BenchScreen()
    {
        DmChatScreen::Args args;
        args.channelId = QStringLiteral("ch");
        args.contactName = QStringLiteral("Maya");
        args.channelArn = QStringLiteral("arn:aws:chime:us-east-1:1:app-instance/a/channel/ch");
        screen.reset(DmChatScreen::preview(args, {}, kBenchMe));
        screen->resize(420, 860);
        screen->show();
        QCoreApplication::processEvents();
    }
    DmMessageListView* list() const { return screen->listView(); }
    // The layout the next frame needs after a change of the list, and the visible rows painted.
    void frame()
    {
        list()->layoutNow();
        paint();
    }
    // A scroll moves the rows already laid out: only the visible ones are painted.
    void paint() { list()->viewport()->render(&image); }
    std::unique_ptr<DmChatScreen> screen;
    QImage image { 420, 700, QImage::Format_ARGB32_Premultiplied };
};

void BM_LoadConversation(benchmark::State& state)
{
    const QList<DMMessage> messages = benchConversation(kMessages);
    // The screen of the previous run goes while the clock is stopped: closing is not loading.
    std::optional<BenchScreen> bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.reset();
        bench.emplace();
        state.ResumeTiming();
        bench->screen->controller()->showLoaded(messages, kBenchMe);
        bench->frame();
        bench->list()->verticalScrollBar()->setValue(bench->list()->verticalScrollBar()->maximum());
        bench->frame();
    }
}
BENCHMARK(BM_LoadConversation)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScrollPage(benchmark::State& state)
{
    BenchScreen bench;
    bench.screen->controller()->showLoaded(benchConversation(kMessages), kBenchMe);
    bench.frame();
    QScrollBar* bar = bench.list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    for (auto _ : state) {
        if (bar->value() == 0)
            bar->setValue(bar->maximum());
        bar->setValue(bar->value() - bench.list()->viewport()->height());
        bench.paint();
    }
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMicrosecond);

void appendEach(benchmark::State& state, bool scrolledUp)
{
    BenchScreen bench;
    bench.screen->controller()->showLoaded(benchConversation(kMessages), kBenchMe);
    bench.frame();
    QScrollBar* bar = bench.list()->verticalScrollBar();
    bar->setValue(scrolledUp ? bar->maximum() / 2 : bar->maximum());
    DmMessageModel* model = bench.screen->controller()->model();
    DMMessage live = model->messages().constLast();
    int n = 0;
    for (auto _ : state) {
        live.messageId = QStringLiteral("live%1").arg(++n);
        live.senderId = QStringLiteral("maya");
        live.content = QStringLiteral("Just saw this, it made me smile");
        live.createdAt = IsoDateTime::fromMicrosecondsSinceEpoch(live.createdAt.microsecondsSinceEpoch() + 60'000'000);
        model->addLive(live);
        bench.frame();
    }
}

void BM_AppendAtEnd(benchmark::State& state)
{
    appendEach(state, false);
}
BENCHMARK(BM_AppendAtEnd)->Unit(benchmark::kMicrosecond);

void BM_LiveMessageWhileScrolledUp(benchmark::State& state)
{
    appendEach(state, true);
}
BENCHMARK(BM_LiveMessageWhileScrolledUp)->Unit(benchmark::kMicrosecond);

// One letter of "conversation" typed into the search, or the whole query cleared.
void BM_SearchTyped(benchmark::State& state)
{
    BenchScreen bench;
    bench.screen->controller()->showLoaded(benchConversation(kMessages), kBenchMe);
    bench.frame();
    bench.screen->controller()->toggleMessageSearch();
    const QString query = QStringLiteral("conversation");
    int typed = 0;
    for (auto _ : state) {
        typed = (typed + 1) % (int(query.size()) + 1);
        bench.screen->controller()->setSearchText(query.left(typed));
        bench.frame();
    }
}
BENCHMARK(BM_SearchTyped)->Unit(benchmark::kMicrosecond);

// The first letter typed into the search of a conversation just loaded: it also lower-cases every
// message's text once, which the load leaves to the first search.
void BM_FirstSearchLetter(benchmark::State& state)
{
    const QList<DMMessage> messages = benchConversation(kMessages);
    std::optional<BenchScreen> bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.reset();
        bench.emplace();
        bench->screen->controller()->showLoaded(messages, kBenchMe);
        bench->frame();
        bench->screen->controller()->toggleMessageSearch();
        state.ResumeTiming();
        bench->screen->controller()->setSearchText(QStringLiteral("c"));
        bench->frame();
    }
}
BENCHMARK(BM_FirstSearchLetter)->Unit(benchmark::kMillisecond)->Iterations(5);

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
