/*
 * Shows one session in two tabs: an overview with its figures, summary, takeaways and mood chart,
 * and the messages. The constructor builds the overview's widgets once; after that refresh()
 * copies the session state into them on each changed signal, and the cards' buttons call back into
 * that state. Loading and the entrance begin with the first show event, the messages tab is made
 * when it is first opened, and the destructor reports the time spent before it tells the state
 * that the screen has closed.
 */
#include "app/features/insights/session_graph_screen.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/radial_glow.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/insights/chat_history_tab.h"
#include "app/features/insights/insights_style.h"
#include "app/features/insights/mood_graph_card.h"
#include "app/features/insights/session_graph_state.h"
#include "app/features/insights/session_overview_views.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/common_functions.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Sent with both the opened and the closed event, so the two carry the same source.
const QString kSessionGraphSource = QStringLiteral("session_graph_screen");

} // namespace

// The state is made from the member sessionId, because the parameter has been moved from by then;
// this needs sessionId to be declared before m_state.
SessionGraphScreen::SessionGraphScreen(QString id, double sessionTime, std::optional<QString> title, QWidget* parent)
    : QWidget(parent)
    , sessionId(std::move(id))
    , title(std::move(title))
    , m_state(new SessionGraphState(sessionId, sessionTime, this))
{
    const InsightsStyle& s = InsightsStyle::standard();
    setObjectName(QStringLiteral("SessionGraphScreen"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto* back = new RoundIconButton(
        MaterialIcon::arrow_back_ios_new, 20, 44, s.headerIcon, [this] { goBack(); }, bar);
    back->setObjectName(QStringLiteral("backButton"));
    // Placed by hand, outside the row's layout: a button of 44 in a bar of 56 leaves 6 above and
    // below.
    back->move(8, 6);
    auto* barTitle = new StyledText(QStringLiteral("Session Details"), s.title, bar);
    barTitle->setAlignment(Qt::AlignCenter);
    auto* barRow = new QHBoxLayout(bar);
    // Equal margins keep the title centred on the screen, and 60 clears the button, which ends at
    // 8 + 44 = 52.
    barRow->setContentsMargins(60, 0, 60, 0);
    barRow->addWidget(barTitle);
    back->raise();
    page->addWidget(bar);

    m_tabs = new SessionTabBar({ QStringLiteral("Session Overview"), QStringLiteral("Messages") }, this);
    page->addWidget(m_tabs);

    // The tab view sits below the bars; it fades in and slides up on entry.
    auto* holder = new QWidget(this);
    page->addWidget(holder, 1);
    // Has no layout around it in the holder, because placeBody() moves it during the entrance.
    m_body = new QWidget(holder);
    m_pages = new QStackedLayout(m_body);

    auto* scroll = new QScrollArea(m_body);
    m_overviewPage = new QWidget;
    auto* column = new QVBoxLayout(m_overviewPage);
    column->setContentsMargins(20, 20, 20, 32);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    // Here this-> is needed: the plain name is the constructor's parameter, whose text has already
    // been moved into the member.
    auto* heading = new StyledText(this->title.value_or(QStringLiteral("Therapy Session")), s.heading, m_overviewPage);
    heading->setObjectName(QStringLiteral("sessionTitle"));
    heading->setWordWrap(true);
    heading->setMaxLines(3);
    header->addWidget(heading, 1, Qt::AlignTop);
    auto* when = new QVBoxLayout;
    when->setSpacing(2);
    m_time = new StyledText(QString(), s.meta, m_overviewPage);
    m_time->setAlignment(Qt::AlignRight);
    m_date = new StyledText(QString(), s.small, m_overviewPage);
    m_date->setAlignment(Qt::AlignRight);
    when->addWidget(m_time);
    when->addWidget(m_date);
    header->addLayout(when);
    column->addLayout(header);

    m_error = new SessionErrorCard(m_overviewPage);
    m_error->hide();
    column->addWidget(m_error);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(12);
    m_duration = new SessionStatCard(MaterialIcon::timer, QStringLiteral("DURATION"), m_overviewPage);
    m_messages = new SessionStatCard(MaterialIcon::chat_bubble_outline, QStringLiteral("MESSAGES"), m_overviewPage);
    stats->addWidget(m_duration, 1);
    stats->addWidget(m_messages, 1);
    column->addLayout(stats);

    m_summary = new SessionContentCard(MaterialIcon::summarize, QStringLiteral("Session Summary"),
        QStringLiteral("Summary is being generated..."), QStringLiteral("Generate Summary"), s.summaryCollapsedHeight,
        m_overviewPage);
    m_summary->setObjectName(QStringLiteral("summaryCard"));
    m_takeaways = new SessionContentCard(MaterialIcon::lightbulb_outline, QStringLiteral("Key Takeaways"),
        QStringLiteral("Key insights are being generated..."), QStringLiteral("Generate Insights"),
        s.takeawaysCollapsedHeight, m_overviewPage);
    m_takeaways->setObjectName(QStringLiteral("takeawaysCard"));
    for (SessionContentCard* card : { m_summary, m_takeaways }) {
        card->setOnRefresh([this] {
            // Both cards start the same refresh, so a press on either is ignored while one is
            // running.
            if (!m_state->isRefreshingSummary())
                m_state->onRefreshSummary();
        });
        column->addWidget(card);
    }
    m_summary->setOnToggle([this] { m_state->setSummaryExpanded(!m_state->summaryExpanded()); });
    m_takeaways->setOnToggle([this] { m_state->setTakeawaysExpanded(!m_state->takeawaysExpanded()); });
    // Keeps the mood card's place between the takeaways and the closing stretch; refresh() fills
    // or empties it, and it takes part in the column even while empty.
    m_moodSlot = new QVBoxLayout;
    m_moodSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_moodSlot);
    column->addStretch(1);
    setClearScrollContent(scroll, m_overviewPage);
    // The overview is page 0 and the messages become page 1, in the order of the tabs, since
    // showTab() uses the tab's index for the page.
    m_pages->addWidget(scroll);

    connect(m_tabs, &SessionTabBar::currentChanged, this, &SessionGraphScreen::showTab);
    connect(m_state, &SessionGraphState::changed, this, &SessionGraphScreen::refresh);
    // On the app-wide navigator: a refresh that outlives this screen still says how it ended.
    connect(m_state, &SessionGraphState::toast, m_state, [](const QString& text) { CommonFunction::showToast(text); });

    m_entry = new AnimationController(s.entryMs, this);
    auto* fade = new QGraphicsOpacityEffect(m_body);
    fade->setOpacity(0.0);
    m_body->setGraphicsEffect(fade);
    m_slide = 1.0;
    // The effect captured here lives only until the entrance completes, so this animation must run
    // just once; showEvent() sees to that. The easing gives 0.75 at t = 0.5: three quarters
    // opaque, a quarter of the slide left.
    connect(m_entry, &AnimationController::valueChanged, this, [this, fade](double t) {
        const double eased = 1 - (1 - t) * (1 - t);
        fade->setOpacity(eased);
        m_slide = 1 - eased;
        placeBody();
    });
    connect(m_entry, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status == AnimationController::Status::completed)
            m_body->setGraphicsEffect(nullptr);
    });

    // Fills the widgets from the state as it stands, without waiting for its first changed signal.
    refresh();
    MixpanelAnalyticsService::instance().track(QStringLiteral("session_details_opened"),
        QVariantMap { { QStringLiteral("session_id"), sessionId }, { QStringLiteral("source"), kSessionGraphSource } });
}

// Sends the closing event first and calls screenClosed() last, so the duration and the opening
// time are read while the screen still holds the state.
SessionGraphScreen::~SessionGraphScreen()
{
    const qint64 spent = m_state->openedAt().secsTo(Clock::instance().now());
    MixpanelAnalyticsService::instance().track(QStringLiteral("session_details_closed"),
        QVariantMap { { QStringLiteral("session_id"), sessionId }, { QStringLiteral("time_spent_seconds"), spent },
            { QStringLiteral("session_duration_seconds"), m_state->sessionDurationSeconds() },
            { QStringLiteral("source"), kSessionGraphSource } });
    m_state->screenClosed();
}

void SessionGraphScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show event comes again whenever the screen is hidden and shown once more; the flag keeps
    // that from loading again or replaying the entrance.
    if (m_started)
        return;
    m_started = true;
    m_state->getSessionOverView();
    m_entry->forward();
}

void SessionGraphScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBody();
}

// Shifts the body down by entrySlide of the holder's height times m_slide, which falls from 1 to
// 0. At 0 it fills the holder exactly, so the same call also serves a plain resize.
void SessionGraphScreen::placeBody()
{
    const QWidget* holder = m_body->parentWidget();
    const double offset = holder->height() * InsightsStyle::standard().entrySlide * m_slide;
    m_body->setGeometry(0, static_cast<int>(offset), holder->width(), holder->height());
}

// Going back to the overview keeps the messages tab, so opening it again neither builds a second
// one nor adds another page.
void SessionGraphScreen::showTab(int index)
{
    // The Messages tab is made when it is first shown; it loads then.
    if (index == 1 && !m_history) {
        m_history = new ChatHistoryTab(sessionId, m_body);
        m_pages->addWidget(m_history);
    }
    m_pages->setCurrentIndex(index);
}

// Pops when there is a screen below. When this one is the last, popping would leave nothing to
// show, so the chat home replaces it; if that route cannot be built, the screen stays.
void SessionGraphScreen::goBack()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    if (navigator->canPop()) {
        navigator->pop();
        return;
    }
    if (QWidget* shell = navigator->buildRoute({ QString::fromLatin1(AppNavigator::kChatHomeRoute), {} }))
        navigator->pushReplacement(shell);
}

void SessionGraphScreen::refresh()
{
    const SessionGraphState& state = *m_state;
    // A time of 0 or less counts as unknown and hides both labels, which would otherwise show a
    // date at the start of the epoch.
    const bool timed = state.sessionTime() > 0;
    m_time->setVisible(timed);
    m_date->setVisible(timed);
    if (timed) {
        m_time->setText(SessionGraphState::getFormattedTime(state.sessionTime()));
        m_date->setText(SessionGraphState::getFormattedDate(state.sessionTime()));
    }
    // A session that could not be read says why, instead of zeros and work that never comes.
    const std::optional<QString> error = state.loadError();
    m_error->setVisible(error.has_value());
    m_error->setMessage(error.value_or(QString()));
    for (QWidget* part : std::initializer_list<QWidget*> { m_duration, m_messages, m_summary, m_takeaways })
        part->setVisible(!error);
    m_duration->setValue(SessionGraphState::formatDuration(state.sessionDurationSeconds()));
    // Shows 0 both before the overview has arrived and when it carries no message count.
    const qint64 total = state.overview() ? state.overview()->totalMessages.value_or(0) : 0;
    m_messages->setValue(QString::number(total));

    const std::optional<QString> summary = state.shownSummary();
    // Without a summary the length test is skipped and isLong is false, so the optional is read
    // only when it holds a text.
    m_summary->setContent({ .markdown = summary,
        .isLong = summary && SessionGraphState::isLongSummary(*summary),
        .expanded = state.summaryExpanded(),
        .refreshing = state.isRefreshingSummary(),
        .lastRefreshRequestedAt = state.lastRefreshRequestedAt() });
    const std::optional<QString> takeaways = state.shownTakeaways();
    // Takes the same refreshing flag and request time as the summary, because both cards' buttons
    // start one shared refresh.
    m_takeaways->setContent({ .markdown = takeaways,
        .isLong = takeaways && SessionGraphState::isLongTakeaways(*takeaways),
        .expanded = state.takeawaysExpanded(),
        .refreshing = state.isRefreshingSummary(),
        .lastRefreshRequestedAt = state.lastRefreshRequestedAt() });

    // The mood card is rebuilt when its points change; it needs two at least.
    const QList<QPointF>& points = state.moodSpots();
    // Comparing the points keeps the chart, and its animation, from starting over on each changed
    // signal, such as when a card is expanded. The flag lets the first pass through even when the
    // points are empty.
    if (!m_moodBuilt || points != m_moodPoints) {
        m_moodBuilt = true;
        m_moodPoints = points;
        // Deleting the widget also takes it out of m_moodSlot, and deleting null does nothing. The
        // pointer is cleared at once because fewer than two points leave the slot empty.
        delete m_mood;
        m_mood = nullptr;
        if (points.size() >= 2) {
            m_mood = new MoodGraphCard(points, m_overviewPage);
            m_moodSlot->addWidget(m_mood);
        }
    }
    // Outside the rebuild, so that an error hides or uncovers a card whose points have not
    // changed.
    if (m_mood)
        m_mood->setVisible(!error);
}

// isHidden() asks about the card alone and not its parents, so the message is still given while
// the messages tab covers the overview.
QString SessionGraphScreen::errorShown() const
{
    return m_error->isHidden() ? QString() : m_error->message();
}

QString SessionGraphScreen::durationText() const
{
    return m_duration->value();
}

QString SessionGraphScreen::messagesText() const
{
    return m_messages->value();
}

// Tells whether the label would show if the screen did, so it does not depend on the screen being
// on display. It is empty without a session time, and also while the messages tab is open, because
// the overview page is hidden then.
QString SessionGraphScreen::headerTime() const
{
    return m_time->isVisibleTo(this) ? m_time->text() : QString();
}

QString SessionGraphScreen::headerDate() const
{
    return m_date->isVisibleTo(this) ? m_date->text() : QString();
}

// Says that the card exists, which is also so while an error hides it.
bool SessionGraphScreen::hasMoodCard() const
{
    return m_mood != nullptr;
}

// Painted from back to front: the scrim has to come last to lie over both the background and the
// glow.
void SessionGraphScreen::paintEvent(QPaintEvent*)
{
    const InsightsStyle& s = InsightsStyle::standard();
    QPainter painter(this);
    painter.fillRect(rect(), s.background);
    RadialGlow::paint(painter, size());
    painter.fillRect(rect(), s.scrim);
}
