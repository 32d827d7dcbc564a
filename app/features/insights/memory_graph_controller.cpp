/*
 * Loads the user's memories and the memory graph, keeps the feedback given on each memory and
 * groups what is left to show. loadData() fetches both, stores the result and announces it through
 * signals; giveFeedback() and togglePossible() change local state first and then report it.
 * Feedback is held in a list parallel to the memories, and the index into both is what insights()
 * hands out and giveFeedback() takes back. A load counter makes sure that only the latest load
 * writes its result.
 */
#include "app/features/insights/memory_graph_controller.h"

#include "app/api/memory/canonical_memories_api.h"
#include "app/api/memory/memory_graph_api.h"
#include "app/core/analytics/mixpanel_analytics_service.h"

#include <QDebug>
#include <QPointer>

#include <exception>

namespace {

// Turns a failed graph request into an empty array. The graph only supplies a count, so its
// failure must not spoil a load whose memories arrived.
QCoro::Task<Json> memoryGraphOrEmpty()
{
    try {
        co_return co_await MemoryGraphApi::getMemoryGraph();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[MemoryGraph] Graph failed:" << error.what();
        co_return Json::array();
    }
}

// Takes its strings by value because it runs on after the caller has returned. A failure is only
// logged; the local feedback stays as the user set it.
QCoro::Task<> sendMemoryFeedback(QString key, QString feedback)
{
    try {
        co_await CanonicalMemoriesApi::sendFeedback(std::move(key), std::move(feedback));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[MemoryGraph] Feedback failed:" << error.what();
    }
}

} // namespace

MemoryGraphController::MemoryGraphController(QObject* parent)
    : QObject(parent)
{
}

// The order here is the order in which insights() lists the sections, and a section missing here
// isn't listed at all.
const QStringList& MemoryGraphController::sections()
{
    static const QStringList all = { QStringLiteral("about_you"), QStringLiteral("current_goals"),
        QStringLiteral("open_loops"), QStringLiteral("people_places") };
    return all;
}

QString MemoryGraphController::sectionHeader(const QString& section)
{
    static const QHash<QString, QString> headers = {
        { QStringLiteral("about_you"), QStringLiteral("🪞  About You") },
        { QStringLiteral("current_goals"), QStringLiteral("🎯  Current Goals") },
        { QStringLiteral("open_loops"), QStringLiteral("🔁  Open Loops") },
        { QStringLiteral("people_places"), QStringLiteral("👥  People & Places") },
    };
    return headers.value(section);
}

// An index outside the list gives an empty string, the same answer as for a memory without
// feedback.
QString MemoryGraphController::localFeedback(int index) const
{
    return index >= 0 && index < m_feedback.size() ? m_feedback.at(index) : QString();
}

bool MemoryGraphController::isVisible(int index) const
{
    const QString feedback = localFeedback(index);
    return feedback != QLatin1String("reject") && feedback != QLatin1String("hide");
}

bool MemoryGraphController::isEmpty() const
{
    return !m_memoriesResponse || m_memoriesResponse->isEmpty();
}

QCoro::Task<> MemoryGraphController::loadData()
{
    QPointer<MemoryGraphController> self(this);
    // Each call takes the next number: if a second load starts while the first is waiting, the
    // counter reads 2, and the first, holding 1, stops without storing or signalling anything.
    const quint64 generation = ++m_loadGeneration;
    m_isLoading = true;
    m_loadError.reset();
    emit changed();

    // Both requests start before either is awaited.
    QCoro::Task<Json> graph = memoryGraphOrEmpty();
    QCoro::Task<CanonicalMemoriesResponse> memories = CanonicalMemoriesApi::getMemories();
    std::optional<CanonicalMemoriesResponse> response;
    // The failure is kept as text and handled further down, since a catch block can't contain
    // co_await and the graph still has to be awaited.
    QString error;
    try {
        response = co_await std::move(memories);
    } catch (const std::exception& failure) {
        // The request's own errors already read "Exception: …".
        error = QString::fromUtf8(failure.what());
    }
    const Json triplets = co_await std::move(graph);
    // A load that a later one overtook is dropped.
    if (!self || generation != m_loadGeneration)
        co_return;

    // A failed load leaves the memories and feedback of an earlier load in place and only sets the
    // error.
    if (!response) {
        qDebug().noquote() << "📊 Error loading memories: " + error;
        m_loadError = error;
        m_isLoading = false;
        emit changed();
        emit loaded();
        MixpanelAnalyticsService::instance().track(
            QStringLiteral("memory_graph_load_failed"), QVariantMap { { QStringLiteral("error"), error } });
        co_return;
    }
    m_tripletCount = triplets.is_array() ? static_cast<qsizetype>(triplets.size()) : 0;
    m_memoriesResponse = std::move(response);
    // One empty slot for each memory, which keeps the two lists the same length. Feedback given
    // before a reload is cleared with it.
    m_feedback = QList<QString>(m_memoriesResponse->memories.size());
    m_isLoading = false;
    emit changed();
    emit loaded();
    // Graph data without a single memory means there is something to extract memories from, so
    // extraction is requested.
    if (m_memoriesResponse->isEmpty() && m_tripletCount > 0)
        CanonicalMemoriesApi::triggerExtraction();
    MixpanelAnalyticsService::instance().track(QStringLiteral("memory_graph_loaded"),
        QVariantMap { { QStringLiteral("triplet_count"), m_tripletCount },
            { QStringLiteral("canonical_count"), m_memoriesResponse->total },
            { QStringLiteral("active_count"), m_memoriesResponse->active },
            { QStringLiteral("possible_count"), m_memoriesResponse->possible } });
}

void MemoryGraphController::giveFeedback(int index, const QString& feedback)
{
    if (!m_memoriesResponse || index < 0 || index >= m_feedback.size())
        return;
    // The listeners are told before the request is sent, so a rejected or hidden memory disappears
    // without waiting for the server.
    m_feedback[index] = feedback;
    emit changed();
    const QString key = m_memoriesResponse->memories.at(index).canonicalKey;
    // The task isn't awaited: the coroutine carries on by itself and catches the request's
    // exceptions.
    sendMemoryFeedback(key, feedback);
    static const QHash<QString, QString> events = { { QStringLiteral("keep"), QStringLiteral("memory_kept") },
        { QStringLiteral("reject"), QStringLiteral("memory_rejected") },
        { QStringLiteral("hide"), QStringLiteral("memory_hidden") } };
    MixpanelAnalyticsService::instance().track(
        events.value(feedback), QVariantMap { { QStringLiteral("canonical_key"), key } });
}

void MemoryGraphController::togglePossible()
{
    m_possibleExpanded = !m_possibleExpanded;
    emit changed();
    // Only opening is tracked. The count comes from insights(), so memories already rejected or
    // hidden aren't in it.
    if (m_possibleExpanded) {
        MixpanelAnalyticsService::instance().track(QStringLiteral("memories_possible_expanded"),
            QVariantMap { { QStringLiteral("count"), insights().possible.size() } });
    }
}

// Collects indices, not items, as positions must stay valid for giveFeedback() while others are
// filtered out. With memory 0 in about_you, 1 possible and 2 in about_you but hidden, the result
// is one section holding 0 and a possible list holding 1.
MemoryGraphController::Insights MemoryGraphController::insights() const
{
    Insights result;
    if (!m_memoriesResponse)
        return result;
    QHash<QString, QList<int>> groups;
    const QList<MemoryItem>& items = m_memoriesResponse->memories;
    for (int i = 0; i < items.size(); ++i) {
        if (!isVisible(i))
            continue;
        // The status outranks the section: a possible memory goes to its own list whatever section
        // it names.
        if (items.at(i).status == QLatin1String("possible"))
            result.possible.append(i);
        else
            groups[items.at(i).section].append(i);
    }
    for (const QString& section : sections()) {
        if (groups.contains(section))
            result.sections.append({ section, sectionHeader(section), groups.value(section) });
    }
    return result;
}
