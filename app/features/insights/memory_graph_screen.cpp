/*
 * Builds every page of the memories screen once, then only switches between them as the
 * controller's state changes. reload() puts the entrance back to its start and asks the controller
 * for data; its changed signal runs refresh(), which picks the page and rebuilds the cards, and
 * its loaded signal plays the entrance. The loading and error pages stand still, while the empty
 * state and the list sit in m_inner, which is faded and moved as one. The cards hand the user's
 * verdicts back to the controller by the memory's index in the loaded list.
 */
#include "app/features/insights/memory_graph_screen.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/radial_glow.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/navigator.h"
#include "app/features/insights/insights_style.h"
#include "app/features/insights/memory_cards.h"
#include "app/features/insights/memory_graph_controller.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The screen width from which the cards go two to a row: 599 still gives one column, 600 gives
// two.
constexpr int kTwoColumnWidth = 600;

// Makes a page whose content sits a little above the middle. The stretch of 1 added here goes
// above the content, and the caller must close the column with a stretch of 2; of 300 spare
// pixels, 100 then lie above and 200 below. The layout comes back through the out parameter, and
// the page belongs to parent.
QWidget* memoryCentredColumn(QWidget* parent, QVBoxLayout** layout)
{
    auto* page = new QWidget(parent);
    *layout = new QVBoxLayout(page);
    (*layout)->setContentsMargins(32, 24, 32, 24);
    (*layout)->setSpacing(12);
    (*layout)->addStretch(1);
    return page;
}

} // namespace

// The call to reload() has to stay last: it uses m_entry, m_inner and m_holder, and the
// controller's signals must already be connected to reach the screen.
MemoryGraphScreen::MemoryGraphScreen(QWidget* parent)
    : QWidget(parent)
    , m_controller(new MemoryGraphController(this))
{
    const InsightsStyle& s = InsightsStyle::standard();
    setObjectName(QStringLiteral("MemoryGraphScreen"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    auto* back = new RoundIconButton(
        MaterialIcon::arrow_back_ios_new, 20, 44, s.headerIcon,
        [this] {
            // Without a navigator around the screen the button does nothing.
            if (Navigator* navigator = Navigator::of(this))
                navigator->pop();
        },
        bar);
    back->setObjectName(QStringLiteral("backButton"));
    barRow->addWidget(back);
    auto* title = new StyledText(QStringLiteral("Memories"), s.title, bar);
    title->setAlignment(Qt::AlignCenter);
    barRow->addWidget(title, 1);
    auto* refreshButton = new RoundIconButton(
        MaterialIcon::refresh, 22, 44, s.headerIcon, [this] { reload(); }, bar);
    refreshButton->setToolTip(QStringLiteral("Refresh"));
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    barRow->addWidget(refreshButton);
    page->addWidget(bar);

    auto* body = new QWidget(this);
    page->addWidget(body, 1);
    m_pages = new QStackedLayout(body);

    // Reused for each centred page, so it points at the column of the page made last.
    QVBoxLayout* column = nullptr;
    m_loading = memoryCentredColumn(body, &column);
    column->addWidget(new CircularProgressIndicator(s.accent, 3.0, 32.0, m_loading), 0, Qt::AlignHCenter);
    column->addWidget(
        new StyledText(QStringLiteral("Loading your memories..."), s.waiting, m_loading), 0, Qt::AlignHCenter);
    column->addStretch(2);
    // The first page added to a stacked layout becomes the current one, so the spinner shows
    // before any signal arrives.
    m_pages->addWidget(m_loading);

    m_error = memoryCentredColumn(body, &column);
    column->addWidget(new MaterialIconView(MaterialIcon::error_outline, 48, s.error, m_error), 0, Qt::AlignHCenter);
    column->addWidget(
        new StyledText(QStringLiteral("Failed to load memories"), s.cardTitle, m_error), 0, Qt::AlignHCenter);
    m_errorText = new StyledText(QString(), s.waiting, m_error);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_errorText);
    FilledButton::Style retryStyle;
    retryStyle.fill = s.accent;
    retryStyle.disabledFill = s.buttonDisabled;
    retryStyle.foreground = s.buttonText;
    retryStyle.disabledForeground = s.buttonText;
    retryStyle.label = s.buttonLabel;
    retryStyle.height = 44;
    auto* retry = new FilledButton(
        QStringLiteral("Retry"), [this] { reload(); }, retryStyle, m_error);
    retry->setObjectName(QStringLiteral("retryButton"));
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(2);
    m_pages->addWidget(m_error);

    // The empty state and the list share the entrance: they fade in and slide up.
    m_holder = new QWidget(body);
    // The holder gets no layout for m_inner: placeBody() sets its geometry by hand, and a layout
    // would undo the slide.
    m_pages->addWidget(m_holder);
    auto* holderPages = new QStackedLayout;
    m_inner = new QWidget(m_holder);
    // Installed on m_inner as its layout; refresh() finds it again through the parent of m_empty.
    m_inner->setLayout(holderPages);
    QWidget* inner = m_inner;

    m_empty = memoryCentredColumn(inner, &column);
    column->addWidget(new MemorySparkleBadge(m_empty), 0, Qt::AlignHCenter);
    column->addWidget(new StyledText(QStringLiteral("No memories yet"), s.cardTitle, m_empty), 0, Qt::AlignHCenter);
    for (const QString& line : { QStringLiteral("Have more conversations to"), QStringLiteral("build your memories") })
        column->addWidget(new StyledText(line, s.waiting, m_empty), 0, Qt::AlignHCenter);
    column->addStretch(2);
    holderPages->addWidget(m_empty);

    auto* scroll = new QScrollArea(inner);
    m_listContent = new QWidget;
    m_list = new QVBoxLayout(m_listContent);
    m_list->setContentsMargins(20, 12, 20, 32);
    m_list->setSpacing(12);
    setClearScrollContent(scroll, m_listContent);
    m_listPage = scroll;
    holderPages->addWidget(m_listPage);

    m_entry = new AnimationController(s.entryMs, this);
    connect(m_entry, &AnimationController::valueChanged, this, [this](double t) {
        // Eases out: fast at first, slow at the end. At t = 0.5 the result is 0.75, so the body is
        // three quarters opaque and has a quarter of its slide left.
        const double eased = 1 - (1 - t) * (1 - t);
        // Looked up on each step and not captured, because reload() installs a new effect each
        // time and Qt deletes the one it replaces. Once the effect is gone the cast gives null and
        // only the slide is applied.
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_inner->graphicsEffect()))
            fade->setOpacity(eased);
        m_slide = 1 - eased;
        placeBody();
    });
    connect(m_entry, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status == AnimationController::Status::completed)
            m_inner->setGraphicsEffect(nullptr);
    });
    connect(m_controller, &MemoryGraphController::changed, this, &MemoryGraphScreen::refresh);
    // The entrance waits for the end of the load; until then the body stays transparent and
    // shifted down.
    connect(m_controller, &MemoryGraphController::loaded, this, [this] { m_entry->forward(); });

    MixpanelAnalyticsService::instance().trackScreen(QStringLiteral("memory_graph"),
        QVariantMap { { QStringLiteral("feature"), QStringLiteral("knowledge_graph_visualization") } });
    reload();
}

// Starts a load with the body back at the entrance's first frame. The task is not awaited here:
// the outcome comes back through the controller's signals.
void MemoryGraphScreen::reload()
{
    m_entry->reset();
    // Set after the reset, so that these starting values hold whatever the reset itself reports.
    // Setting the new effect deletes one left from an entrance that had not finished.
    auto* fade = new QGraphicsOpacityEffect(m_inner);
    fade->setOpacity(0.0);
    m_inner->setGraphicsEffect(fade);
    m_slide = 1.0;
    placeBody();
    m_controller->loadData();
}

// The order of the checks decides. Loading comes before the error, so a retry shows the spinner
// and not the old message; the error comes before the empty state, because a list that is missing
// after a failure also counts as empty.
QString MemoryGraphScreen::shownState() const
{
    if (m_controller->isLoading())
        return QStringLiteral("loading");
    if (m_controller->loadError())
        return QStringLiteral("error");
    return m_controller->isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

int MemoryGraphScreen::columns() const
{
    return width() >= kTwoColumnWidth ? 2 : 1;
}

void MemoryGraphScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBody();
    // The cards are rebuilt only when the width crosses the two-column limit, not on each step of
    // a resize. m_builtColumns is 0 until the first build, so the state check keeps a resize
    // during loading from building a list.
    if (columns() != m_builtColumns && shownState() == QLatin1String("list"))
        rebuildList();
}

// Shifts the body down by a share of the holder's height: entrySlide is the full share and
// m_slide, from 1 to 0, what is left of it. In a holder 800 high, an entrySlide of 0.1 with
// m_slide at 0.25 would give 20 pixels. The size stays the holder's, so the part pushed past the
// bottom is clipped.
void MemoryGraphScreen::placeBody()
{
    const double offset = m_holder->height() * InsightsStyle::standard().entrySlide * m_slide;
    m_inner->setGeometry(0, static_cast<int>(offset), m_holder->width(), m_holder->height());
}

// Brings the pages in line with the controller. The list is built anew on each change while it is
// shown, so the cards take up new verdicts and the fold of the possible memories.
void MemoryGraphScreen::refresh()
{
    const QString state = shownState();
    if (state == QLatin1String("loading")) {
        m_pages->setCurrentWidget(m_loading);
        return;
    }
    if (state == QLatin1String("error")) {
        // The error is set here, since shownState() says "error" only when there is one.
        m_errorText->setText(*m_controller->loadError());
        m_pages->setCurrentWidget(m_error);
        return;
    }
    m_pages->setCurrentWidget(m_holder);
    // This is the inner stacked layout from the constructor; the cast relies on m_empty staying a
    // direct child of the widget that carries it.
    auto* holderPages = static_cast<QStackedLayout*>(m_empty->parentWidget()->layout());
    holderPages->setCurrentWidget(state == QLatin1String("empty") ? m_empty : m_listPage);
    if (state == QLatin1String("list"))
        rebuildList();
}

void MemoryGraphScreen::rebuildList()
{
    const InsightsStyle& s = InsightsStyle::standard();
    // takeAt() hands over the item, and the loop runs until none is left, the closing stretch
    // included, which has no widget.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // Out of sight at once; deleted once the click that may have led here has returned.
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item->layout();
        delete item;
    }
    // Stored before any grid is made, because the grid below divides by it; resizeEvent() later
    // compares the current width against it.
    m_builtColumns = columns();
    const MemoryGraphController::Insights insights = m_controller->insights();
    const auto grid = [this](const QList<int>& indexes, QWidget* parent) {
        auto* holder = new QWidget(parent);
        auto* cards = new QGridLayout(holder);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setHorizontalSpacing(16);
        cards->setVerticalSpacing(10);
        for (int i = 0; i < indexes.size(); ++i) {
            // The position in the loaded list, not in this section. The card's callback keeps a
            // copy, so a verdict reaches the right memory after this function has returned.
            const int index = indexes.at(i);
            auto* card = new MemoryCard(
                m_controller->memoriesResponse()->memories.at(index), m_controller->localFeedback(index),
                [this, index](const QString& feedback) { m_controller->giveFeedback(index, feedback); }, holder);
            // Fills row by row: with two columns the fifth card, i = 4, goes to row 2, column 0.
            cards->addWidget(card, i / m_builtColumns, i % m_builtColumns);
        }
        // Two columns of equal cards, (width − 56) / 2 each, whether a row holds one or two.
        for (int c = 0; c < m_builtColumns; ++c) {
            cards->setColumnStretch(c, 1);
            // The 56 is the list's side margins of 20 each plus the gap of 16 between the columns;
            // a screen 656 wide gives cards of 300.
            if (m_builtColumns > 1)
                cards->setColumnMinimumWidth(c, (width() - 56) / 2);
        }
        return holder;
    };
    for (const MemoryGraphController::Section& section : insights.sections) {
        auto* header = new StyledText(section.header, s.cardTitle, m_listContent);
        header->setObjectName(QStringLiteral("sectionHeader"));
        m_list->addWidget(header);
        m_list->addWidget(grid(section.memories, m_listContent));
    }
    if (!insights.possible.isEmpty()) {
        const bool expanded = m_controller->possibleExpanded();
        // True only on the first build after the fold has changed. A rebuild for another reason,
        // such as a new verdict, finds both values equal and does not play the fade again.
        const bool turned = expanded != m_possibleShownExpanded;
        m_possibleShownExpanded = expanded;
        auto* header = new PossibleMemoriesHeader(
            static_cast<int>(insights.possible.size()), expanded, turned, [this] { m_controller->togglePossible(); },
            m_listContent);
        m_list->addWidget(header);
        QWidget* cards = grid(insights.possible, m_listContent);
        cards->setObjectName(QStringLiteral("possibleCards"));
        cards->setVisible(expanded);
        m_list->addWidget(cards);
        // Opened or closed just now: the cards fade in, or fade out before they go.
        if (turned)
            fadePossibleMemories(cards, expanded, InsightsStyle::standard().possibleFadeMs);
    }
    // Keeps a short list at the top instead of spreading it over the height.
    m_list->addStretch(1);
}

// The order matters: the background covers the whole screen, the glow goes on it, and the scrim
// lies over both.
void MemoryGraphScreen::paintEvent(QPaintEvent*)
{
    const InsightsStyle& s = InsightsStyle::standard();
    QPainter painter(this);
    painter.fillRect(rect(), s.background);
    RadialGlow::paint(painter, size());
    painter.fillRect(rect(), s.scrim);
}
