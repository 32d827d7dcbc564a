/*
 * Shows one conversation and hands what the user does to the objects that carry it out. The
 * constructor stacks header, search bar, notice, message list and input area, then connects them:
 * text goes to the controller, pictures and recordings to the media composer, calls and profile to
 * the actions object. Their signals lead back to applyState() and applyMediaState(), which set the
 * widgets from the current state. The list's model can be exchanged, and watchModel() moves the
 * connections over. Scrolling to the end waits until the screen has been shown once.
 */
#include "app/features/social/dm_chat_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/connect/party_lobby_screen.h"
#include "app/features/social/dm_conversation_actions.h"
#include "app/features/social/dm_conversation_menu.h"
#include "app/features/social/dm_header_avatar.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/dm_media_composer.h"
#include "app/features/social/dm_media_rows.h"
#include "app/features/social/dm_message_delegate.h"
#include "app/features/social/dm_message_list_view.h"
#include "app/features/social/dm_message_model.h"
#include "app/features/social/dm_message_overlay.h"
#include "app/features/social/dm_recording_bar.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Each arg call fills the lowest placeholders left, so the calls have to follow the numbers: two
// colours for %1 and %2, then the radius for %3, and so on. The font size is cut to whole pixels,
// 14.5 to 14.
QString dmFieldSheet(const DmChatStyle& s)
{
    return QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px; padding: 0 16px;"
                          " color: %4; font-family: '%5'; font-size: %6px; selection-background-color: %7; }")
        .arg(cssColor(s.fieldFill), cssColor(s.fieldBorder))
        .arg(s.fieldRadius)
        .arg(cssColor(s.fieldText.color), s.fieldText.fontFamily)
        .arg(int(s.fieldText.fontSize))
        .arg(cssColor(s.accentLight));
}

QLabel* dmLabel(const TextStyle& style, const QString& text, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    // The colour goes in through a copy of the label's palette, so its other colours stay as they
    // were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

void dmSetHint(QLineEdit* field, const DmChatStyle& s)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, s.hint);
    field->setPalette(palette);
}

} // namespace

DmChatScreen::DmChatScreen(Args args, QWidget* parent)
    : DmChatScreen(std::move(args), true, parent)
{
}

// Builds the screen without starting the controller and gives it the messages directly. The screen
// has no parent, so the caller takes it over. As it has not been shown yet, scrollToBottom() just
// notes the wish and the first showEvent() carries it out.
DmChatScreen* DmChatScreen::preview(Args args, QList<DMMessage> messages, const QString& currentUserId)
{
    auto* screen = new DmChatScreen(std::move(args), false, nullptr);
    screen->m_controller->showLoaded(std::move(messages), currentUserId);
    // Shown as a loaded history: it opens at its end.
    screen->scrollToBottom();
    return screen;
}

// The parameter has to be copied into the member of the same name before the controller takes it
// by move, and members are initialised in the order the class declares them. In the body the bare
// name args means the moved-from parameter, which is why this->args is written there.
DmChatScreen::DmChatScreen(Args args, bool start, QWidget* parent)
    : QWidget(parent)
    , args(args)
    , m_style(DmChatStyle::current())
    , m_controller(new DmConversationController(std::move(args), this))
    , m_media(new DmMediaComposer(m_controller, this))
    , m_scroll(new AnimationController(kScrollMs, this))
{
    setAutoFillBackground(false);
    // Made before buildHeader(), which connects the call buttons to it. The channel id is passed
    // as a function, so it is read at the time it is needed instead of being fixed here.
    m_actions = new DmConversationActions(
        this->args, [controller = m_controller] { return controller->channelId(); }, this);
    connect(m_actions, &DmConversationActions::searchRequested, m_controller,
        &DmConversationController::toggleMessageSearch);
    // A block that went through leaves the conversation.
    connect(m_actions, &DmConversationActions::closeRequested, this, [this] {
        // removeRoute() is given this screen itself, where the back button's pop() names none.
        if (Navigator* navigator = Navigator::of(this))
            navigator->removeRoute(this);
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildSearchBar());
    m_notice = dmLabel(m_style.notice, QStringLiteral("Messages here stay on this device and are not sent"), this);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setContentsMargins(16, 6, 16, 6);
    column->addWidget(m_notice);
    column->addWidget(buildListArea(), 1);
    column->addWidget(buildInputArea());

    // Connected after the builders have run, since applyState() touches widgets from header to
    // input and would meet unset pointers earlier.
    connect(m_controller, &DmConversationController::changed, this, &DmChatScreen::applyState);
    connect(m_controller, &DmConversationController::inputReplaced, this, [this](const QString& text, bool focus) {
        // A changed text fires textChanged just as typing does, so the controller hears of it and
        // the action button follows. The cursor goes behind the last character, ready for more
        // typing.
        m_input->setText(text);
        m_input->setCursorPosition(int(text.size()));
        if (focus)
            m_input->setFocus();
    });
    connect(m_controller, &DmConversationController::snackBar, this, &DmChatScreen::showSnackBar);
    connect(m_media, &DmMediaComposer::changed, this, &DmChatScreen::applyMediaState);
    connect(m_media, &DmMediaComposer::sent, this, &DmChatScreen::scrollToBottom);
    // The composer's messages carry no tone, so they are shown in the plain one.
    connect(m_media, &DmMediaComposer::snackBar, this, [this](const QString& message, qint64 durationMs) {
        showSnackBar(message, DmConversationController::Tone::plain, durationMs);
    });
    connect(m_controller, &DmConversationController::scrollToEndRequested, this, &DmChatScreen::scrollToBottom);
    connect(m_controller, &DmConversationController::partyLobbyRequested, this,
        [this](const QString& intent, const QString& partyId) {
            if (Navigator* navigator = Navigator::of(this))
                navigator->push(new PartyLobbyScreen(intent, partyId));
        });
    watchModel();
    // The mode follows the developer flag: the list of the other mode takes the view.
    connect(m_controller, &DmConversationController::modelChanged, this, [this] {
        // Both steps are needed: the view shows the new list, and watchModel() takes the screen's
        // connections off the old one.
        m_list->setModel(m_controller->model());
        watchModel();
    });
    connect(m_scroll, &AnimationController::valueChanged, this, [this](double value) {
        QScrollBar* bar = m_list->verticalScrollBar();
        // The maximum is read on each step, so the run still finishes at the end when rows arrive
        // on the way. From 200 with a maximum of 1000, an eased value of 0.5 gives 200 + 400 =
        // 600.
        bar->setValue(m_scrollFrom + int((bar->maximum() - m_scrollFrom) * Curves::easeOut.transform(value)));
    });
    applyState();
    updateActionButton();
    // Started at once, as the conversation is opened; its answers land on this screen only.
    if (start)
        m_controller->start();
}

DmChatScreen::~DmChatScreen() = default;

void DmChatScreen::watchModel()
{
    // The former connections go first, so a model no longer in the view stops driving the screen,
    // and a repeated call for the same model doubles nothing.
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        disconnect(connection);
    DmMessageModel* model = m_controller->model();
    m_modelConnections = {
        // Whether the reader was at the end is read before new rows lengthen the list.
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { m_wasAtEnd = isAtEnd(); }),
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_wasAtEnd = isAtEnd(); }),
        connect(model, &DmMessageModel::messagesAdded, this, &DmChatScreen::onMessagesAdded),
        connect(model, &QAbstractItemModel::modelReset, this, &DmChatScreen::applyState),
        connect(model, &QAbstractItemModel::rowsInserted, this, &DmChatScreen::applyState),
    };
}

// Fills the header by the kind of conversation. A group gets a member count, 0 when none is given;
// a one-to-one conversation gets a tappable circle and name, and call buttons if a recipient is
// known.
QWidget* DmChatScreen::buildHeader()
{
    auto* header = new QWidget(this);
    header->setFixedHeight(64);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 8, 16, 8);
    row->setSpacing(10);
    auto* back = new DmIconButton(MaterialIcon::arrow_back_ios_new, 40, 20, header);
    back->setColor(m_style.icon);
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->pop();
    });
    row->addWidget(back);
    m_headerAvatar = new DmHeaderAvatar(
        args.isGroup, args.contactAvatar, m_style.avatarFill, m_style.barLine, m_style.icon, header);
    row->addWidget(m_headerAvatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addStretch();
    auto* name
        = dmLabel(m_style.title, args.contactName.isEmpty() ? QStringLiteral("Messages") : args.contactName, header);
    name->setObjectName(QStringLiteral("headerName"));
    names->addWidget(name);
    if (args.isGroup) {
        names->addWidget(
            dmLabel(m_style.subtitle, QStringLiteral("%1 members").arg(args.memberCount.value_or(0)), header));
    } else {
        // The circle and the name lead to the other user's profile.
        m_headerAvatar->setOnTap([this] { m_actions->openViewProfile(); });
        name->setCursor(Qt::PointingHandCursor);
        // eventFilter() recognises this label by the object name set above, so the two spellings
        // must stay equal.
        name->installEventFilter(this);
    }
    names->addStretch();
    row->addLayout(names, 1);
    if (!args.isGroup && args.recipientUserId) {
        // The helper captures by reference because it is used within this block alone; the click
        // handler outlives it and so copies the call type.
        const auto callButton = [&](DmGlyph glyph, const QString& label, const QString& type) {
            auto* button = new DmIconButton(glyph, 40, 22, header);
            button->setColor(m_style.icon);
            button->setAccessibleName(label);
            connect(button, &QAbstractButton::clicked, m_actions, [this, type] { m_actions->startCall(type); });
            row->addWidget(button);
            return button;
        };
        m_audioCallButton = callButton(DmGlyph::phoneOutline, QStringLiteral("Audio call"), QStringLiteral("audio"));
        m_videoCallButton = callButton(DmGlyph::videocamOutline, QStringLiteral("Video call"), QStringLiteral("video"));
    }
    m_menuButton = new DmIconButton(DmGlyph::moreVert, 40, 22, header);
    m_menuButton->setColor(m_style.icon);
    m_menuButton->setAccessibleName(QStringLiteral("Conversation menu"));
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] { showMenu(); });
    row->addWidget(m_menuButton);
    return header;
}

DmConversationMenu* DmChatScreen::showMenu()
{
    // The menu's callback may run after the screen and its actions are gone; the guarded pointer
    // is null then and the choice is dropped.
    QPointer<DmConversationActions> actions(m_actions);
    return DmConversationMenu::show(this, args.isGroup, [actions](const QString& value) {
        if (actions)
            actions->handleMenuAction(value);
    });
}

QWidget* DmChatScreen::buildSearchBar()
{
    m_searchBar = new QWidget(this);
    auto* row = new QHBoxLayout(m_searchBar);
    row->setContentsMargins(16, 4, 8, 8);
    row->setSpacing(6);
    m_searchField = new QLineEdit(m_searchBar);
    m_searchField->setPlaceholderText(QStringLiteral("Search messages..."));
    // As tall as the input, so that its rounded ends (half its height) are drawn.
    m_searchField->setFixedHeight(m_style.actionButtonSize);
    // The appended rule comes later in the sheet and so replaces the left padding of 16 with 38,
    // which leaves room for the icon placed inside the field.
    m_searchField->setStyleSheet(dmFieldSheet(m_style) + QStringLiteral(" QLineEdit { padding-left: 38px; }"));
    dmSetHint(m_searchField, m_style);
    auto* icon = new DmIconButton(DmGlyph::search, 40, 18, m_searchField);
    icon->setColor(m_style.hint);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centred by height: in a field 48 high, the icon of 40 would sit at 4.
    icon->move(2, (m_style.actionButtonSize - 40) / 2);
    row->addWidget(m_searchField, 1);
    auto* close = new DmIconButton(MaterialIcon::close, 40, 22, m_searchBar);
    close->setColor(m_style.icon);
    close->setAccessibleName(QStringLiteral("Close search"));
    connect(close, &QAbstractButton::clicked, m_controller, &DmConversationController::toggleMessageSearch);
    row->addWidget(close);
    connect(m_searchField, &QLineEdit::textChanged, m_controller, &DmConversationController::setSearchText);
    return m_searchBar;
}

QWidget* DmChatScreen::buildListArea()
{
    // applyState() picks the pages by index, so they must be added in this order: loading 0, list
    // 1, empty 2.
    m_listStack = new QStackedWidget(this);
    auto* loadingPage = new QWidget(m_listStack);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    m_loading = new CircularProgressIndicator(m_style.accent, 3.0, 32.0, loadingPage);
    loadingLayout->addWidget(m_loading, 0, Qt::AlignCenter);
    m_listStack->addWidget(loadingPage);

    m_delegate = new DmMessageDelegate(this);
    m_list = new DmMessageListView(m_controller->model(), m_delegate, m_listStack);
    m_delegate->setStyle(m_style);
    m_delegate->setContact(args.contactName, args.contactAvatar);
    m_list->setFrameShape(QFrame::NoFrame);
    // The list takes no keyboard focus, so a click on it leaves the keys with the text field in
    // use.
    m_list->setFocusPolicy(Qt::NoFocus);
    // Left unfilled, so that the background from paintEvent() shows behind the messages.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->verticalScrollBar()->setSingleStep(24);
    m_mediaRows = new DmMediaRows(m_list, m_delegate);
    connect(m_delegate, &DmMessageDelegate::actionTriggered, this,
        [this](const QString& id, DmMessageDelegate::Action action, const QString& argument) {
            onRowAction(id, int(action), argument);
        });
    QScrollBar* bar = m_list->verticalScrollBar();
    // While older messages load, the distance to the end is held instead of the position. With a
    // maximum of 1000 and the reader at 0 that distance is 1000; when the older rows raise the
    // maximum to 1800, the bar moves to 800, where the same message stands.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (m_keepFromBottom)
            bar->setValue(max - *m_keepFromBottom);
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // A position near the top asks for older messages, unless there are none, a request is
        // under way, or the list fits its view and so has a maximum of 0.
        if (value > kLoadOlderMargin || !m_controller->hasOlder() || m_controller->isLoadingOlder()
            || bar->maximum() == 0)
            return;
        // Set before the request, so that the rows it brings already find the distance to keep.
        m_keepFromBottom = bar->maximum() - value;
        QPointer<DmChatScreen> self(this);
        // The lambda has no captures because the lambda object is gone after this statement, while
        // a coroutine copies its parameters into its own frame and keeps them across the wait. The
        // screen can be deleted meanwhile, so it is checked before the distance is dropped.
        [](QPointer<DmChatScreen> screen) -> QCoro::Task<> {
            co_await screen->m_controller->loadOlder();
            if (screen)
                screen->m_keepFromBottom.reset();
        }(self);
    });
    m_listStack->addWidget(m_list);

    m_empty = new QWidget(m_listStack);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch();
    m_emptyIcon = new DmIconButton(DmGlyph::chatBubble, 64, 48, m_empty);
    m_emptyIcon->setColor(m_style.hint);
    m_emptyIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyColumn->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    m_emptyTitle = dmLabel(m_style.emptyTitle, QString(), m_empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyTitle);
    m_emptyLine = dmLabel(m_style.emptyLine, QString(), m_empty);
    m_emptyLine->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyLine);
    emptyColumn->addStretch();
    m_listStack->addWidget(m_empty);
    return m_listStack;
}

// Stacks the edit banner, the recording bar and the input row. applyMediaState() shows either the
// recording bar or the input row, so the two take turns in the same place.
QWidget* DmChatScreen::buildInputArea()
{
    auto* area = new QWidget(this);
    m_inputBar = area;
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(6);
    m_editBanner = new QWidget(area);
    auto* banner = new QHBoxLayout(m_editBanner);
    banner->setContentsMargins(8, 0, 0, 0);
    banner->setSpacing(8);
    auto* pencil = new DmIconButton(DmGlyph::pencil, 24, 16, m_editBanner);
    pencil->setColor(m_style.accent);
    pencil->setAttribute(Qt::WA_TransparentForMouseEvents);
    banner->addWidget(pencil);
    banner->addWidget(
        dmLabel(m_style.notice.withColor(m_style.accent), QStringLiteral("Editing message"), m_editBanner), 1);
    auto* cancel = new DmIconButton(MaterialIcon::close, 28, 18, m_editBanner);
    cancel->setColor(m_style.icon);
    cancel->setAccessibleName(QStringLiteral("Cancel editing"));
    connect(cancel, &QAbstractButton::clicked, m_controller, &DmConversationController::cancelEditMode);
    banner->addWidget(cancel);
    column->addWidget(m_editBanner);

    m_recordingBar = new DmRecordingBar(area);
    m_recordingBar->hide();
    connect(m_recordingBar, &DmRecordingBar::cancelRequested, m_media, &DmMediaComposer::cancelAudioRecording);
    connect(m_recordingBar, &DmRecordingBar::sendRequested, m_media, &DmMediaComposer::stopAndSendAudioRecording);
    column->addWidget(m_recordingBar);
    m_inputRow = new QWidget(area);
    auto* row = new QHBoxLayout(m_inputRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_attachButton = new DmIconButton(DmGlyph::addCircle, m_style.actionButtonSize, 26, m_inputRow);
    m_attachButton->setColor(m_style.icon);
    m_attachButton->setAccessibleName(QStringLiteral("Send Attachment"));
    connect(m_attachButton, &QAbstractButton::clicked, m_media, &DmMediaComposer::showAttachmentOptions);
    row->addWidget(m_attachButton);
    m_attachSpinner = new CircularProgressIndicator(m_style.accent, 2, 20, m_inputRow);
    // As large as the attach button it stands in for, so the field keeps its width when the two
    // swap.
    m_attachSpinner->setFixedSize(m_style.actionButtonSize, m_style.actionButtonSize);
    m_attachSpinner->hide();
    row->addWidget(m_attachSpinner);
    m_input = new QLineEdit(area);
    m_input->setFixedHeight(m_style.actionButtonSize);
    m_input->setStyleSheet(dmFieldSheet(m_style));
    dmSetHint(m_input, m_style);
    // The layout belongs to m_inputRow, so adding the field makes it a child of that row, and the
    // same goes for the action button below. Hiding the row therefore hides both.
    row->addWidget(m_input, 1);
    m_actionButton = new DmIconButton(DmGlyph::send, m_style.actionButtonSize, 22, area);
    m_actionButton->setColor(m_style.onAccent);
    m_actionButton->setGradient(m_style.accent, m_style.accentLight);
    row->addWidget(m_actionButton);
    column->addWidget(m_inputRow);
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_controller->textChanged(text);
        updateActionButton();
    });
    // Return goes straight to sendMessage(), with an empty field too; the button chooses by state
    // in onActionButton().
    connect(m_input, &QLineEdit::returnPressed, m_controller, &DmConversationController::sendMessage);
    connect(m_actionButton, &QAbstractButton::clicked, this, &DmChatScreen::onActionButton);
    return area;
}

// Brings the widgets in line with the controller. It reads the state afresh, so it can be called
// after any change without knowing which one it was. The notice shows once loading is over and the
// data is not live.
void DmChatScreen::applyState()
{
    const bool live = m_controller->useLiveData();
    m_notice->setVisible(!m_controller->isLoading() && !live);
    // Read before the bar's visibility changes on the next line. Without it, each later update
    // during a search would pull the focus back to the search field.
    const bool opening = m_controller->isSearching() && m_searchBar->isHidden();
    m_searchBar->setVisible(m_controller->isSearching());
    // Opened, the search field takes the keys at once: what is typed goes there, not to the
    // message field (where Return would send it).
    if (opening)
        m_searchField->setFocus(Qt::OtherFocusReason);
    // Clearing sends the empty text through textChanged to setSearchText(), so the controller's
    // search text goes when the search closes.
    if (!m_controller->isSearching() && !m_searchField->text().isEmpty())
        m_searchField->clear();
    m_editBanner->setVisible(m_controller->isEditing());
    applyMediaState();
    m_input->setPlaceholderText(
        m_controller->isEditing() ? QStringLiteral("Edit your message...") : QStringLiteral("Type a message..."));
    if (m_controller->isLoading()) {
        m_listStack->setCurrentIndex(0);
    } else if (live && m_controller->model()->rowCount() == 0) {
        // No rows can mean two things: with a query in the model nothing matched, without one the
        // conversation has nothing to show. A list without live data stays on the list page even
        // when empty.
        const bool searching = !m_controller->model()->searchQuery().isEmpty();
        m_emptyIcon->setIcon(searching ? DmGlyph::searchOff : DmGlyph::chatBubble);
        m_emptyTitle->setText(searching ? QStringLiteral("No matching messages") : QStringLiteral("No messages yet"));
        m_emptyLine->setText(searching ? QStringLiteral("Try a different search term")
                                       : QStringLiteral("Send a message to start the conversation"));
        m_listStack->setCurrentIndex(2);
    } else {
        m_listStack->setCurrentIndex(1);
    }
    updateActionButton();
}

// The icon announces what onActionButton() will do, and both use the same trimmed test, so a field
// holding nothing but spaces counts as empty. While editing, it is a cross without text and a tick
// with text; otherwise a microphone or the send sign.
void DmChatScreen::updateActionButton()
{
    const bool empty = m_input->text().trimmed().isEmpty();
    if (m_controller->isEditing())
        m_actionButton->setIcon(
            empty ? DmIconButton::Icon(MaterialIcon::close) : DmIconButton::Icon(MaterialIcon::check));
    else
        m_actionButton->setIcon(empty ? DmIconButton::Icon(MaterialIcon::mic) : DmIconButton::Icon(DmGlyph::send));
}

// Text goes to sendMessage() while editing as well as for a new message. Without text, the click
// cancels an edit or, when none is going on, starts a recording.
void DmChatScreen::onActionButton()
{
    const bool empty = m_input->text().trimmed().isEmpty();
    if (m_controller->isEditing() && empty)
        m_controller->cancelEditMode();
    else if (!empty)
        m_controller->sendMessage();
    else if (!m_controller->isEditing())
        m_media->startAudioRecording();
}

void DmChatScreen::applyMediaState()
{
    const bool recording = m_media->isRecording();
    // The hairline above the input is painted by the screen itself, so swapping the rows has to
    // repaint that strip one pixel high. isVisibleTo() gives the bar's own state even while the
    // whole screen is hidden.
    if (recording != m_recordingBar->isVisibleTo(this))
        update(QRect(0, m_inputBar->y(), width(), 1));
    m_recordingBar->setVisible(recording);
    m_inputRow->setVisible(!recording);
    m_recordingBar->setElapsedSeconds(m_media->elapsedSeconds());
    m_recordingBar->setLevel(m_media->level());
    m_recordingBar->setSending(m_media->isSendingAudio());
    // One picture at a time: the button waits for the last one.
    m_attachButton->setVisible(!m_media->isUploadingImage() && !m_controller->isEditing());
    m_attachSpinner->setVisible(m_media->isUploadingImage());
}

void DmChatScreen::onRowAction(const QString& messageId, int action, const QString& argument)
{
    // The row is known by its message id alone, so the message is looked up now; one that has left
    // the model ends the call.
    const std::optional<DMMessage> message = m_controller->model()->message(messageId);
    if (!message)
        return;
    switch (DmMessageDelegate::Action(action)) {
    case DmMessageDelegate::Action::toggleReaction:
        m_controller->toggleReaction(messageId, argument);
        break;
    case DmMessageDelegate::Action::openMenu:
        showMessageActionMenu(messageId);
        break;
    case DmMessageDelegate::Action::retrySend:
        m_controller->retrySend(messageId);
        break;
    case DmMessageDelegate::Action::acceptParty:
    case DmMessageDelegate::Action::declineParty: {
        // The party id and the intent come out of the message content. Content that does not read
        // as an invite yields a default-built one, so there is no empty optional to dereference.
        const DMPartyInvite invite = DMPartyInvite::read(message->content).value_or(DMPartyInvite {});
        if (DmMessageDelegate::Action(action) == DmMessageDelegate::Action::acceptParty)
            m_controller->acceptPartyInvite(invite.partyId, invite.intent);
        else
            m_controller->declinePartyInvite(invite.partyId, invite.intent);
        break;
    }
    case DmMessageDelegate::Action::approveClip:
    case DmMessageDelegate::Action::declineClip: {
        const DMClipRequest request = DMClipRequest::read(message->content).value_or(DMClipRequest {});
        // One call carries both answers: true for approveClip, false for declineClip.
        m_controller->handleClipConsent(
            request.clipId, DmMessageDelegate::Action(action) == DmMessageDelegate::Action::approveClip);
        break;
    }
    }
}

void DmChatScreen::showMessageActionMenu(const QString& messageId)
{
    const std::optional<DMMessage> message = m_controller->model()->message(messageId);
    if (!message)
        return;
    // What is offered depends on the message, the current user and the time, so the list is worked
    // out at each opening.
    const QList<DmMessageAction> actions
        = dmMessageActions(*message, m_controller->model()->currentUserId(), Clock::instance().now());
    QPointer<DmChatScreen> self(this);
    DmMessageOverlay::showActions(this, m_style, actions, [self, messageId](DmMessageAction action) {
        if (!self)
            return;
        // Looked up a second time, as the message can leave the model while the menu is open.
        // Copying therefore takes the content as it is when the user picks, not as it was at the
        // opening.
        const std::optional<DMMessage> chosen = self->m_controller->model()->message(messageId);
        if (!chosen)
            return;
        switch (action) {
        case DmMessageAction::react:
            self->showReactionPicker(messageId);
            break;
        case DmMessageAction::copy:
            QGuiApplication::clipboard()->setText(chosen->content);
            self->showSnackBar(QStringLiteral("Message copied"), DmConversationController::Tone::plain,
                DmConversationController::kCopiedSnackBarMs);
            break;
        case DmMessageAction::edit:
            self->m_controller->enterEditMode(messageId);
            break;
        }
    });
}

void DmChatScreen::showReactionPicker(const QString& messageId)
{
    QPointer<DmChatScreen> self(this);
    DmMessageOverlay::showReactions(this, m_style, [self, messageId](const QString& emoji) {
        if (self)
            self->m_controller->toggleReaction(messageId, emoji);
    });
}

bool DmChatScreen::isAtEnd() const
{
    const QScrollBar* bar = m_list->verticalScrollBar();
    // Four pixels of slack: with a maximum of 500, a value of 496 counts as the end and 495 does
    // not. A list that fits its view has a maximum of 0 and counts as being at its end.
    return bar->value() >= bar->maximum() - 4;
}

bool DmChatScreen::isScrolling() const
{
    return m_scroll->isAnimating();
}

void DmChatScreen::scrollToBottom()
{
    // A history loaded before the screen came up is shown from its end once it does.
    if (!m_started) {
        m_scrollWhenShown = true;
        return;
    }
    // After the next frame, when the new rows have their place.
    QPointer<DmChatScreen> self(this);
    ClockTimer::singleShot(0, this, [self] {
        // By now the screen may be deleted or the list out of sight, for example behind the
        // loading page; no run is started then.
        if (!self || !self->m_list->isVisible())
            return;
        self->m_scrollFrom = self->m_list->verticalScrollBar()->value();
        // Begins again from 0, matching the start position just noted, so a run still under way
        // gives way to one from where the bar stands.
        self->m_scroll->forward(0.0);
    });
}

void DmChatScreen::onMessagesAdded(int, bool atEnd)
{
    // A reader looking at older messages keeps their place.
    if (atEnd && m_wasAtEnd)
        scrollToBottom();
}

void DmChatScreen::showSnackBar(const QString& message, DmConversationController::Tone tone, qint64 durationMs)
{
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(this);
    // Without a messenger around the screen, the message goes to the debug log instead.
    if (!messenger) {
        qDebug().noquote() << "DM_CHAT: " + message;
        return;
    }
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    snackBar.durationMs = durationMs;
    snackBar.backgroundColor
        = tone == DmConversationController::Tone::success ? m_style.approvedSnack : m_style.plainSnack;
    snackBar.textColor = m_style.onAccent;
    messenger->showSnackBar(snackBar);
}

bool DmChatScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A tap on the other user's name opens their profile (one-to-one only: it is watched then).
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QLatin1String("headerName"))
        m_actions->openViewProfile();
    // The release is passed on, so opening the profile does not take the event from the label.
    return QWidget::eventFilter(watched, event);
}

void DmChatScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Back on top: the flag may have changed meanwhile.
    m_controller->followFlag();
    if (!m_started) {
        // Set before the scroll below: were it still false, scrollToBottom() would just note the
        // wish again.
        m_started = true;
        // Only a scroll asked for meanwhile: the demo conversation opens at its start.
        if (m_scrollWhenShown)
            scrollToBottom();
    }
}

void DmChatScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_style.page);
    // The glow lies between the page colour and the scrim. It is centred on the top right corner
    // and reaches 0.9 of the width, 360 on a screen 400 wide.
    QRadialGradient glow(QPointF(width(), 0), width() * 0.9);
    QColor tint = m_style.accent;
    tint.setAlphaF(0.08f);
    glow.setColorAt(0, tint);
    // The outer stop keeps the accent's colour at zero alpha, so the glow fades out without
    // drifting towards another colour.
    tint.setAlphaF(0);
    glow.setColorAt(1, tint);
    p.fillRect(rect(), glow);
    p.fillRect(rect(), m_style.scrim);
    // The normal input is a bar with a hairline along its top; the recording bar draws its own.
    if (m_inputRow->isVisibleTo(this))
        p.fillRect(QRect(0, m_inputBar->y(), width(), 1), m_style.barLine);
}
