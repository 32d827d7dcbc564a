/*
 * Builds the chat page around one ChatHomeState: the message list, the logo of an empty chat, the
 * bottom bar, the side drawer and the loading overlay. Taps become calls on the state; its changed
 * signal leads to render(), which pushes the whole state into the widgets again. Sheets, dialogs
 * and pickers are coroutines that wait for the user, and the page may be gone when they resume, so
 * those that go on to use it check a QPointer first. A long press on a message runs through such a
 * chain: the state admits it, a sheet returns the action, and deleting or reporting opens a dialog
 * of its own.
 */
#include "app/features/chat/chat_home_screen.h"

#include "app/core/design/drawer_scaffold.h"
#include "app/core/design/focus_node.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/random/random_source.h"
#include "app/features/chat/chat_attachment_picker.h"
#include "app/features/chat/chat_bottom_bar.h"
#include "app/features/chat/chat_home_state.h"
#include "app/features/chat/chat_home_style.h"
#include "app/features/chat/chat_info_sheet.h"
#include "app/features/chat/chat_message_actions_sheet.h"
#include "app/features/chat/chat_message_list_view.h"
#include "app/features/chat/chat_session_loading_overlay.h"
#include "app/features/chat/report_pop_up.h"
#include "app/platform/image_picker_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/exception_text.h"
#include "app/widgets/common_functions.h"
#include "app/widgets/macos_camera_capture_dialog.h"
#include "app/widgets/modals/base_dialog.h"
#include "app/widgets/talvio_logo_widget.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The chat behind the report dialog is blurred this much.
constexpr double kReportBlurSigma = 5;
// What the photo library's pick is sent as.
constexpr ImagePickOptions kPickedImageOptions { .maxWidth = 1920, .maxHeight = 1920, .imageQuality = 85 };
} // namespace

ChatHomeScreen::ChatHomeScreen(QString sessionId, QString sessionMessage, QWidget* parent)
    : QWidget(parent)
    , m_state(new ChatHomeState(std::move(sessionId), std::move(sessionMessage), this))
    , m_random(RandomSource::system())
{
    const ChatHomeStyle style = ChatHomeStyle::current();
    m_state->start();
    m_state->setFocusReturnAllowed([this] { return mayTakeFocusBack(); });

    // The inner page (list, logo, bars) under its end drawer; the loading overlay lies above both.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("chatInnerPage"));
    m_scaffold = new DrawerScaffold(
        page, [this] { return AppNavigator::buildSideMenu(this); }, this);
    // Some of these callbacks start a coroutine and drop its task. A QCoro::Task runs at once up
    // to its first wait and carries on without anyone holding it.
    m_list = new ChatMessageListView(m_state,
        ChatMessageListView::Actions {
            .retry = [this](int index) { m_state->retry(index); },
            .longPress = [this](int index) { handleMessageLongPress(index); },
            .logoTap = [this] { showTalvioInfo(); },
            .speakerTap = [this] { m_state->toggleSpeakReplies(); },
            .tapped = [this] { m_state->onListTapped(); },
        },
        page);
    m_emptyLogo = new TalvioLogoWidget(
        style.emptyLogoSize, true, style.onAccent, style.accent, false, [this] { startConversationWithPrompt(); },
        RandomSource::system(), page);
    m_emptyLogo->setObjectName(QStringLiteral("talvio_logo_hero_centered"));
    m_emptyLogo->setCursor(Qt::PointingHandCursor);
    m_emptyLogo->setToolTip(QStringLiteral("Start a conversation"));
    // The controller and the focus node belong to the state's side, so the page can fill or focus
    // the input without reaching into the bar. The send button and Enter lead to the same call and
    // differ just in the source they name.
    m_bottomBar = new ChatBottomBar(m_state->textController(), m_state->focusNode(),
        ChatBottomBarActions {
            .attach = [this] { showAttachmentPicker(); },
            .microphone = [this] { m_state->toggleVoiceMode(); },
            .keyboard = [this] { toggleKeyboard(); },
            .close = [this] { closeTextInput(); },
            .send = [this] { m_state->sendCurrentMessage(QStringLiteral("send_button")); },
            .submit = [this] { m_state->sendCurrentMessage(QStringLiteral("keyboard_enter")); },
            .removeImage = [this] { m_state->clearPendingImage(); },
        },
        page);
    m_overlay = new ChatSessionLoadingOverlay(this);

    connect(m_state, &ChatHomeState::changed, this, &ChatHomeScreen::render);
    // Goes straight to the list, so a growing reply does not cost a full render().
    connect(m_state, &ChatHomeState::replyGrew, m_list, &ChatMessageListView::scheduleUpdate);
    connect(m_state, &ChatHomeState::scrollRequested, m_list, [this](bool, int) { m_list->scrollToEnd(); });
    // Nothing was connected while start() ran, so whatever it changed is brought to the screen by
    // this call.
    render();
    // The desktop counts as a large screen: the input is ready as soon as the page shows.
    focusInputLater();
}

// Disposes of the state while the child widgets still exist. The state is itself a child object
// and is deleted after this body, by the base class.
ChatHomeScreen::~ChatHomeScreen()
{
    m_state->dispose();
}

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. The list must not be empty, because startConversationWithPrompt indexes into it.
const QStringList& ChatHomeScreen::randomQuestions()
{
    static const QStringList questions = {
        QStringLiteral("What's the most interesting thing you learned recently?"),
        QStringLiteral("If you could have dinner with anyone from history, who would it be?"),
        QStringLiteral("What's a problem you're trying to solve right now?"),
        QStringLiteral("What would you do if you had an extra hour every day?"),
        QStringLiteral("What's something you believe that most people disagree with?"),
        QStringLiteral("What skill do you wish you had?"),
        QStringLiteral("If you could relive one day of your life, which would it be?"),
        QStringLiteral("What's the best advice you've ever received?"),
        QStringLiteral("What are you really passionate about?"),
        QStringLiteral("What's a book or movie that changed your perspective?"),
        QStringLiteral("If you could master any subject instantly, what would it be?"),
        QStringLiteral("What's something you've always wanted to try but haven't yet?"),
        QStringLiteral("What does success mean to you?"),
        QStringLiteral("What's the most beautiful thing you've ever seen?"),
        QStringLiteral("If you could solve one world problem, what would it be?"),
        QStringLiteral("What's your biggest 'what if' in life?"),
        QStringLiteral("What makes you feel most alive?"),
        QStringLiteral("If you could live anywhere in the world, where would it be?"),
        QStringLiteral("What's something you're grateful for today?"),
        QStringLiteral("What's the best decision you've ever made?"),
        QStringLiteral("What would your perfect day look like?"),
        QStringLiteral("What's a question you wish people would ask you?"),
        QStringLiteral("If you could go back and give your younger self advice, what would it be?"),
        QStringLiteral("What's something you want to learn more about?"),
        QStringLiteral("What's your idea of a perfect conversation?"),
        QStringLiteral("What motivates you to keep going when things get tough?"),
        QStringLiteral("What's a goal you're working towards?"),
        QStringLiteral("If you had unlimited resources, what would you create?"),
        QStringLiteral("What's something that always makes you smile?"),
        QStringLiteral("What's the most important lesson life has taught you?"),
    };
    return questions;
}

// Replaces the source that picks the opening question; the logo was given its own and is not
// affected. It must not be null, as the pick dereferences it unchecked.
void ChatHomeScreen::setRandomSource(std::unique_ptr<RandomSource> random)
{
    m_random = std::move(random);
}

// Sets everything from the state and keeps no record of what changed, so it can run any number of
// times. The children have to cope with being given the same values again, as the bottom bar does
// by comparing them.
void ChatHomeScreen::render()
{
    const bool empty = m_state->chatsMessages().isEmpty();
    m_list->refresh();
    m_list->setVisible(!empty);
    m_emptyLogo->setVisible(empty);
    m_emptyLogo->setFastSpin(m_state->isVoiceInput());
    // The side menu can be pulled out only while there is no conversation to scroll.
    m_scaffold->setDragEnabled(empty);
    m_bottomBar->setState(
        m_state->isTextInputMode(), m_state->isVoiceInput(), m_state->isTranscribing(), m_state->pendingImage());
    m_overlay->setShown(m_state->isResuming());
    // The bar's size hint grows and shrinks with the picture row, so a state change can move
    // things as well as a resize.
    place();
}

void ChatHomeScreen::place()
{
    const ChatHomeStyle style = ChatHomeStyle::current();
    m_scaffold->setGeometry(rect());
    // The list fills the whole page and runs on behind the bar, which is why the bar is raised
    // above it below.
    m_list->setGeometry(rect());
    const int barHeight = m_bottomBar->sizeHint().height();
    m_bottomBar->setGeometry(0, height() - barHeight, width(), barHeight);
    m_bottomBar->raise();
    const QSize logo = m_emptyLogo->sizeHint();
    // Centres the logo in the space above the list's bottom inset: with a height of 800 and an
    // inset of 100 the middle is 350, and a logo 200 high starts at 250.
    const int middle = static_cast<int>((height() - style.listBottom) / 2);
    m_emptyLogo->setGeometry((width() - logo.width()) / 2, middle - logo.height() / 2, logo.width(), logo.height());
    m_overlay->setGeometry(rect());
    if (m_overlay->isVisible())
        m_overlay->raise();
}

void ChatHomeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool ChatHomeScreen::isEndDrawerOpen() const
{
    return m_scaffold->isEndDrawerOpen();
}

void ChatHomeScreen::closeEndDrawer()
{
    m_scaffold->closeEndDrawer();
}

// Takes one step back per press: an open drawer closes first, and the page itself is left on a
// later press. It returns true even when there is nothing to pop, so the press counts as handled
// in each case.
bool ChatHomeScreen::onBackPressed()
{
    qDebug().noquote() << "[ChatHome] Back pressed";
    if (m_scaffold->isEndDrawerOpen()) {
        m_scaffold->closeEndDrawer();
        return true;
    }
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->canPop())
        navigator->pop();
    return true;
}

void ChatHomeScreen::keyPressEvent(QKeyEvent* event)
{
    // As onBackPressed() returns true on each path, Escape ends here and other keys go on to the
    // base class.
    if (event->key() == Qt::Key_Escape && onBackPressed()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ChatHomeScreen::mayTakeFocusBack() const
{
    // Given up to nothing, or to a control of this page. Not taken from a widget elsewhere (a
    // field, or a route on top that took the keyboard): what is typed there would land in this
    // input, and Enter would send it to the companion.
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf() stays within one window, so a focused widget in a separate dialog window
    // counts as elsewhere, even if the dialog is a child of this page.
    return !focus || focus == this || isAncestorOf(focus);
}

void ChatHomeScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ChatHomeStyle::current().body);
}

// Asks through the focus node after a delay. If the text bar is still hidden by then, it drops the
// request and takes the focus when it is shown, so a call in voice mode does no harm. The page may
// be destroyed during the delay, hence the QPointer.
void ChatHomeScreen::focusInputLater()
{
    QPointer<ChatHomeScreen> self(this);
    Clock::instance().schedule(kFocusDelayMs, this, [self] {
        if (self && self->m_state->focusNode())
            self->m_state->focusNode()->requestFocus();
    });
}

void ChatHomeScreen::toggleKeyboard()
{
    // The state turns voice mode off when the text input opens.
    m_state->toggleTextInputMode();
    // Read after the toggle, so it tells which way the toggle went; closing the input asks for no
    // focus.
    if (m_state->isTextInputMode())
        focusInputLater();
}

// Closing also drops the attached picture, so the bar does not reopen with it. The typed text is
// not cleared here.
void ChatHomeScreen::closeTextInput()
{
    m_state->closeTextInputMode();
    m_state->clearPendingImage();
}

// Puts a random question into the input and opens it; nothing is sent until the user does so. The
// text is set first, so that the bar already holds it when it opens. With 30 questions the index
// has to lie between 0 and 29.
void ChatHomeScreen::startConversationWithPrompt()
{
    const QStringList& questions = randomQuestions();
    const QString question = questions.at(m_random->nextInt(static_cast<int>(questions.size())));
    m_state->textController()->setText(question);
    m_state->openTextInputMode();
}

QCoro::Task<> ChatHomeScreen::showTalvioInfo()
{
    const QString name = QStringLiteral("talvio_info");
    co_await ChatSheetFrame::show(this, new ChatInfoSheet, name);
}

QCoro::Task<> ChatHomeScreen::handleMessageLongPress(int index)
{
    // The state may refuse the press, and then no sheet opens.
    if (!m_state->beginMessageActions(index))
        co_return;
    // A copy, because the list can change while the sheet is open. The saved flag and the text to
    // copy are those the user saw when pressing.
    const ChatDisplayMessagesResponse message = m_state->chatsMessages().at(index);
    QPointer<ChatHomeScreen> self(this);
    const QString name = QStringLiteral("message_actions");
    const QVariant chosen = co_await ChatSheetFrame::show(this, new ChatMessageActionsSheet(message), name);
    // The page is checked first, since m_state is reached through it. An invalid value means that
    // the sheet was closed without a choice.
    if (!self || !chosen.isValid() || !m_state->isMounted())
        co_return;
    // The sheet hands its choice back as the enum's integer value.
    const auto action = static_cast<ChatHomeState::MessageAction>(chosen.toInt());
    // Tracked before the action runs, so a deletion that is cancelled in the next dialog is
    // tracked too.
    m_state->trackMessageAction(index, action, message.saved);
    switch (action) {
    case ChatHomeState::MessageAction::reportResponse:
        co_await handleReportAction(index);
        break;
    case ChatHomeState::MessageAction::deleteMessage:
        co_await confirmDeleteMessage(index);
        break;
    case ChatHomeState::MessageAction::toggleSave:
        // Asks for the opposite of the flag in the copy: a message that was saved at the press is
        // sent with false.
        co_await m_state->handleSaveAction(index, !message.saved);
        break;
    case ChatHomeState::MessageAction::copyText:
        if (const std::optional<QString> text = ChatHomeState::messageCopyText(message))
            m_state->handleCopyAction(*text);
        break;
    }
}

QCoro::Task<> ChatHomeScreen::confirmDeleteMessage(int index)
{
    QPointer<ChatHomeScreen> self(this);
    // Closes the dialog with the answer as the route's result, which the co_await below receives.
    // The buttons can be pressed long after this line, so the page is checked again at that
    // moment.
    auto closeWith = [self](bool confirmed) {
        if (self) {
            if (Navigator* navigator = Navigator::of(self))
                navigator->pop(confirmed);
        }
    };
    // Named first: GCC 12 mishandles these temporaries inside a co_await.
    const QString title = QStringLiteral("Delete Message");
    const QString text = QStringLiteral("Are you sure you want to delete this message?");
    QList<DialogAction> actions;
    actions.append(DialogAction(QStringLiteral("Cancel"), [closeWith] { closeWith(false); }));
    actions.append(DialogAction(
        QStringLiteral("Delete"), [closeWith] { closeWith(true); }, true, true));
    const QVariant confirmed = co_await BaseDialog::show(this, title, text, nullptr, actions);
    // An invalid QVariant reads as false, so a dialog closed without an answer deletes nothing.
    if (!self || !confirmed.toBool())
        co_return;
    co_await m_state->deleteMessage(index);
}

// Once beginReport() has given an id the report is open, and each way out has to end it: with the
// form's result when it is submitted, or with nullopt when there is no navigator or the form is
// closed in another way.
QCoro::Task<> ChatHomeScreen::handleReportAction(int index)
{
    const std::optional<QString> id = m_state->beginReport(index);
    if (!id)
        co_return;
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        // No form can be shown, but the report has already begun. Left open, it would keep replies
        // from being spoken.
        m_state->endReport(std::nullopt);
        co_return;
    }
    QPointer<ChatHomeScreen> self(this);
    auto* form = new ReportPopUp(
        *id,
        [self](const QString& result) {
            // The form closes its own dialog before it reports.
            if (self)
                self->m_state->endReport(result);
        },
        [self] {
            // Cancel: closed without a result, as by Escape.
            if (self) {
                // Popping without a value makes closedWith differ from kSubmitted, so the check
                // after the wait ends the report.
                if (Navigator* navigator = Navigator::of(self))
                    navigator->pop();
            }
        });
    PopupRouteOptions options;
    options.barrierColor = argb(AppColors::reportBarrier);
    // A tap beside the form does not close it, so a report being written is not lost by a stray
    // tap.
    options.barrierDismissible = false;
    options.backdropBlurSigma = kReportBlurSigma;
    const RouteSettings settings { QStringLiteral("report_response"), {} };
    // Resumes when the form's route is closed. The isReportOpen() test below keeps a report that
    // has already ended from being ended a second time.
    const QVariant closedWith = co_await navigator->pushPopup(form, options, settings);
    // A submitted report ends when its result comes; a form closed otherwise (Cancel, or Escape,
    // which closes the top route) ends it at once, so replies are spoken again.
    if (self && closedWith != QVariant(QString::fromLatin1(ReportPopUp::kSubmitted)) && self->m_state->isReportOpen())
        self->m_state->endReport(std::nullopt);
}

QCoro::Task<> ChatHomeScreen::showAttachmentPicker()
{
    if (!m_state->isMounted())
        co_return;
    QPointer<ChatHomeScreen> self(this);
    // Each source closes the sheet first, then asks for its picture.
    const auto closeThen = [self](QCoro::Task<> (ChatHomeScreen::*next)()) {
        // Runs when a source is tapped, which may be much later, so the page is checked here and
        // not just when the callback is made.
        return [self, next] {
            if (!self)
                return;
            // The pop has to come before the next step: it closes the top route, which must still
            // be the sheet and not something the picker has opened.
            if (Navigator* navigator = Navigator::of(self))
                navigator->pop();
            (self->*next)();
        };
    };
    co_await ChatAttachmentPicker::show(this, closeThen(&ChatHomeScreen::pickFromCamera),
        closeThen(&ChatHomeScreen::pickFromCamera), closeThen(&ChatHomeScreen::pickFromLibrary));
}

QCoro::Task<> ChatHomeScreen::pickFromLibrary()
{
    QPointer<ChatHomeScreen> self(this);
    std::optional<QString> picked;
    bool failed = false;
    // The callback that starts this coroutine drops its task, so an exception let through would
    // reach no caller. It is logged and kept as a flag, and the toast waits until the page is
    // known to exist.
    try {
        const QString method = QStringLiteral("pickImage");
        // A JPEG scaled to fit 1920 x 1920 at quality 85; a file that is no picture fails here.
        const std::optional<QString> path
            = co_await PluginRegistry::instance().require<ImagePickerPlugin>(method).pickImage(kPickedImageOptions);
        // No path, or an empty one, counts as no pick: no toast appears and a picture attached
        // earlier stays.
        if (path && !path->isEmpty())
            picked = path;
    } catch (...) {
        qDebug().noquote() << "[ChatHome] Picking an image failed:" << exceptionText(std::current_exception());
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        CommonFunction::showToast(QStringLiteral("Failed to pick image"));
    else if (picked)
        m_state->setPendingImage(*picked);
}

QCoro::Task<> ChatHomeScreen::pickFromCamera()
{
    QPointer<ChatHomeScreen> self(this);
    const std::optional<QString> path = co_await MacOSCameraCaptureDialog::show(this);
    // Without a path from the dialog, a picture attached earlier stays as it is.
    if (self && path && !path->isEmpty())
        m_state->setPendingImage(*path);
}
