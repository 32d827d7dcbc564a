/*
 * Builds a sheet from a stack of two pages, the message list and the empty text, with an input bar
 * beneath. The sheet keeps no chat state of its own: edits and sends go to the ChatFeature, and
 * its signals bring the field and the visible page up to date. The constructor raises isChatOpen
 * and the destructor lowers it, and onOpenChanged is called after each change so that it finds the
 * new value.
 */
#include "app/features/call/in_call/chat_history_sheet.h"

#include "app/core/navigation/navigator.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/chat_message_list.h"
#include "app/features/call/in_call/in_call_parts.h"
#include "app/features/call/in_call/in_call_style.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/brand_colors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

ChatHistorySheet::ChatHistorySheet(
    ChatFeature& chat, QString localName, std::function<void()> onOpenChanged, QWidget* parent)
    : InCallSheet(true, { .initial = 0.75 }, parent)
    , m_chat(chat)
    , m_chatAlive(&chat)
    , m_onOpenChanged(std::move(onOpenChanged))
{
    const InCallStyle& style = InCallStyle::standard();
    // The room's shortcuts act while its sheets are open: the field takes the keys once clicked.
    Navigator::setFocusesFirstField(this, false);
    content()->addWidget(InCallParts::header(InCallIcon::history, QStringLiteral("Chat History"), this));

    m_middle = new QStackedWidget(this);
    // Without a last count the list shows every record; 12 is the gap between its rows.
    m_list = new ChatMessageList(chat, std::move(localName), false, std::nullopt, 12, m_middle);
    m_empty = InCallParts::emptyState(
        QStringLiteral("No messages yet"), QStringLiteral("Messages will appear here during your call"), m_middle);
    m_middle->addWidget(m_list);
    m_middle->addWidget(m_empty);
    content()->addWidget(m_middle, 1);

    auto* input = new QHBoxLayout;
    input->setSpacing(10);
    m_field = new QLineEdit(m_chat.input(), this);
    m_field->setPlaceholderText(QStringLiteral("Message..."));
    m_field->setFont(style.sheetBody.font());
    m_field->setMinimumHeight(40);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 20px; "
                                          "padding: 0 16px; }")
                               .arg(cssColor(style.sheetField), cssColor(style.sheetText)));
    QAbstractButton* send = InCallParts::sendButton(36, this);
    input->addWidget(m_field, 1);
    input->addWidget(send);
    content()->addLayout(input);

    // This field reports no typing; its text is the chat's shared input.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_chat.setInput(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_chat.sendChatMessage(); });
    connect(send, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::lightImpact();
        m_chat.sendChatMessage();
    });
    // textEdited fires for the user's edits and not for setText, so this does not run back into
    // setInput. The comparison keeps the cursor in place: each keystroke returns here with equal
    // text, and setText would move the cursor to the end.
    connect(&m_chat, &ChatFeature::inputChanged, this, [this] {
        if (m_field->text() != m_chat.input())
            m_field->setText(m_chat.input());
    });
    connect(&m_chat, &ChatFeature::messagesChanged, this, &ChatHistorySheet::refresh);
    // The signal reports later changes, so the records already there need this first call.
    refresh();

    m_chat.isChatOpen = true;
    if (m_onOpenChanged)
        m_onOpenChanged();
}

ChatHistorySheet::~ChatHistorySheet()
{
    // m_chat is a plain reference and dangles once the feature is gone. The QPointer is null by
    // then, and neither the flag nor the room's callback may be touched.
    if (!m_chatAlive)
        return;
    m_chat.isChatOpen = false;
    if (m_onOpenChanged)
        m_onOpenChanged();
}

bool ChatHistorySheet::showsEmptyText() const
{
    return m_middle->currentWidget() == m_empty;
}

void ChatHistorySheet::refresh()
{
    m_middle->setCurrentWidget(m_chat.messages().isEmpty() ? m_empty : static_cast<QWidget*>(m_list));
}
