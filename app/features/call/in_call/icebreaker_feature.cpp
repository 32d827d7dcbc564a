/*
 * Holds the questions, the current index, the visibility and the drag offset of the icebreaker
 * cards, and mirrors index and visibility between both sides of a call. toggleCards, shuffle,
 * onPageChanged and close change the state, call onChanged and then send it; handleMessage applies
 * the partner's state without answering. While m_isSyncing is on, onPageChanged sends nothing,
 * which stops the two sides from echoing each other. After handleMessage returns an index, the
 * caller has to move its view there and then call resetSyncFlag.
 */
#include "app/features/call/in_call/icebreaker_feature.h"

#include "app/services/api/icebreaker/icebreaker_service.h"
#include "app/services/call/in_call_messenger.h"
#include "packages/core/clock/clock.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QDebug>

#include <QPointer>

#include <algorithm>
#include <limits>

namespace {

// Not awaited; the frame keeps the messenger alive until the send is over.
QCoro::Task<> icebreakerSendState(std::shared_ptr<InCallMessenger> messenger, bool visible, int index)
{
    co_await messenger->sendIcebreakerState(visible, index);
}

} // namespace

IcebreakerFeature::IcebreakerFeature(Hooks hooks, IcebreakerService& service, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_service(service)
{
}

QCoro::Task<> IcebreakerFeature::loadQuestions()
{
    // The feature may be destroyed while the request is awaited. After the wait, members are used
    // only if this pointer is still set, and the catch branch touches none. A failed load leaves
    // the questions as they were.
    QPointer<IcebreakerFeature> self(this);
    try {
        QList<IcebreakerQuestion> loaded = co_await m_service.getQuestions();
        if (self)
            setQuestions(std::move(loaded));
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("🎲 Error loading icebreaker questions: ")
                + QString::fromUtf8(error.what());
    }
}

void IcebreakerFeature::setQuestions(QList<IcebreakerQuestion> questions)
{
    // An empty answer does not replace questions that are already there.
    if (questions.isEmpty())
        return;
    m_questions = std::move(questions);
    m_hooks.onChanged();
    qDebug().noquote() << QStringLiteral("🎲 Loaded %1 icebreaker questions from API").arg(m_questions.size());
}

void IcebreakerFeature::sendState(bool visible, int index)
{
    if (std::shared_ptr<InCallMessenger> messenger = m_hooks.getMessenger())
        icebreakerSendState(std::move(messenger), visible, index);
}

bool IcebreakerFeature::toggleCards()
{
    if (m_questions.isEmpty())
        return false;
    m_isVisible = !m_isVisible;
    // Each opening starts at the first question. Hiding keeps the index, which is sent along with
    // the new visibility.
    if (m_isVisible)
        m_currentIndex = 0;
    m_hooks.onChanged();
    sendState(m_isVisible, m_currentIndex);
    return true;
}

std::optional<int> IcebreakerFeature::shuffle()
{
    if (m_questions.isEmpty())
        return std::nullopt;
    HapticFeedback::mediumImpact();
    // The clock's milliseconds serve as the random number: 1003 with 10 questions gives index 3.
    // The same question can come up twice in a row. The empty check above also prevents a modulo
    // by zero.
    m_currentIndex = static_cast<int>(Clock::instance().nowMs() % m_questions.size());
    m_hooks.onChanged();
    sendState(true, m_currentIndex);
    return m_currentIndex;
}

void IcebreakerFeature::onPageChanged(int index)
{
    m_currentIndex = index;
    m_hooks.onChanged();
    // A jump to the partner's position is not sent back.
    if (!m_isSyncing)
        sendState(true, index);
}

void IcebreakerFeature::close()
{
    m_isVisible = false;
    // The next opening finds the card at its starting place; hiding it with toggleCards keeps the
    // offset.
    m_dragOffset = {};
    m_hooks.onChanged();
    sendState(false, m_currentIndex);
}

void IcebreakerFeature::onDragUpdate(QPointF movement)
{
    const QPointF moved = m_dragOffset + movement;
    // The limit applies at each step, so movement beyond an edge is not stored up and dragging
    // back takes effect at once.
    m_dragOffset = { std::clamp(moved.x(), kDragMinX, kDragMaxX), std::clamp(moved.y(), kDragMinY, kDragMaxY) };
    m_hooks.onChanged();
}

void IcebreakerFeature::onDragEnd()
{
    HapticFeedback::lightImpact();
}

// Changes the state silently, with neither onChanged nor a message to the partner. The loaded
// questions stay.
void IcebreakerFeature::reset()
{
    m_isVisible = false;
    m_currentIndex = 0;
    m_dragOffset = {};
}

// Returns an index when the caller must move its view to it. Nothing is returned for incomplete
// data, while no questions are loaded, for an opening that comes too early, or for a closing. A
// value of the wrong kind throws before the state changes.
std::optional<int> IcebreakerFeature::handleMessage(const Json& data)
{
    const Json visibleValue = WireJson::valueOr(data, "isVisible", Json());
    const Json indexValue = WireJson::valueOr(data, "questionIndex", Json());
    if (!visibleValue.is_null() && !visibleValue.is_boolean())
        throw JsonFormatError(
            QStringLiteral("\"isVisible\" is %1, not a boolean").arg(WireJson::kindName(visibleValue)));
    if (!indexValue.is_null() && !indexValue.is_number_integer())
        throw JsonFormatError(
            QStringLiteral("\"questionIndex\" is %1, not an integer").arg(WireJson::kindName(indexValue)));
    if (visibleValue.is_null() || indexValue.is_null() || m_questions.isEmpty())
        return std::nullopt;
    const bool visible = visibleValue.get<bool>();
    if (visible) {
        // The division drops the fraction: with a guard of 5 seconds, 4999 ms counts as 4 and is
        // ignored, while 5000 ms passes. A closing is accepted at any time.
        const qint64 elapsedSeconds = m_hooks.getCallStartTime().msecsTo(Clock::instance().now()) / 1000;
        if (elapsedSeconds < kOpenGuardSeconds) {
            qDebug().noquote() << QStringLiteral(
                "🎲 Ignoring icebreaker open message in first 5 seconds (stale state protection)");
            return std::nullopt;
        }
    }
    // The parser keeps every non-negative integer unsigned; only one beyond qint64 needs care.
    const qint64 received = indexValue.is_number_unsigned()
        ? static_cast<qint64>(std::min<quint64>(indexValue.get<quint64>(), std::numeric_limits<qint64>::max()))
        : indexValue.get<qint64>();
    // With 10 questions, a received 12 becomes 9 and -1 becomes 0. The list is known not to be
    // empty here, so the upper limit is at least 0.
    const int index = static_cast<int>(std::clamp<qint64>(received, 0, m_questions.size() - 1));
    // Raised before onChanged, so that a page change set off by the redraw already counts as the
    // partner's.
    m_isSyncing = true;
    m_isVisible = visible;
    m_currentIndex = index;
    m_hooks.onChanged();
    HapticFeedback::mediumImpact();
    qDebug().noquote() << QStringLiteral("🎲 Icebreaker synced: visible=%1, index=%2")
                              .arg(visible ? QStringLiteral("true") : QStringLiteral("false"))
                              .arg(index);
    if (visible)
        return index;
    // A closing gives the caller no index to jump to, so the flag is released from here.
    resetSyncFlag();
    return std::nullopt;
}

// The flag stays on for kSyncSettleMs longer, so page changes still arriving from the jump are not
// sent back.
void IcebreakerFeature::resetSyncFlag()
{
    Clock::instance().schedule(kSyncSettleMs, this, [this] { m_isSyncing = false; });
}

// Picks the indices of the dots to draw, keeping the current one in the middle where possible.
// With 10 questions and a kMaxDots of 5, current 1 gives 0 to 4, current 4 gives 2 to 6, and
// current 8 gives 5 to 9. With fewer questions than kMaxDots each has its dot.
QList<int> IcebreakerFeature::dotWindow(int count, int current)
{
    QList<int> dots;
    const int shown = std::min(count, kMaxDots);
    int first = 0;
    if (count >= kMaxDots && current > 1)
        first = current > count - 3 ? count - kMaxDots : current - 2;
    for (int i = 0; i < shown; ++i)
        dots << first + i;
    return dots;
}
