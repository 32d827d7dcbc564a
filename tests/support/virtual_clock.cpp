#include "tests/support/virtual_clock.h"

#include "tests/support/server_time.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <optional>
#include <vector>

namespace {

void drainEvents()
{
    // Twice: a handler may queue more work (deleteLater, queued signals, coroutine resumes).
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Holds back the requests to draw a window while time advances, and sends each once at the end: an
// animation ticks every 16 ms, and drawing each tick's frame cost the tests far more than the
// state they check, which still moves tick by tick. What was marked dirty meanwhile is drawn then.
class HeldFrames final : public QObject {
public:
    HeldFrames() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldFrames() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const QPointer<QObject>& widget : m_held) {
            if (widget)
                QCoreApplication::postEvent(widget, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || !watched->isWidgetType())
            return false;
        for (const QPointer<QObject>& widget : m_held) {
            if (widget == watched)
                return true;
        }
        m_held.emplace_back(watched);
        return true;
    }

private:
    std::vector<QPointer<QObject>> m_held;
};

// An answer of a local server comes in real time, however fast this clock runs: no timer overtakes
// one on its way, as none would on a quick machine. (An answer a test delays on purpose is the
// test's to time.)
void letAnswersArrive()
{
    if (ServerTime::promptAnswerOnItsWay() && !ServerTime::settlePrompt())
        qWarning("VirtualClock: a local server did not answer in time; time moves on");
}

} // namespace

VirtualClock::VirtualClock(const QDateTime& start)
    : m_epochOffsetMs(start.toMSecsSinceEpoch())
{
    Clock::setInstance(this);
}

VirtualClock::~VirtualClock()
{
    Clock::setInstance(nullptr);
}

QDateTime VirtualClock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(m_epochOffsetMs + m_monotonicMs);
}

Clock::TimerId VirtualClock::schedule(qint64 delayMs, QObject* context, std::function<void()> callback)
{
    // Ids are unique across clocks: a timer of a long-lived object, armed on an earlier test's
    // clock, cannot cancel one of this clock when it stops.
    static TimerId nextId = 1;
    const TimerId id = nextId++;
    const qint64 due = m_monotonicMs + std::max<qint64>(0, delayMs);
    m_pending.emplace(Key {due, id}, Pending {context != nullptr, context, std::move(callback)});
    m_dueById.emplace(id, due);
    return id;
}

void VirtualClock::cancel(TimerId id)
{
    auto it = m_dueById.find(id);
    if (it == m_dueById.end())
        return;
    m_pending.erase(Key {it->second, id});
    m_dueById.erase(it);
}

void VirtualClock::advance(qint64 ms)
{
    advanceWhile(ms, {});
}

bool VirtualClock::advanceWhile(qint64 ms, const std::function<bool()>& proceed)
{
    const qint64 target = m_monotonicMs + std::max<qint64>(0, ms);
    drainEvents();
    // Only the outermost advance holds the frames (a callback may advance again).
    std::optional<HeldFrames> frames;
    if (!m_advancing && !m_drawsEveryFrame && QCoreApplication::instance())
        frames.emplace();
    const bool outermost = !m_advancing;
    m_advancing = true;
    int fired = 0;
    bool reached = true;
    for (;;) {
        // What proceed lets run may schedule or cancel timers.
        if (proceed && !proceed()) {
            reached = false;
            break;
        }
        if (m_pending.empty() || std::get<0>(m_pending.begin()->first) > target)
            break;
        letAnswersArrive();
        if (m_pending.empty() || std::get<0>(m_pending.begin()->first) > target)
            continue;
        auto node = m_pending.extract(m_pending.begin());
        const auto [due, id] = node.key();
        m_dueById.erase(id);
        m_monotonicMs = std::max(m_monotonicMs, due);
        Pending& pending = node.mapped();
        if (!pending.hasContext || pending.context)
            pending.callback();
        drainEvents();
        if (++fired > 1000000)
            qFatal("VirtualClock: a timer keeps re-arming itself without moving time");
    }
    if (reached)
        m_monotonicMs = target;
    if (outermost)
        m_advancing = false;
    frames.reset();
    drainEvents();
    return reached;
}

bool VirtualClock::advanceUntil(const std::function<bool()>& predicate, qint64 maxMs, qint64 stepMs)
{
    qint64 moved = 0;
    while (!predicate()) {
        if (moved >= maxMs)
            return false;
        advance(stepMs);
        moved += stepMs;
        if (predicate())
            break;
        letAnswersArrive();
        // Other real-time work (a decoder's thread, a child process) gets a moment too.
        if (!predicate())
            QTest::qWait(2);
    }
    return true;
}

void VirtualClock::setNow(const QDateTime& now)
{
    m_epochOffsetMs = now.toMSecsSinceEpoch() - m_monotonicMs;
}

qint64 VirtualClock::nextDueInMs() const
{
    if (m_pending.empty())
        return -1;
    return std::get<0>(m_pending.begin()->first) - m_monotonicMs;
}
