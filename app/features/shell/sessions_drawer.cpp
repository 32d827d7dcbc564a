/*
 * Builds the drawer's widgets and keeps them in step with SessionsDrawerState. Typing and
 * scrolling go to the state, which answers with changed(); render() then refreshes the model and
 * picks one of three stacked pages. Taps on rows and on the new-chat button ask the host to close
 * the drawer and then call the callbacks given at construction, while the memories button pushes a
 * route. The small glyph and search box widgets here only draw themselves and report taps or show
 * focus.
 */
#include "app/features/shell/sessions_drawer.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/navigation/app_navigator.h"
#include "app/features/shell/session_item_delegate.h"
#include "app/features/shell/session_list_model.h"
#include "app/features/shell/sessions_drawer_state.h"
#include "app/features/shell/shell_glyphs.h"
#include "app/features/shell/shell_routes.h"
#include "app/features/shell/shell_style.h"
#include "app/features/social/dm_glyphs.h"
#include "app/utils/log_redaction.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedLayout>

namespace {

// A small square control drawn by a painter function: the header's buttons, the search field's
// icons and the empty state's picture.
class DrawerGlyphView final : public QWidget {
public:
    // An empty onTap makes a plain picture: it keeps the normal cursor and ignores clicks.
    DrawerGlyphView(
        int size, std::function<void(QPainter&, const QRectF&)> paint, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
        , m_onTap(std::move(onTap))
    {
        setFixedSize(size, size);
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }
    void setPainter(std::function<void(QPainter&, const QRectF&)> paint)
    {
        m_paint = std::move(paint);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Calling an empty std::function throws, so a view needs a painter from the start, even
        // one that draws nothing.
        m_paint(painter, QRectF(rect()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tap counts on release and only inside the widget, so dragging off before letting go
        // cancels it.
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void(QPainter&, const QRectF&)> m_paint;
    std::function<void()> m_onTap;
};

// The search field's rounded box: filled, outlined only while its field has the focus.
class DrawerSearchBox final : public QWidget {
public:
    explicit DrawerSearchBox(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(44);
    }
    void setFocused(bool focused)
    {
        m_focused = focused;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ShellStyle style = ShellStyle::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(style.searchFill);
        painter.setPen(m_focused ? QPen(style.searchBorder, 1.5) : Qt::NoPen);
        // The inset is half of the 1.5 px pen, which keeps the whole outline inside the widget.
        // The fill uses the same inset with or without focus, so the box does not change size.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    }

private:
    bool m_focused = false;
};

// Centres a square of the given size in rect. For a 40 px button and a 24 px glyph the centre is
// 20, so the glyph starts at 20 - 12 = 8.
QRectF drawerGlyphRect(const QRectF& rect, double size)
{
    return { rect.center().x() - size / 2, rect.center().y() - size / 2, size, size };
}

} // namespace

SessionsDrawer::SessionsDrawer(std::function<void(const SessionsData&)> onSessionSelected,
    std::optional<QString> currentSessionId, std::function<void()> onNewChat, QWidget* parent)
    : SessionsDrawer(std::move(onSessionSelected), std::move(currentSessionId), std::move(onNewChat), true, parent)
{
}

// With live false the constructor skips start(), so nothing is loaded or polled; showPreview()
// fills the list through the same changed() signal a real load uses. The drawer has no parent, so
// the caller owns it.
SessionsDrawer* SessionsDrawer::preview(const QList<SessionsData>& sessions, std::optional<QString> currentSessionId)
{
    auto* drawer = new SessionsDrawer({}, std::move(currentSessionId), {}, false, nullptr);
    drawer->m_state->showPreview(sessions);
    return drawer;
}

// Both public ways of making a drawer end here. The state is created before the model, which keeps
// a reference to it, and both are children of the drawer.
SessionsDrawer::SessionsDrawer(std::function<void(const SessionsData&)> onSessionSelected,
    std::optional<QString> currentSessionId, std::function<void()> onNewChat, bool live, QWidget* parent)
    : QWidget(parent)
    , m_onSessionSelected(std::move(onSessionSelected))
    , m_onNewChat(std::move(onNewChat))
    , m_state(new SessionsDrawerState(std::move(currentSessionId), this))
    , m_model(new SessionListModel(*m_state, this))
{
    setObjectName(QStringLiteral("sessionsDrawer"));
    const ShellStyle style = ShellStyle::current();

    // Header: the title and the two buttons.
    auto* title = plainLabel(QStringLiteral("Previous Chats"), this);
    title->setObjectName(QStringLiteral("drawerTitle"));
    title->setFont(style.drawerTitle.font());
    title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(style.drawerTitle.color)));
    title->setMinimumWidth(0);
    // The label's size hint is ignored, so in a narrow drawer the title gives way and the two
    // buttons keep their size.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Copied into the painters below, because they run long after this constructor's style is
    // gone.
    const QColor icon = style.drawerIcon;
    auto* newChat = new DrawerGlyphView(
        40, [icon](QPainter& p, const QRectF& r) { paintDmGlyph(p, drawerGlyphRect(r, 24), DmGlyph::pencil, icon); },
        [this] { onNewChatTapped(); }, this);
    newChat->setObjectName(QStringLiteral("newChatButton"));
    newChat->setToolTip(QStringLiteral("New Chat"));
    auto* memories = new DrawerGlyphView(
        40,
        [icon](QPainter& p, const QRectF& r) {
            paintShellGlyph(p, drawerGlyphRect(r, 24), ShellGlyph::sparkleOutline, icon);
        },
        [this] { onMemoriesTapped(); }, this);
    memories->setObjectName(QStringLiteral("memoriesButton"));
    memories->setToolTip(QStringLiteral("Memories"));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(4);
    header->addWidget(title, 1);
    header->addWidget(newChat);
    header->addWidget(memories);

    // Search field.
    auto* searchBox = new DrawerSearchBox(this);
    const QColor searchIcon = style.searchIcon;
    auto* magnifier = new DrawerGlyphView(
        20, [searchIcon](QPainter& p, const QRectF& r) { paintDmGlyph(p, r, DmGlyph::search, searchIcon); }, {},
        searchBox);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("drawerSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search chats..."));
    m_search->setFrame(false);
    m_search->setFont(style.searchText.font());
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; "
                                           "selection-background-color: %2; }")
                                .arg(cssColor(style.searchText.color), cssColor(style.cursor)));
    // The placeholder has its own colour, which the style sheet above does not set.
    QPalette searchPalette = m_search->palette();
    searchPalette.setColor(QPalette::PlaceholderText, style.searchHint);
    searchPalette.setColor(QPalette::Text, style.searchText.color);
    m_search->setPalette(searchPalette);
    const QColor clearColor = style.searchClear;
    // Clearing goes through textChanged like typing does, so the same handler tells the state and
    // hides this button again.
    auto* clear = new DrawerGlyphView(
        28,
        [clearColor](QPainter& p, const QRectF& r) {
            MaterialIcons::paint(p, drawerGlyphRect(r, 18), MaterialIcon::close, clearColor);
        },
        [this] { m_search->clear(); }, searchBox);
    clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear = clear;
    m_clear->hide();
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(12, 0, 8, 0);
    searchRow->setSpacing(8);
    searchRow->addWidget(magnifier);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clear);
    // The state filters after a delay, but the clear button follows the text at once.
    connect(m_search, &QLineEdit::textChanged, this, [this, searchBox](const QString& text) {
        m_state->onSearchChanged(text);
        m_clear->setVisible(!text.isEmpty());
        searchBox->update();
    });
    // The outline follows the field's focus.
    struct FocusWatch final : QObject {
        DrawerSearchBox* box;
        explicit FocusWatch(DrawerSearchBox* b, QObject* parent)
            : QObject(parent)
            , box(b)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Only focus changes matter here; other events pass without effect.
            if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
                box->setFocused(event->type() == QEvent::FocusIn);
            // Lets the field handle the event itself; returning true would swallow its focus
            // handling.
            return false;
        }
    };
    // The watcher is the field's child, so it is deleted along with it.
    m_search->installEventFilter(new FocusWatch(searchBox, m_search));

    // The list, the first page's spinner and the empty state.
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("sessionList"));
    m_list->setModel(m_model);
    // The list must be the delegate's parent: sizeHint() takes the row width from the parent's
    // viewport.
    m_list->setItemDelegate(new SessionItemDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The highlight comes from the model's CurrentRole, not from a selection, so clicking must not
    // mark a row by itself.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    // Titles take one or two lines, so each row has to be measured for itself.
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setCursor(Qt::PointingHandCursor);
    // The rows' heights depend on the width; a list flowing downwards lays its rows out again only
    // when its height changes, so a width change (the first layout, the scroll bar) asks for it.
    m_list->viewport()->installEventFilter(this);
    // The spinner row can be clicked as well; onRowTapped() filters it out by its number.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { onRowTapped(index.row()); });
    // Each scroll step reports the position along with the present end of the range, and the state
    // decides whether another page is due.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this](int value) { m_state->onScroll(value, m_list->verticalScrollBar()->maximum()); });

    auto* spinnerPage = new QWidget(this);
    m_spinner = new CircularProgressIndicator(style.spinner, 4.0, 36.0, spinnerPage);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("drawerEmpty"));
    // Draws nothing until render() gives it the picture for the case at hand, just before the
    // empty page is shown.
    m_emptyIcon = new DrawerGlyphView(
        48, [](QPainter&, const QRectF&) {}, {}, m_empty);
    m_emptyTitle = plainLabel(m_empty);
    m_emptyTitle->setObjectName(QStringLiteral("drawerEmptyTitle"));
    m_emptyTitle->setFont(style.emptyTitle.font());
    m_emptyTitle->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(style.emptyTitle.color)));
    auto* emptyText = plainLabel(QStringLiteral("Start a conversation to see it here"), m_empty);
    emptyText->setFont(style.emptyText.font());
    emptyText->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(style.emptyText.color)));
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignCenter);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    emptyColumn->addSpacing(12);
    emptyColumn->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    emptyColumn->addSpacing(4);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);

    // The order of these pages is fixed: render() selects them and listMode() names them by index,
    // 0 for the spinner, 1 for the list and 2 for the empty state.
    m_body = new QStackedLayout;
    m_body->addWidget(spinnerPage);
    m_body->addWidget(m_list);
    m_body->addWidget(m_empty);

    auto* column = new QVBoxLayout(this);
    const int pad = int(style.drawerPadding);
    // No bottom margin, so the list runs down to the drawer's edge.
    column->setContentsMargins(pad, pad, pad, 0);
    column->setSpacing(12);
    column->addLayout(header);
    column->addWidget(searchBox);
    column->addLayout(m_body, 1);

    // Connected before start(), because the first load emits changed() before it waits for
    // anything. The direct render() covers a drawer that is not live. In a live one it picks the
    // empty page, and start() switches to the spinner page straight away, as the state is then
    // loading with no sessions.
    connect(m_state, &SessionsDrawerState::changed, this, &SessionsDrawer::render);
    render();
    if (live)
        m_state->start();
}

SessionsDrawer::~SessionsDrawer() = default;

QString SessionsDrawer::listMode() const
{
    switch (m_body->currentIndex()) {
    case 0:
        return QStringLiteral("loading");
    case 1:
        return QStringLiteral("list");
    default:
        return QStringLiteral("empty");
    }
}

// Runs on each changed() and derives everything shown from the state. The model is refreshed
// first, since the spinner row and the view's row count depend on it.
void SessionsDrawer::render()
{
    const ShellStyle style = ShellStyle::current();
    m_model->refresh();
    // The model reset makes the view drop its index widgets, so the spinner is created anew each
    // time. It sits on the last row: with 20 sessions rowCount() is 21 and the index is 20. The
    // view takes ownership of it.
    if (m_model->hasSpinnerRow()) {
        auto* spinner = new CircularProgressIndicator(style.spinner, 3.0, 24.0);
        m_list->setIndexWidget(m_model->index(m_model->rowCount() - 1), spinner);
    }
    // Asks for the unfiltered sessions, not the rows. When sessions are loaded but the search
    // hides them all, a running load therefore shows the "No chats found" page instead of the
    // spinner.
    if (m_state->isLoading() && m_state->sessions().isEmpty()) {
        m_body->setCurrentIndex(0);
    } else if (!m_state->rows().isEmpty()) {
        m_body->setCurrentIndex(1);
    } else {
        // This is the query last applied by the state, not the text in the field, so the message
        // matches the filter that emptied the list.
        const bool searching = m_state->searchQuery() && !m_state->searchQuery()->isEmpty();
        m_emptyTitle->setText(searching ? QStringLiteral("No chats found") : QStringLiteral("No chats yet"));
        const QColor color = style.emptyIcon;
        // The cast holds because the constructor creates m_emptyIcon as a DrawerGlyphView; the
        // header knows it only as a QWidget, the class being local to these sources.
        static_cast<DrawerGlyphView*>(m_emptyIcon)->setPainter([color, searching](QPainter& p, const QRectF& r) {
            paintDmGlyph(p, r, searching ? DmGlyph::searchOff : DmGlyph::chatBubble, color);
        });
        m_body->setCurrentIndex(2);
    }
}

void SessionsDrawer::onRowTapped(int row)
{
    // Also catches the spinner row, whose number equals the count of rows: with 20 sessions a tap
    // on row 20 ends here.
    if (row < 0 || row >= m_state->rows().size())
        return;
    // A copy, so the session stays valid even if a handler of closeRequested() or the callback
    // changes the rows.
    const SessionsData session = m_state->rows().at(row).session;
    // The first check keeps a session without an id selectable when there is no current session.
    if (m_state->currentSessionId() && session.sessionId == m_state->currentSessionId())
        return;
    qDebug().noquote() << "[SessionsDrawer] Session selected: "
            + LogRedaction::identifier(session.sessionId.value_or(QString()));
    // Reports whether the session has a title, not the title itself.
    mixpanelAnalytics().track(QStringLiteral("session_selected_from_drawer"),
        QVariantMap { { QStringLiteral("session_id"), session.sessionId.value_or(QString()) },
            { QStringLiteral("has_title"), session.title.has_value() && !session.title->isEmpty() } });
    // Closing is asked for before the session is handed on, so directly connected handlers run
    // first. They must not delete the drawer on the spot, because the callback is read from it
    // afterwards; deleteLater() is fine.
    emit closeRequested();
    if (m_onSessionSelected)
        m_onSessionSelected(session);
}

void SessionsDrawer::onNewChatTapped()
{
    // Same order as for a tapped row, with the same need for the drawer to outlive the signal.
    emit closeRequested();
    // A preview drawer has no callback.
    if (m_onNewChat)
        m_onNewChat();
}

void SessionsDrawer::onMemoriesTapped()
{
    mixpanelAnalytics().track(QStringLiteral("memory_graph_button_clicked"),
        QVariantMap { { QStringLiteral("source"), QStringLiteral("sessions_drawer") } });
    // No closeRequested() here: the route is pushed without asking the host to close the drawer.
    appNavigator().pushNamed(this, QString::fromLatin1(ShellRoutes::kMemoriesRoute));
}

bool SessionsDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // Row heights depend on the width alone, so a pure height change needs no new layout. When
        // the scroll bar appears and narrows the viewport from, say, 300 to 290, titles may wrap
        // differently and the rows are measured again.
        if (resize->size().width() != resize->oldSize().width())
            m_list->doItemsLayout();
    }
    // The resize is only observed; the viewport still has to receive it.
    return QWidget::eventFilter(watched, event);
}

void SessionsDrawer::paintEvent(QPaintEvent*)
{
    const ShellStyle style = ShellStyle::current();
    QPainter painter(this);
    // The panel colour goes over the base, so if it is translucent the base shows through and not
    // what lies behind the drawer.
    painter.fillRect(rect(), style.drawerBase);
    painter.fillRect(rect(), style.drawerPanel);
}
