#include "app/features/chat/chat_home_screen.h"

#include "app/core/design/scroll_controller.h"
#include "app/features/chat/chat_home_state.h"
#include "app/features/chat/chat_home_style.h"
#include "app/features/chat/chat_input_field.h"
#include "app/features/chat/chat_message_list_view.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ChatHomeScreen::ChatHomeScreen(QString sessionId, QString sessionMessage, QWidget* parent)
    : QWidget(parent)
    , m_state(new ChatHomeState(std::move(sessionId), std::move(sessionMessage), this))
{
    const ChatHomeStyle style = ChatHomeStyle::current();
    m_state->start();

    m_title = new QLabel(QStringLiteral("Talvio"), this);
    m_speaker = new RoundIconButton(
        MaterialIcon::check_circle_outline, 22, 40, style.iconActive, [this] { m_state->toggleSpeakReplies(); }, this);
    m_speaker->setToolTip(QStringLiteral("Speak replies"));
    m_list = new ChatMessageListView(
        m_state->scrollController(), [this](int index) { m_state->retry(index); }, this);
    m_pendingImage = new QLabel(this);
    m_removeImage = new RoundIconButton(
        MaterialIcon::close, 18, 32, style.icon, [this] { m_state->clearPendingImage(); }, this);
    m_input = new ChatInputField(
        m_state->textController(),
        [this](int key, Qt::KeyboardModifiers modifiers) { return m_state->handleEditorKey(key, modifiers, true); },
        this);
    m_mic = new RoundIconButton(
        MaterialIcon::mic, 24, 44, style.icon, [this] { m_state->toggleVoiceMode(); }, this);
    m_send = new FilledButton(
        QStringLiteral("Send"), [this] { m_state->sendCurrentMessage(QStringLiteral("send_button")); },
        style.sendButton, this);
    m_loading = new CircularProgressIndicator(style.iconActive, 4.0, 36.0, this);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(style.sideMargin, 12, style.sideMargin, 4);
    header->addWidget(m_title);
    header->addStretch();
    header->addWidget(m_speaker);
    auto* imageRow = new QHBoxLayout;
    imageRow->setContentsMargins(style.sideMargin, 0, style.sideMargin, 0);
    imageRow->addWidget(m_pendingImage, 1);
    imageRow->addWidget(m_removeImage);
    auto* inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(style.sideMargin, 8, style.sideMargin, 16);
    inputRow->setSpacing(8);
    inputRow->addWidget(m_mic, 0, Qt::AlignBottom);
    inputRow->addWidget(m_input, 1);
    inputRow->addWidget(m_send, 0, Qt::AlignBottom);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(m_list, 1);
    column->addWidget(m_loading, 0, Qt::AlignHCenter);
    column->addLayout(imageRow);
    column->addLayout(inputRow);
    m_input->setMaximumHeight(120);

    connect(m_state, &ChatHomeState::changed, this, &ChatHomeScreen::render);
    connect(m_state, &ChatHomeState::replyGrew, this,
        [this](int index) { m_list->updateMessage(index, m_state->chatsMessages().value(index)); });
    connect(m_state, &ChatHomeState::scrollRequested, this, [this](bool, int) { m_list->scrollToEnd(); });
    setAutoFillBackground(true);
    applyStyle();
    render();
    m_input->setFocus();
}

ChatHomeScreen::~ChatHomeScreen()
{
    m_state->dispose();
}

void ChatHomeScreen::render()
{
    m_list->setMessages(m_state->chatsMessages());
    m_loading->setVisible(m_state->isLoadingPlaceholder());
    const ChatHomeStyle style = ChatHomeStyle::current();
    m_speaker->setIcon(m_state->speakReplies() ? MaterialIcon::check_circle_outline : MaterialIcon::cancel);
    m_speaker->setToolTip(m_state->speakReplies() ? QStringLiteral("Speak replies") : QStringLiteral("Replies muted"));
    const bool recording = m_state->isVoiceInput();
    m_mic->setIcon(recording ? MaterialIcon::stop : MaterialIcon::mic);
    m_mic->setColor(recording || m_state->isTranscribing() ? style.iconActive : style.icon);
    const std::optional<QString>& image = m_state->pendingImage();
    m_pendingImage->setVisible(image.has_value());
    m_removeImage->setVisible(image.has_value());
    if (image)
        m_pendingImage->setText(QFileInfo(*image).fileName());
}

void ChatHomeScreen::applyStyle()
{
    const ChatHomeStyle style = ChatHomeStyle::current();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, style.page);
    setPalette(palette);
    m_title->setFont(style.title.font());
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(style.title.color)));
    m_pendingImage->setFont(style.pendingText.font());
    m_pendingImage->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(style.pendingText.color)));
    m_input->applyStyle(style);
}
