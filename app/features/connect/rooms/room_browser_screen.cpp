/*
 * Shows the search field and, below it, one of four pages: an introduction, "no groups found", the
 * list of rooms or a blank. Text from the field goes straight to the controller, and its changed
 * signal runs render(), which brings the clear button, the lead icon, the list model and the page
 * into line with the controller's state. A click on a card goes back to the controller for its
 * checks, which answer with a message, the permissions dialog or a request to open the room. Those
 * answers may arrive after a wait, so opening the room and showing the dialog first test that the
 * screen is still visible.
 */
#include "app/features/connect/rooms/room_browser_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/features/call/older_room/video_room_screen.h"
#include "app/features/connect/map/glyph_button.h"
#include "app/features/connect/map/map_glyphs.h"
#include "app/features/connect/party_glyphs.h"
#include "app/features/connect/party_sheet_button.h"
#include "app/features/connect/rooms/create_room_screen.h"
#include "app/features/connect/rooms/fade_switcher.h"
#include "app/features/connect/rooms/room_browser_controller.h"
#include "app/features/connect/rooms/room_card_delegate.h"
#include "app/features/connect/rooms/room_list_model.h"
#include "app/features/connect/rooms/room_views.h"
#include "app/services/call/video_permissions_helper.h"
#include "app/widgets/modals/base_dialog.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr qint64 kContentFadeMs = 300;
constexpr qint64 kLeadFadeMs = 200;

// The permissions dialog's buttons close it with their answer.
std::function<void()> closeWith(QWidget* context, bool answer)
{
    // The callback may outlive the widget it was made for. The guarded pointer then turns the
    // click into nothing, where a plain pointer would dangle.
    QPointer<QWidget> guard(context);
    return [guard, answer] {
        if (guard) {
            if (Navigator* navigator = Navigator::of(guard))
                navigator->pop(answer);
        }
    };
}

} // namespace

RoomBrowserScreen::RoomBrowserScreen(QWidget* parent)
    : QWidget(parent)
    , m_style(RoomsStyle::current())
    , m_controller(new RoomBrowserController(this))
    , m_model(new RoomListModel(this))
{
    const RoomsStyle& s = m_style;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 16, 0);
    layout->setSpacing(12);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    const QColor icon = s.browserIcon;
    auto* back = new GlyphButton(
        [icon](QPainter& p, const QRectF& r) { MaterialIcons::paint(p, r, MaterialIcon::arrow_back, icon); }, 44, 24,
        this);
    connect(back, &QAbstractButton::clicked, this, [this] {
        // Pops only while this screen is on top, so a second click on the arrow cannot close the
        // screen beneath.
        if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
            navigator->pop();
    });
    bar->addWidget(back);
    bar->addWidget(roomLabel(QStringLiteral("Join Group"), s.browserTitle, this), 1);
    const QColor onAccent = s.onAccent;
    m_createPill = new PartySheetButton(QStringLiteral("Create"),
        { .label = s.pillLabel,
            .fill = s.accent,
            .height = 34,
            .radius = 17,
            .icon = [onAccent](QPainter& p, const QRectF& r,
                        const QColor&) { paintPartyGlyph(p, r, PartyGlyph::add, onAccent); } },
        this);
    m_createPill->setCursor(Qt::PointingHandCursor);
    connect(m_createPill, &QAbstractButton::clicked, this, &RoomBrowserScreen::openCreateGroup);
    bar->addWidget(m_createPill);
    layout->addLayout(bar);

    // The object name ties the style to this one frame; a bare QFrame rule would also reach frames
    // and labels placed inside it. HexArgb keeps the alpha of the colours, which a plain name()
    // would drop.
    auto* fieldBox = new QFrame(this);
    fieldBox->setObjectName(QStringLiteral("field"));
    fieldBox->setStyleSheet(
        QStringLiteral("QFrame#field { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(s.browserField.name(QColor::HexArgb), s.browserFieldBorder.name(QColor::HexArgb)));
    fieldBox->setFixedHeight(50);
    auto* field = new QHBoxLayout(fieldBox);
    field->setContentsMargins(12, 0, 6, 0);
    field->setSpacing(8);
    // The magnifier and the spinner share this 22 pixel box. The spinner is 16 wide, so an offset
    // of 3 on each side centres it.
    auto* lead = new QWidget(fieldBox);
    lead->setFixedSize(22, 22);
    const QColor muted = s.browserMuted;
    m_lead = new GlyphButton(
        [muted](QPainter& p, const QRectF& r) { paintPartyGlyph(p, r, PartyGlyph::search, muted); }, 22, 20, lead);
    // The magnifier is a button used only as a picture, so it must let the mouse through.
    m_lead->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner = new CircularProgressIndicator(s.accent, 2.0, 16.0, lead);
    m_spinner->setGeometry(3, 3, 16, 16);
    m_spinner->hide();
    m_leadFade = new AnimationController(kLeadFadeMs, this);
    // Exactly one of the two is visible after each step: the magnifier up to and including 0.5,
    // the spinner above it. A search that ends before the animation passes the middle turns it
    // back without the spinner having appeared.
    connect(m_leadFade, &AnimationController::valueChanged, this, [this](double value) {
        m_spinner->setVisible(value > 0.5);
        m_lead->setVisible(value <= 0.5);
    });
    field->addWidget(lead);
    m_field = new QLineEdit(fieldBox);
    m_field->setPlaceholderText(QStringLiteral("Search for your church or group..."));
    m_field->setFont(s.browserFieldText.font());
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                               .arg(s.browserFieldText.color.name()));
    // The style sheet sets only the colour of typed text, so the placeholder gets its muted colour
    // through the palette.
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, s.browserMuted);
    m_field->setPalette(palette);
    // textChanged also fires for changes made by code, unlike textEdited. The clear button relies
    // on this: its clear() reaches the controller as an ordinary change to empty text.
    connect(m_field, &QLineEdit::textChanged, m_controller, &RoomBrowserController::onSearchChanged);
    field->addWidget(m_field, 1);
    m_clear = new GlyphButton(
        [muted](QPainter& p, const QRectF& r) { MaterialIcons::paint(p, r, MaterialIcon::close, muted); }, 36, 18,
        fieldBox);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // Clearing the field reports the empty text itself.
        m_field->clear();
    });
    field->addWidget(m_clear);
    layout->addWidget(fieldBox);

    m_content = new FadeSwitcher(kContentFadeMs, this);
    m_initial = makeInitialPage();
    m_noResults = makeNoResultsPage();
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("results"));
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted along with the list.
    m_list->setItemDelegate(new RoomCardDelegate(s, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Clicking a card leaves the keyboard focus in the search field, so the user can go on typing.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);
    connect(m_list, &QListView::clicked, this, &RoomBrowserScreen::joinAt);
    m_nothing = new QWidget(this);
    // The object names of the four pages are what contentShown() returns: "initial", "noResults",
    // "results" and "nothing". Renaming one changes that method's answer.
    m_nothing->setObjectName(QStringLiteral("nothing"));
    // The cast gives the list the same type as its neighbours, without which the braces would have
    // no common element type. Adding a page moves it from this screen to the switcher as its
    // parent.
    for (QWidget* page : { m_initial, m_noResults, static_cast<QWidget*>(m_list), m_nothing })
        m_content->addWidget(page);
    layout->addWidget(m_content, 1);

    // render() reads the field, the clear button, the lead animation and the pages, so it is
    // connected and first called only once they have been built. The direct call brings the
    // widgets to the controller's starting state, as no signal has come yet.
    connect(m_controller, &RoomBrowserController::changed, this, &RoomBrowserScreen::render);
    connect(m_controller, &RoomBrowserController::snackBar, this, &RoomBrowserScreen::showSnackBar);
    connect(m_controller, &RoomBrowserController::permissionsRefused, this, &RoomBrowserScreen::showPermissionsDialog);
    connect(m_controller, &RoomBrowserController::roomRequested, this, &RoomBrowserScreen::openRoom);
    render();
}

QWidget* RoomBrowserScreen::makeInitialPage()
{
    const RoomsStyle& s = m_style;
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("initial"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 0, 12, 24);
    column->setSpacing(12);
    column->addStretch();
    const QColor accent = s.accent;
    column->addWidget(
        new RoomIconCircle([accent](QPainter& p, const QRectF& r) { paintMapGlyph(p, r, MapGlyph::church, accent); },
            88, 44, s.accentTint, page),
        0, Qt::AlignCenter);
    column->addSpacing(8);
    column->addWidget(roomLabel(QStringLiteral("Find Your Community"), s.browserHeadline, page, true));
    column->addWidget(
        roomLabel(QStringLiteral("Search for your church or group by name\nto start matching with members"),
            s.browserBody, page, true));
    column->addSpacing(12);
    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("hints"));
    card->setStyleSheet(QStringLiteral("QFrame#hints { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(s.browserCard.name(QColor::HexArgb), s.browserCardBorder.name(QColor::HexArgb)));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(18, 14, 18, 14);
    rows->setSpacing(12);
    struct Hint {
        RoomIconCircle::Glyph glyph;
        const char* text;
    };
    // Each glyph captures the accent colour by value, since it is painted after this function has
    // returned. The texts are string literals and so outlive the array.
    const Hint hints[] = {
        { [accent](QPainter& p, const QRectF& r) { paintPartyGlyph(p, r, PartyGlyph::search, accent); },
            "Search by group name" },
        { [accent](QPainter& p, const QRectF& r) { paintPartyGlyph(p, r, PartyGlyph::groupAdd, accent); },
            "Join to enter their matchmaking queue" },
        { [accent](QPainter& p, const QRectF& r) { paintMapGlyph(p, r, MapGlyph::videoCall, accent); },
            "Get matched with fellow members" },
    };
    for (const Hint& hint : hints) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new RoomIconCircle(hint.glyph, 32, 18, s.accentTint, card));
        row->addWidget(roomLabel(QString::fromLatin1(hint.text), s.browserHint, card), 1);
        rows->addLayout(row);
    }
    column->addWidget(card);
    column->addStretch(2);
    return page;
}

QWidget* RoomBrowserScreen::makeNoResultsPage()
{
    const RoomsStyle& s = m_style;
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("noResults"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 0, 12, 24);
    column->setSpacing(12);
    column->addStretch();
    const QColor muted = s.browserMuted;
    column->addWidget(
        new RoomIconCircle([muted](QPainter& p, const QRectF& r) { paintMapGlyph(p, r, MapGlyph::searchOff, muted); },
            80, 40, s.browserFaintCircle, page),
        0, Qt::AlignCenter);
    column->addSpacing(8);
    column->addWidget(roomLabel(QStringLiteral("No groups found"), s.browserHeadline, page, true));
    column->addWidget(roomLabel(QStringLiteral("Try a different name, or create your own group\nfor your community"),
        s.browserBody, page, true));
    column->addSpacing(8);
    const QColor onAccent = s.onAccent;
    // The radius is half the height, 24 of 48, which gives fully round ends, as 17 of 34 does for
    // the pill in the bar. Both buttons lead to openCreateGroup().
    m_noResultsCreate = new PartySheetButton(QStringLiteral("Create Group"),
        { .label = s.pillLabel.withSize(15),
            .fill = s.accent,
            .height = 48,
            .radius = 24,
            .icon = [onAccent](QPainter& p, const QRectF& r,
                        const QColor&) { paintPartyGlyph(p, r, PartyGlyph::add, onAccent); } },
        page);
    m_noResultsCreate->setMinimumWidth(200);
    m_noResultsCreate->setCursor(Qt::PointingHandCursor);
    connect(m_noResultsCreate, &QAbstractButton::clicked, this, &RoomBrowserScreen::openCreateGroup);
    column->addWidget(m_noResultsCreate, 0, Qt::AlignCenter);
    column->addStretch(2);
    return page;
}

QString RoomBrowserScreen::contentShown() const
{
    // The name is that of the page switched to, even while the old page's picture is still fading
    // over it.
    return m_content->currentWidget() ? m_content->currentWidget()->objectName() : QString();
}

bool RoomBrowserScreen::isSearchSpinnerShown() const
{
    // Answers from the controller's state and not from the spinner widget, so it is true as soon
    // as text is typed, before the animation has brought the spinner up.
    return m_controller->isSearching();
}

// Runs on each change the controller reports, which includes each keystroke, so a repeat with the
// same state must not disturb anything. The lead animation is started only if it is neither at its
// target nor already heading there; otherwise fast typing would keep setting it off again.
void RoomBrowserScreen::render()
{
    const RoomBrowserController& c = *m_controller;
    m_clear->setVisible(!m_field->text().isEmpty());
    // The magnifier and the spinner cross-fade.
    if (c.isSearching() && m_leadFade->value() < 1.0 && m_leadFade->status() != AnimationController::Status::forward)
        m_leadFade->forward();
    else if (!c.isSearching() && m_leadFade->value() > 0.0
        && m_leadFade->status() != AnimationController::Status::reverse)
        m_leadFade->reverse();
    // The rooms go into the model before the page is chosen, so the list already has its cards
    // when it comes into view.
    m_model->setRooms(c.results());
    // switchTo() ignores the page already shown, so a change that leaves content() the same starts
    // no new fade.
    switch (c.content()) {
    case RoomBrowserController::Content::initial:
        m_content->switchTo(m_initial);
        break;
    case RoomBrowserController::Content::noResults:
        m_content->switchTo(m_noResults);
        break;
    case RoomBrowserController::Content::results:
        m_content->switchTo(m_list);
        break;
    case RoomBrowserController::Content::nothing:
        m_content->switchTo(m_nothing);
        break;
    }
}

void RoomBrowserScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The results list has a transparent background, so this fill is also what shows behind the
    // cards.
    painter.fillRect(rect(), m_style.browserPage);
}

void RoomBrowserScreen::openCreateGroup()
{
    HapticFeedback::lightImpact();
    // The new screen has no parent, so it is made only when there is a navigator to hand it to.
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new CreateRoomScreen);
}

void RoomBrowserScreen::joinAt(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The card and its "Join" button both join; the button also ticks.
    const QPoint at = m_list->viewport()->mapFromGlobal(QCursor::pos());
    // The clicked signal carries the index but not the position, so the cursor is looked up and
    // mapped to the viewport, the same coordinates visualRect() uses. Only the haptic tick depends
    // on it.
    if (RoomCardDelegate::joinRect(m_list->visualRect(index)).contains(at))
        HapticFeedback::lightImpact();
    // The returned task is dropped and the coroutine runs on by itself. Its outcome comes back
    // through the controller's signals, which lead to openRoom(), showSnackBar() or
    // showPermissionsDialog().
    m_controller->joinRoom(m_model->room(index.row()));
}

void RoomBrowserScreen::openRoom(const QString& roomId, const QString& token)
{
    Navigator* navigator = Navigator::of(this);
    // The request comes after waits for the permissions and the token. If the user has left or
    // covered this screen by then, the room is not opened.
    if (!navigator || !isVisible())
        return;
    // The progress indicator stands while the room screen is made; it holds no network call.
    auto* blocker = new CircularProgressIndicator(m_style.accent, 4.0, 36.0, this);
    // Half of the 36 pixel size is 18, so taking it off the centre point puts the indicator in the
    // middle.
    blocker->setGeometry(rect().center().x() - 18, rect().center().y() - 18, 36, 36);
    blocker->show();
    try {
        auto* room = new VideoRoomScreen(roomId, token);
        delete blocker;
        navigator->push(room);
    } catch (const std::exception& error) {
        delete blocker;
        // The cause goes to the debug log, while the user gets only a general message.
        qDebug().noquote() << QStringLiteral("[RoomBrowser] opening the room failed: ")
                + QString::fromUtf8(error.what());
        showSnackBar(QStringLiteral("Failed to join group."));
    }
}

void RoomBrowserScreen::showSnackBar(const QString& message)
{
    showRoomSnackBar(this, message, m_style.snackBar, m_style.onAccent);
}

void RoomBrowserScreen::showPermissionsDialog()
{
    // A refusal also arrives after a wait, so a screen no longer in view shows no dialog.
    if (!isVisible())
        return;
    QPointer<RoomBrowserScreen> self(this);
    // The lambda captures nothing and takes the pointer as a parameter on purpose. Parameters are
    // copied into the coroutine's frame, while captures would live in the temporary lambda, which
    // is destroyed at the end of this statement, with the dialog still open.
    [](QPointer<RoomBrowserScreen> screen) -> QCoro::Task<> {
        QList<DialogAction> actions;
        actions.append(DialogAction(QStringLiteral("Cancel"), closeWith(screen, false)));
        actions.append(DialogAction(QStringLiteral("Open Settings"), closeWith(screen, true), true));
        const QVariant open = co_await BaseDialog::show(screen, QStringLiteral("Permissions Required"),
            QStringLiteral("Video chat requires camera and microphone access. Please enable these in your device "
                           "settings."),
            nullptr, actions);
        // A dialog closed without an answer may give an invalid value, which counts as "Cancel";
        // only an explicit true opens the settings. The screen is not touched after the wait, so
        // it may be gone by now.
        if (open.isValid() && open.toBool())
            co_await VideoPermissionsHelper::openSettings();
    }(self);
}
