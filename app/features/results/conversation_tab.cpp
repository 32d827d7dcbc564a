/*
 * Shows one past call as a page that follows its transcript watch. load() starts the watch, and
 * its changed signal leads to render(), which discards the old content and builds it anew, so
 * nothing on the page is updated in place. buildContent() picks one view from the watch's state:
 * too short, loading, error, or the call's facts with insight cards or a summary. The Retry button
 * of the error view goes back to load(). Here the finished and failed signals feed only analytics.
 */
#include "app/features/results/conversation_tab.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/glass_card.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/wrap_layout.h"
#include "app/features/results/call_results_text.h"
#include "app/features/results/insight_card.h"
#include "app/features/results/results_button.h"
#include "app/features/results/results_style.h"
#include "app/features/results/transcript_cards.h"
#include "app/features/results/transcript_watch.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/design_system/foundation/decorated_box.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QWidget* infoChip(MaterialIcon icon, const QString& text, const ResultsStyle& s)
{
    auto* chip = new QWidget;
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new MaterialIconView(icon, 16, s.textSecondary));
    auto* label = new StyledText(text, s.secondary);
    label->setWordWrap(false);
    row->addWidget(label);
    return chip;
}

QWidget* centredCard(QWidget* card)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(32, 32, 32, 32);
    // Equal stretches above and below share the spare height, which keeps the card in the middle.
    column->addStretch(1);
    column->addWidget(card);
    column->addStretch(1);
    return holder;
}

} // namespace

ConversationTab::ConversationTab(VideoRoom videoRoom, QWidget* parent)
    : QWidget(parent)
    , room(std::move(videoRoom))
    , m_watch(new TranscriptWatch(this))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The signals are connected before load() at the end, so one emitted while the watch starts is
    // not lost.
    connect(m_watch, &TranscriptWatch::changed, this, &ConversationTab::render);
    connect(m_watch, &TranscriptWatch::finished, this, [this] {
        // The status goes out as the text "null" when there is no transcript data.
        const auto& data = m_watch->transcriptData();
        MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_insights_loaded"),
            QVariantMap { { "room_id", room.roomId }, { "has_enhanced", m_watch->hasInsights() },
                { "status", data ? data->status : QStringLiteral("null") } });
    });
    connect(m_watch, &TranscriptWatch::failed, this, [this](const QString& error) {
        MixpanelAnalyticsService::instance().trackError(
            error, QVariantMap { { "context", "session_detail_conversation_tab" }, { "room_id", room.roomId } });
    });
    load();
}

qint64 ConversationTab::wholeSeconds(const VideoRoom& r)
{
    if (!r.endedAt)
        return 0;
    const IsoDateTime start = r.startedAt.value_or(r.createdAt);
    // Integer division drops the fraction: a call of 185.9 seconds gives 185,900,000 / 1,000,000 =
    // 185.
    return (r.endedAt->microsecondsSinceEpoch() - start.microsecondsSinceEpoch()) / 1'000'000;
}

QString ConversationTab::lengthText(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    // Minutes are not split into hours: 185 gives "3m 5s" and 3725 gives "62m 5s".
    return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
}

QString ConversationTab::statusText(const VideoRoom& r)
{
    // The comparison is case-sensitive, and any other status is shown as it stands.
    return r.status == QLatin1String("ENDED") ? QStringLiteral("Completed") : r.status;
}

void ConversationTab::load()
{
    m_watch->start(room.roomId, wholeSeconds(room));
    // Shows the state that start() has left, even if the watch emitted no changed signal.
    render();
}

void ConversationTab::retry()
{
    load();
}

void ConversationTab::render()
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        // Retry arrives here from the clicked signal of a button inside m_content, so deleting at
        // once would destroy the sender while it is still emitting. deleteLater() waits until
        // control is back in the event loop.
        m_content->deleteLater();
    }
    m_content = buildContent();
    m_layout->addWidget(m_content);
}

QWidget* ConversationTab::buildContent()
{
    // The order decides when several states hold: too short wins over loading, and loading over an
    // error. The page below is built only when none of them does.
    if (m_watch->isTooShort())
        return centredCard(TranscriptCards::tooShort());
    if (m_watch->isLoading()) {
        const auto& data = m_watch->transcriptData();
        return centredCard(TranscriptCards::loading(m_watch->status(), data ? data->progress : std::nullopt));
    }
    if (m_watch->error())
        return centredCard(buildError());
    const ResultsStyle s = ResultsStyle::standard();
    auto* scroll = new QScrollArea;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(s.cardGap);
    column->addWidget(buildSessionInfo());
    if (m_watch->hasInsights()) {
        // hasInsights() must imply that both the data and its insights exist, since both are
        // dereferenced here.
        for (InsightCard* card : buildEnhancedInsightsCards(*m_watch->transcriptData()->insights))
            column->addWidget(card);
    } else {
        column->addWidget(buildSummary());
    }
    // Takes up the height left over on a short page, so the cards stay at the top.
    column->addStretch(1);
    setClearScrollContent(scroll, page);
    return scroll;
}

QWidget* ConversationTab::buildSessionInfo()
{
    const ResultsStyle s = ResultsStyle::standard();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(infoChip(MaterialIcon::timer, lengthText(wholeSeconds(room)), s));
    layout->addWidget(infoChip(MaterialIcon::check_circle_outline, statusText(room), s));
    // A call without an end gets no time chip, and its length chip reads "0s".
    if (room.endedAt)
        layout->addWidget(
            infoChip(MaterialIcon::schedule, CallResultsText::formatTime(room.endedAt->toDateTime().time()), s));
    layout->addStretch(1);
    return new GlassCard(row, QMargins(16, 16, 16, 16), {}, 20.0);
}

QWidget* ConversationTab::buildSummary()
{
    const ResultsStyle s = ResultsStyle::standard();
    const auto& data = m_watch->transcriptData();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Topics are shown only under a summary. Without one, or with an empty one, control falls
    // through to the notice below, with the column still empty at that point.
    if (data && data->summary && !data->summary->isEmpty()) {
        column->addWidget(new StyledText(QStringLiteral("Summary"), s.cardTitle));
        column->addWidget(new StyledText(*data->summary, s.body));
        if (data->keyTopics && !data->keyTopics->isEmpty()) {
            auto* chips = new QWidget;
            auto* wrap = new WrapLayout(chips, s.chipSpacing, s.chipSpacing);
            wrap->setContentsMargins(0, 0, 0, 0);
            for (const QString& topic : *data->keyTopics) {
                BoxDecoration decoration;
                decoration.color = s.cardBg;
                decoration.borderColor = s.cardBorder;
                decoration.borderWidth = 1.0;
                decoration.borderRadius = BorderRadius::all(s.chipRadius);
                auto* label = new StyledText(topic, s.chip);
                label->setWordWrap(false);
                wrap->addWidget(new DecoratedBox(label, decoration, QMargins(10, 4, 10, 4)));
            }
            column->addWidget(chips);
        }
        return new GlassCard(body, QMargins(18, 18, 18, 18), {}, 20.0);
    }
    column->addWidget(
        new MaterialIconView(MaterialIcon::chat_bubble_outline, 32, s.textSecondary), 0, Qt::AlignHCenter);
    auto* none = new StyledText(QStringLiteral("No detailed insights available"), s.secondary);
    none->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(none);
    return new GlassCard(body, QMargins(24, 24, 24, 24), {}, 20.0);
}

QWidget* ConversationTab::buildError()
{
    const ResultsStyle s = ResultsStyle::standard();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new MaterialIconView(MaterialIcon::error_outline, 36, s.red), 0, Qt::AlignHCenter);
    auto* text = new StyledText(m_watch->error().value_or(QString()), s.body);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(text);
    // With fullWidth off the button keeps the width of its own size hint, so it can be centred
    // under the text.
    auto* retryButton = new ResultsButton(QStringLiteral("Retry"), MaterialIcon::refresh,
        { .look = ResultsButton::Look::plain, .label = s.pill.withColor(s.brand), .height = 40, .fullWidth = false });
    connect(retryButton, &QAbstractButton::clicked, this, &ConversationTab::retry);
    column->addWidget(retryButton, 0, Qt::AlignHCenter);
    return new GlassCard(body, QMargins(24, 24, 24, 24), {}, 20.0);
}
