// The companion reply's whole way through the client: event-stream bytes, cut into lines and
// events, tokens through the stream manager (metadata, think tags, reply updates, speech chunks)
// and the sentence splitting behind the speech chunks. Reports the cost per token.
//
// Run a release build by hand: build/release/bench/talvio-bench-reply-stream

#include "app/services/chat_sse_manager.h"
#include "app/services/chat_text_rendering_service.h"
#include "app/services/sse_client_with_body.h"
#include "packages/core/clock/clock.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// A clock whose timers run when the benchmark drains them, at once and in order: the speech
// chunks' pauses cost nothing but their bookkeeping.
class QueuedClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_ms); }
    qint64 monotonicMs() const override { return m_ms; }
    TimerId schedule(qint64 delayMs, QObject* context, std::function<void()> callback) override
    {
        const TimerId id = m_next++;
        m_pending.emplace(id, Pending { m_ms + delayMs, context != nullptr, context, std::move(callback) });
        return id;
    }
    void cancel(TimerId id) override { m_pending.erase(id); }

    // Runs everything that is pending, also what the callbacks schedule; time jumps to each due time.
    void drain()
    {
        while (!m_pending.empty()) {
            auto next = m_pending.begin();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                if (it->second.dueMs < next->second.dueMs)
                    next = it;
            }
            Pending pending = std::move(next->second);
            m_pending.erase(next);
            m_ms = std::max(m_ms, pending.dueMs);
            if (!pending.hasContext || pending.context)
                pending.callback();
        }
    }

private:
    struct Pending {
        qint64 dueMs;
        bool hasContext;
        QPointer<QObject> context;
        std::function<void()> callback;
    };
    qint64 m_ms = 1'700'000'000'000;
    TimerId m_next = 1;
    std::map<TimerId, Pending> m_pending;
};

// A client whose response body comes from memory, in the pieces a network would deliver.
class MemoryClient final : public SSEClientWithBody {
public:
    MemoryClient(QList<QByteArray> pieces, MessageCallback onMessage, ErrorCallback onError, DoneCallback onDone,
        PhaseCallback onPhase, QObject* parent = nullptr)
        : SSEClientWithBody(QStringLiteral("memory:"), {}, QString(), std::move(onMessage), std::move(onError),
            std::move(onDone), std::move(onPhase), parent)
        , m_pieces(std::move(pieces))
    {
    }

    QCoro::Task<> connect() override
    {
        beginBody();
        for (const QByteArray& piece : std::as_const(m_pieces))
            readBody(piece);
        endBody();
        co_return;
    }

private:
    QList<QByteArray> m_pieces;
};

class MemoryManager final : public ChatSSEManager {
public:
    MemoryManager(QList<QByteArray> pieces, Callbacks callbacks)
        : ChatSSEManager(std::move(callbacks))
        , m_pieces(std::move(pieces))
    {
    }

protected:
    SSEClientWithBody* createClient(QString, HttpHeaders, QString, std::function<void(const QString&)> onMessage,
        std::function<void(const QString&)> onError, std::function<void()> onDone,
        std::function<void(const Json&)> onPhase) override
    {
        return new MemoryClient(
            m_pieces, std::move(onMessage), std::move(onError), std::move(onDone), std::move(onPhase), this);
    }

private:
    QList<QByteArray> m_pieces;
};

const QStringList& paragraphs()
{
    static const QStringList text = {
        QStringLiteral("Thank you for telling me about this. It sounds like the last few weeks have asked a lot of "
                       "you, and it makes sense that you feel worn out. When work keeps spilling into the evenings, "
                       "even the quiet hours stop feeling like rest."),
        QStringLiteral("Here are a few small things that might help this week:\n"
                       "- **Pick one evening** that stays free of work, and protect it like an appointment.\n"
                       "- Write down the three tasks that matter most each morning, before you open your e-mail.\n"
                       "- Take a short walk after lunch; even ten minutes outside can reset your attention."),
        QStringLiteral("None of this has to be perfect. If one of these feels easier than the others, start there, "
                       "and notice how it changes your days. You could also tell your manager what you told me: "
                       "that the pace has not been sustainable, and that you want to find a better rhythm."),
        QStringLiteral("How does that sound to you? Is there one part of your week that feels heaviest right now, "
                       "something we could look at together more closely?"),
    };
    return text;
}

// Each word with the space before it, as a model streams them.
QStringList tokensOf(const QString& text)
{
    QStringList tokens;
    QString current;
    for (const QChar c : text) {
        if ((c == QLatin1Char(' ') || c == QLatin1Char('\n')) && !current.trimmed().isEmpty()) {
            tokens.append(current);
            current.clear();
        }
        current += c;
    }
    if (!current.isEmpty())
        tokens.append(current);
    return tokens;
}

struct Reply {
    QByteArray body;
    int tokens = 0;
};

// One reply as the backend streams it: an agent phase, thinking between think tags, a metadata
// token, the reply, the end. first makes the reply's text unique, so no cache answers for it.
Reply makeReply(const QString& first)
{
    Reply reply;
    const auto add = [&reply](const QString& token) {
        reply.body += "data: " + QByteArray::fromStdString(Json { { "token", token.toStdString() } }.dump()) + "\n\n";
        ++reply.tokens;
    };
    reply.body += "event: phase\ndata: {\"type\":\"agent_phase\",\"phase\":\"thinking\",\"status\":\"running\","
                  "\"title\":\"Thinking\",\"description\":\"Reading your message\"}\n\n";
    add(QStringLiteral("<think>"));
    for (const QString& token : tokensOf(QStringLiteral(
             "They sound exhausted and a little stuck. Acknowledge it first, then offer a few small, concrete "
             "steps, and end with a question that invites them to keep talking.")))
        add(token);
    add(QStringLiteral("</think>"));
    add(first);
    for (const QString& token : tokensOf(paragraphs().join(QStringLiteral("\n\n"))))
        add(token);
    add(QStringLiteral(R"({"sentiment":"supportive","confidence":0.92,"risk_flag":false})"));
    reply.body += "data: [DONE]\n\n";
    return reply;
}

// The body in the pieces a network delivers: about one kilobyte each, cut anywhere.
QList<QByteArray> pieces(const QByteArray& body)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < body.size(); at += 1021)
        out.append(body.mid(at, 1021));
    return out;
}

void silence(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// Bytes to events: the client alone, every token handed to a callback.
void BM_EventStreamClient(benchmark::State& state)
{
    QueuedClock clock;
    Clock::setInstance(&clock);
    const Reply reply = makeReply(QStringLiteral("Hello."));
    const QList<QByteArray> body = pieces(reply.body);
    qint64 delivered = 0;
    for (auto _ : state) {
        MemoryClient client(
            body, [&delivered](const QString& token) { delivered += token.size(); }, [](const QString&) {}, [] {},
            [](const Json&) {});
        auto task = client.connect();
        clock.drain();
    }
    benchmark::DoNotOptimize(delivered);
    Clock::setInstance(nullptr);
    state.SetItemsProcessed(state.iterations() * reply.tokens);
    state.counters["per_token"] = benchmark::Counter(
        double(reply.tokens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EventStreamClient)->Unit(benchmark::kMicrosecond);

// The whole way: bytes, events, the manager's callbacks and the sentence splitting of the speech
// chunks, for a reply never seen before.
void BM_ReplyStream(benchmark::State& state)
{
    QueuedClock clock;
    Clock::setInstance(&clock);
    int tokens = 0;
    int chunks = 0;
    int completed = 0;
    qint64 iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Reply reply = makeReply(QStringLiteral("Reply %1.").arg(++iteration));
        tokens = reply.tokens;
        state.ResumeTiming();
        ChatSSEManager::Callbacks callbacks;
        callbacks.onTextUpdate = [](const QString& text) { benchmark::DoNotOptimize(text.size()); };
        callbacks.onThinkingUpdate = [](const QString& text) { benchmark::DoNotOptimize(text.size()); };
        callbacks.onTextChunkReady = [&chunks](const QString&) { ++chunks; };
        callbacks.onComplete = [&completed](const QString&, const QString&, const QString&) { ++completed; };
        callbacks.onError = [](const QString& error) { qFatal("stream failed: %s", qPrintable(error)); };
        callbacks.onPhase = [](const Json&) {};
        MemoryManager manager(pieces(reply.body), std::move(callbacks));
        auto task = manager.startStreaming(QStringLiteral("{}"), {}, QStringLiteral("memory:"));
        clock.drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Clock::setInstance(nullptr);
    if (completed != state.iterations())
        state.SkipWithError("a reply did not complete");
    state.SetItemsProcessed(state.iterations() * tokens);
    state.counters["tokens"] = tokens;
    state.counters["speech_chunks"] = double(chunks) / double(std::max<qint64>(1, state.iterations()));
    state.counters["per_token"] = benchmark::Counter(
        double(tokens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReplyStream)->Unit(benchmark::kMicrosecond);

// One finished reply split into sentences, without the cache.
void BM_ParseSentences(benchmark::State& state)
{
    const QString text = paragraphs().join(QStringLiteral("\n\n"));
    qint64 iteration = 0;
    for (auto _ : state) {
        const QStringList sentences = ChatTextRenderingService::instance().parseSentences(
            QString::number(++iteration) + QLatin1Char(' ') + text);
        benchmark::DoNotOptimize(sentences.size());
    }
}
BENCHMARK(BM_ParseSentences)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(silence);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
