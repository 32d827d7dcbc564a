/*
 * Shows the match history as one of three stacked pages: a spinner, an empty message or the
 * scrollable list with an optional error line. The controller's changed signal drives render(),
 * which picks the page from the controller's state alone. Pulling down starts a new load, and
 * tapping a row opens the session detail, which reports requests and blocks back through
 * callbacks. Those callbacks update the controller, and its signal brings the rows up to date.
 */
#include "app/features/history/match_history_screen.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/radial_glow.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/navigator.h"
#include "app/features/history/match_history_controller.h"
#include "app/features/history/match_history_list.h"
#include "app/features/history/session_detail_screen.h"
#include "app/features/social/pull_to_refresh.h"
#include "app/widgets/centered_title_bar.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/entrance_effect.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The values are the page indexes in m_body, so they have to match the order in which the
// constructor adds the pages.
enum HistoryBodyPage { historyLoadingPage, historyEmptyPage, historyListPage };

} // namespace

// The controller is made before the list that keeps a pointer to it. Colours and text styles are
// read once here and stay for the screen's lifetime, unlike those of the list.
MatchHistoryScreen::MatchHistoryScreen(QWidget* parent)
    : QWidget(parent)
    , m_controller(new MatchHistoryController(this))
    , m_style(HistoryStyle::standard())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CenteredTitleBar(QStringLiteral("Match History"), m_style.title, m_style.textPrimary));

    m_body = new QStackedWidget;
    column->addWidget(m_body, 1);
    auto* loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new CircularProgressIndicator(m_style.brand), 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(
        new MaterialIconView(MaterialIcon::video_call_outlined, 56, m_style.textTertiary), 0, Qt::AlignHCenter);
    auto* emptyTitle = new StyledText(QStringLiteral("No recent matches"), m_style.stateTitle);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    auto* emptyText = new StyledText(QStringLiteral("Your video chat partners will appear here"), m_style.stateText);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(2);
    m_body->addWidget(empty);

    // The error line sits inside the scrolled page above the list, so it scrolls with the rows,
    // and it can appear with no rows under it.
    m_scroll = new QScrollArea;
    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    m_loadError
        = new StyledText(QStringLiteral("Couldn't load your matches"), m_style.stateText.withColor(m_style.red));
    m_loadError->setAlignment(Qt::AlignCenter);
    m_loadError->setContentsMargins(16, 16, 16, 0);
    pageColumn->addWidget(m_loadError);
    m_list = new MatchHistoryList(m_controller);
    pageColumn->addWidget(m_list);
    pageColumn->addStretch(1);
    setClearScrollContent(m_scroll, page);
    m_body->addWidget(m_scroll);
    m_pull = new PullToRefresh(m_scroll, 80, m_style.brand);
    // The slot is a coroutine whose task is dropped by the connection; its end is noticed only
    // through changed.
    connect(m_pull, &PullToRefresh::triggered, m_controller, &MatchHistoryController::loadVideoHistory);
    connect(m_list, &MatchHistoryList::rowTapped, this, &MatchHistoryScreen::openMatch);
    connect(m_controller, &MatchHistoryController::changed, this, &MatchHistoryScreen::render);

    // Fades and rises in over 400 ms.
    m_entrance = new EntranceMotion({ .durationMs = 400, .riseFraction = 0.12, .riseCurve = Curves::easeOut }, this);
    auto* effect = new EntranceEffect(m_body);
    effect->addMotion(m_entrance);
    m_entrance->start();

    // Both calls come last because render() uses the pull control, error line, list and pages, and
    // the load emits changed before its first wait. This first render picks the empty page, as
    // nothing is loading yet, and initialize() switches to the spinner before control returns to
    // the event loop.
    render();
    m_controller->initialize();
}

QString MatchHistoryScreen::bodyState() const
{
    switch (m_body->currentIndex()) {
    case historyLoadingPage:
        return QStringLiteral("loading");
    case historyEmptyPage:
        return QStringLiteral("empty");
    default:
        return QStringLiteral("list");
    }
}

// The label keeps its state while another page is in front, so the page is tested too. isHidden()
// looks at the label's own flag, so the answer does not depend on the screen being on display.
bool MatchHistoryScreen::showsLoadError() const
{
    return bodyState() == QLatin1String("list") && !m_loadError->isHidden();
}

// Runs on every change, including a badge update, and can be repeated freely. While loading it
// leaves the list and error line untouched behind the spinner.
void MatchHistoryScreen::render()
{
    // The pull indicator is ended even as a load begins, since the spinner page takes over from
    // there.
    m_pull->setRefreshing(false);
    if (m_controller->isLoading()) {
        m_body->setCurrentIndex(historyLoadingPage);
        return;
    }
    // A failed load keeps what was shown and says so; only a history that came back empty is the
    // empty state.
    if (m_controller->rooms().isEmpty() && !m_controller->loadFailed()) {
        m_body->setCurrentIndex(historyEmptyPage);
        return;
    }
    // The error line and rows are set before the page is switched, so the list does not come up
    // with old content. After a failed first load the page has no rows, only the error line.
    m_loadError->setVisible(m_controller->loadFailed());
    m_list->setItems(m_controller->items());
    m_body->setCurrentIndex(historyListPage);
}

// The id is copied out of item because the callbacks outlive this call and the reference may not.
void MatchHistoryScreen::openMatch(const MatchHistoryItem& item)
{
    const QString partnerId = item.partner.userId;
    // The list already ignores taps on blocked rows; this covers calls that come from elsewhere.
    if (m_controller->isBlocked(partnerId))
        return;
    MixpanelAnalyticsService::instance().track(QStringLiteral("match_history_tap_session_detail"),
        QVariantMap { { QStringLiteral("partner_id"), partnerId },
            { QStringLiteral("is_friend"), m_controller->isFriend(partnerId) },
            { QStringLiteral("match_count"), item.matchCount } });
    // The tap has been tracked by now, so it counts even when there is no navigator and nothing
    // opens.
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // The detail screen can outlive this one and its controller, so the callbacks hold a QPointer
    // and do nothing once it is null. The friend and pending flags passed along are the values at
    // the time of the tap.
    QPointer<MatchHistoryController> controller(m_controller);
    navigator->push(new SessionDetailScreen(
        item, item.latestRoom.roomId, m_controller->isFriend(partnerId), m_controller->isPending(partnerId),
        [controller, partnerId] {
            if (controller)
                controller->markPending(partnerId);
        },
        [controller, partnerId] {
            if (controller)
                controller->markBlocked(partnerId);
        }));
}

// The order matters: the background covers everything, the glow goes on top of it, and the veil
// dims both. The background is read from the theme at each paint, the veil from the style stored
// at construction.
void MatchHistoryScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), TalvioTheme::scaffoldBg());
    RadialGlow::paint(p, size());
    p.fillRect(rect(), m_style.veil);
}
