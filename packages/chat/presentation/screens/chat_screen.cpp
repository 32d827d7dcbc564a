/*
 * Shows the conversation and turns input into notifier calls. The constructor only builds the
 * widgets; the first show event queues the initialisation, which finds the container, connects to
 * its notifier and starts it. From then on each stateChanged runs render, which redraws the
 * banner, messages, page and input from the notifier's state. Sending goes the other way: the text
 * goes to the notifier, and the new message comes back through render before a queued scroll moves
 * to the end.
 */
#include "packages/chat/presentation/screens/chat_screen.h"

#include "packages/chat/presentation/providers/chat_notifier.h"
#include "packages/chat/presentation/providers/chat_providers.h"
#include "packages/chat/presentation/widgets/chat_module_style.h"
#include "packages/chat/presentation/widgets/message_bubble.h"
#include "packages/chat/presentation/widgets/streaming_message_bubble.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr qint64 kScrollMs = 300;

// These values are used as indexes into m_body, so they must match the order in which the
// constructor adds the pages.
enum BodyPage { LoadingPage = 0, EmptyPage = 1, ListPage = 2 };

// Equal stretches above and below hold the content in the middle. The page takes over the content
// but has no parent itself until the caller adds it somewhere.
QWidget* centred(QWidget* content)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

// The widget's background and text in these colours.
void paintWith(QWidget* widget, const QColor& background, const QColor& text = {})
{
    // A plain child widget does not fill its background by default, so the Window colour would not
    // show without this. An invalid text colour, the default, leaves the present one in place.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    if (text.isValid())
        palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

void setTextColour(QWidget* widget, const QColor& text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

} // namespace

// Touches no notifier, because the container may have to be looked up through ancestors that the
// screen gets only later.
ChatScreen::ChatScreen(ChatProviderContainer* container, QWidget* parent)
    : QWidget(parent)
    , m_container(container)
    , m_controller(new TextEditingController(QString(), this))
    , m_scroll(new AnimationController(kScrollMs, this))
{
    setObjectName(QStringLiteral("ChatScreen"));
    const ChatModuleStyle& style = ChatModuleStyle::standard();
    paintWith(this, style.background);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* appBar = plainLabel(QStringLiteral("Chat with Talvio"));
    appBar->setObjectName(QStringLiteral("appBarTitle"));
    appBar->setFixedHeight(style.appBarHeight);
    appBar->setContentsMargins(16, 0, 16, 0);
    paintWith(appBar, style.appBar, style.onAppBar);
    QFont appBarFont = appBar->font();
    appBarFont.setPixelSize(style.appBarFontSize);
    appBar->setFont(appBarFont);
    root->addWidget(appBar);

    m_errorBanner = new QWidget;
    m_errorBanner->setObjectName(QStringLiteral("errorBanner"));
    paintWith(m_errorBanner, style.errorBanner);
    auto* banner = new QHBoxLayout(m_errorBanner);
    banner->setContentsMargins(16, 8, 8, 8);
    banner->addWidget(new MaterialIconView(MaterialIcon::error_outline, 20, style.errorIcon));
    m_errorText = plainLabel();
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setWordWrap(true);
    setTextColour(m_errorText, style.errorText);
    banner->addWidget(m_errorText, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("closeError"));
    close->setText(QStringLiteral("✕"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    // The notifier is null until the screen has initialised. The banner is not hidden here:
    // clearing the error publishes a state, and render hides it.
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_notifier)
            m_notifier->clearError();
    });
    banner->addWidget(close);
    m_errorBanner->hide();
    root->addWidget(m_errorBanner);

    m_body = new QStackedWidget;
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(new CircularProgressIndicator(style.accent), 0, Qt::AlignHCenter);
    auto* loadingText = plainLabel(QStringLiteral("Initializing chat session..."));
    loadingText->setObjectName(QStringLiteral("loadingText"));
    loadingLayout->addWidget(loadingText, 0, Qt::AlignHCenter);
    m_body->addWidget(loading);
    auto* emptyText = plainLabel(QStringLiteral("Start chatting with Talvio AI!"));
    emptyText->setObjectName(QStringLiteral("emptyText"));
    m_body->addWidget(centred(emptyText));

    m_scrollArea = new QScrollArea;
    m_scrollArea->setObjectName(QStringLiteral("messageList"));
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listContent = new QWidget;
    m_list = new QVBoxLayout(listContent);
    m_list->setContentsMargins(16, 16, 16, 16);
    m_list->setSpacing(0);
    // A single bubble is reused for every streaming reply. It is added before any message, and
    // messages are later inserted at their own index, so it always stays below them, with the
    // stretch filling the space beneath.
    m_streamingBubble = new StreamingMessageBubble;
    m_streamingBubble->hide();
    m_list->addWidget(m_streamingBubble);
    m_list->addStretch(1);
    m_scrollArea->setWidget(listContent);
    m_body->addWidget(m_scrollArea);
    m_body->setCurrentIndex(EmptyPage);
    root->addWidget(m_body, 1);

    auto* inputRow = new QWidget;
    inputRow->setObjectName(QStringLiteral("inputRow"));
    paintWith(inputRow, style.inputRow);
    auto* shadow = new QGraphicsDropShadowEffect(inputRow);
    shadow->setBlurRadius(10);
    // The negative offset throws the shadow upwards, over the message area.
    shadow->setOffset(0, -2);
    shadow->setColor(style.inputRowShadow);
    inputRow->setGraphicsEffect(shadow);
    auto* input = new QHBoxLayout(inputRow);
    input->setContentsMargins(16, 12, 16, 12);
    input->setSpacing(8);
    AppTextField::Options options;
    options.hint = QStringLiteral("Type your message...");
    options.textInputAction = TextInputAction::send;
    // Submitting from the field and pressing the button take the same path, so the blank check
    // applies to both.
    options.onSubmitted = [this](const QString&) { sendMessage(); };
    m_field = new AppTextField(m_controller, options);
    m_field->setObjectName(QStringLiteral("messageField"));
    input->addWidget(m_field, 1);
    m_sendButton = new AppButton(
        QStringLiteral("Send"), [this] { sendMessage(); }, false, false, ButtonSize::medium);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    input->addWidget(m_sendButton, 0, Qt::AlignVCenter);
    root->addWidget(inputRow);

    // Moves from the saved start towards the end: with a start of 200, a maximum of 1000 and an
    // eased value of 0.5, the bar goes to 600. The maximum is read at every step, so the target
    // follows content that grows during the scroll.
    connect(m_scroll, &AnimationController::valueChanged, this, [this](double t) {
        QScrollBar* bar = m_scrollArea->verticalScrollBar();
        const double eased = Curves::easeOut.transform(t);
        bar->setValue(m_scrollFrom + static_cast<int>((bar->maximum() - m_scrollFrom) * eased));
    });
}

ChatScreen::~ChatScreen() = default;

// Also null once the notifier has been destroyed, since the QPointer clears itself.
ChatNotifier* ChatScreen::notifier() const
{
    return m_notifier;
}

void ChatScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears, so the flag keeps hiding and showing the
    // screen from starting a second initialisation.
    if (m_initScheduled)
        return;
    m_initScheduled = true;
    // After the first frame has been drawn.
    QMetaObject::invokeMethod(this, &ChatScreen::initializeAfterFirstFrame, Qt::QueuedConnection);
}

void ChatScreen::initializeAfterFirstFrame()
{
    if (m_initialized)
        return;
    // A container passed in wins; without one, or if it has since been destroyed, the ancestors
    // are searched.
    ChatProviderContainer& container = m_container ? *m_container : ChatProviderContainer::of(this);
    m_notifier = &container.chatState();
    // Connected before initialize, which publishes the loading state during the call itself,
    // before its first wait.
    connect(m_notifier, &ChatNotifier::stateChanged, this, &ChatScreen::render);
    m_notifier->initialize();
    m_initialized = true;
    render();
}

void ChatScreen::render()
{
    if (!m_notifier)
        return;
    const ChatState& state = m_notifier->state();
    // The banner is separate from the pages, so an error can appear above the messages without
    // replacing them.
    m_errorBanner->setVisible(state.error.has_value());
    m_errorText->setText(state.error.value_or(QString()));

    renderMessages();
    // The streaming bubble sits on the list page. It can be seen during a reply because the user's
    // own message has already made the list non-empty.
    m_streamingBubble->setVisible(state.isStreaming);
    m_streamingBubble->setText(state.currentStreamingText);
    // Loading comes first, so it hides messages that are already there.
    if (state.isLoading)
        m_body->setCurrentIndex(LoadingPage);
    else if (state.messages.isEmpty())
        m_body->setCurrentIndex(EmptyPage);
    else
        m_body->setCurrentIndex(ListPage);

    // Input is blocked while loading and while a reply streams, but only streaming shows the
    // button's own loading look.
    const bool busy = state.isLoading || state.isStreaming;
    m_field->setFieldEnabled(!busy);
    m_sendButton->setIsDisabled(busy);
    m_sendButton->setLoading(state.isStreaming);
}

void ChatScreen::renderMessages()
{
    // Compares from the start and stops at the first difference. With A, B shown and A, C, D
    // wanted, A stays, B is deleted, and C and D are inserted at 1 and 2. An appended message
    // therefore creates just one bubble.
    const QList<Message>& messages = m_notifier->state().messages;
    // Bubbles that still show the same messages stay; the rest are made anew.
    qsizetype same = 0;
    while (same < m_bubbles.size() && same < messages.size() && m_bubbles.at(same)->message() == messages.at(same))
        ++same;
    // Deleting a bubble also takes it out of the layout. Working from the end keeps the layout
    // positions of the remaining bubbles equal to their list indexes.
    while (m_bubbles.size() > same)
        delete m_bubbles.takeLast();
    for (qsizetype i = same; i < messages.size(); ++i) {
        auto* bubble = new MessageBubble(messages.at(i));
        // A new bubble needs the width now, as resizeEvent only reaches bubbles that exist when
        // the size changes.
        bubble->setScreenWidth(width());
        // Index i places the bubble after the earlier messages and ahead of the streaming bubble.
        m_list->insertWidget(static_cast<int>(i), bubble);
        m_bubbles.append(bubble);
    }
}

void ChatScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A bubble's widest is a share of the whole screen.
    m_streamingBubble->setScreenWidth(width());
    for (MessageBubble* bubble : std::as_const(m_bubbles))
        bubble->setScreenWidth(width());
}

void ChatScreen::sendMessage()
{
    const QString text = m_controller->text().trimmed();
    // Blank text stays in the field, and nothing is sent before the notifier exists.
    if (text.isEmpty() || !m_notifier)
        return;
    // The coroutine runs at once up to its first wait, so with a session present the state change
    // and render have already happened when this returns. The task itself is not awaited.
    m_notifier->sendMessage(text);
    m_controller->clear();
    // After the next frame, once the new message is laid out.
    QMetaObject::invokeMethod(this, &ChatScreen::scrollToEnd, Qt::QueuedConnection);
}

void ChatScreen::scrollToEnd()
{
    // The loading and empty pages have nothing to scroll.
    if (m_body->currentIndex() != ListPage)
        return;
    // Saved once per run, because the animation handler measures each step from this fixed start
    // and not from the moving bar.
    m_scrollFrom = m_scrollArea->verticalScrollBar()->value();
    m_scroll->forward(0.0);
}
