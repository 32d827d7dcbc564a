/*
 * Offers the actions that fit one message and closes with the number of the one chosen. The sheet
 * reads the message only while it is being constructed, so later changes to the message do not
 * alter an open sheet. Each entry is a button that paints itself, and its click closes the sheet
 * with its action.
 */
#include "app/features/chat/chat_message_actions_sheet.h"

#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kEntryHeight = 52;
constexpr int kEntryHeightWithSubtitle = 62;
constexpr double kEntryIcon = 22;

} // namespace

// Takes its own copy of the style, so an entry keeps the colours it was created with.
ChatMessageActionEntry::ChatMessageActionEntry(
    ChatIcon icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(ChatHomeStyle::current())
    , m_icon(icon)
    , m_subtitle(subtitle)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // sizeHint() depends on m_subtitle, which the initialiser list has already set. The entry thus
    // gets 52 pixels with a title alone and 62 with a subtitle.
    setMinimumHeight(sizeHint().height());
}

QSize ChatMessageActionEntry::sizeHint() const
{
    return { 320, m_subtitle.isEmpty() ? kEntryHeight : kEntryHeightWithSubtitle };
}

void ChatMessageActionEntry::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled entry shows no hover or press highlight, as a click on it does nothing.
    if (isEnabled() && (isDown() || underMouse())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.divider);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    const QColor ink = isEnabled() ? m_style.sheetIcon : m_style.sheetDisabled;
    ChatIcons::paint(painter, QRectF(8, (height() - kEntryIcon) / 2, kEntryIcon, kEntryIcon), m_icon, ink);
    // Text starts at 8 + 22 + 16 = 46, which leaves 16 pixels between icon and title.
    const double left = 8 + kEntryIcon + 16;
    painter.setFont(m_style.sheetItem.font());
    painter.setPen(isEnabled() ? m_style.sheetItem.color : m_style.sheetDisabled);
    if (m_subtitle.isEmpty()) {
        painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        return;
    }
    // The two lines meet just below the middle. At height 62 the title's box runs from y = 8 to 33
    // and is aligned to its bottom, and the subtitle's box runs from 33 to 56 and is aligned to
    // its top.
    painter.drawText(QRectF(left, 8, width() - left, height() / 2.0 - 6), Qt::AlignLeft | Qt::AlignBottom, text());
    painter.setFont(m_style.sheetItemSubtitle.font());
    painter.setPen(m_style.sheetItemSubtitle.color);
    painter.drawText(
        QRectF(left, height() / 2.0 + 2, width() - left, height() / 2.0 - 8), Qt::AlignLeft | Qt::AlignTop, m_subtitle);
}

ChatMessageActionsSheet::ChatMessageActionsSheet(const ChatDisplayMessagesResponse& message, QWidget* parent)
    : ChatSheetFrame(parent)
{
    using Action = ChatHomeState::MessageAction;
    const bool copy = ChatHomeState::messageCopyText(message).has_value();
    const bool companion = ChatHomeState::isAssistantMessage(message);
    if (copy) {
        add(Action::copyText, ChatIcon::copy, QStringLiteral("Copy text"));
        addDivider();
    }
    if (companion) {
        // A reported reply keeps its entry, but disabled: it confirms the report, and since a
        // disabled button emits no click, the reply cannot be reported again from here.
        if (message.reported)
            add(Action::reportResponse, ChatIcon::thumbDown, QStringLiteral("Response reported"),
                QStringLiteral("Thanks for the feedback"), false);
        else
            add(Action::reportResponse, ChatIcon::thumbDown, QStringLiteral("Report response"));
    }
    if (copy || companion)
        addDivider();
    // Added without a condition, so the sheet has at least this entry for any message.
    add(Action::deleteMessage, ChatIcon::deleteOutline, QStringLiteral("Delete message"));
    if (!message.saving) {
        addDivider();
        if (message.saved)
            add(Action::toggleSave, ChatIcon::bookmarkRemove, QStringLiteral("Remove bookmark"));
        else
            add(Action::toggleSave, ChatIcon::bookmarkAdd, QStringLiteral("Save message"));
    }
    column()->addSpacing(12);
}

// Compares the full title exactly. Titles depend on the message's state, such as "Save message" or
// "Remove bookmark", so the result is null when that entry was not added, and callers must check
// for it.
ChatMessageActionEntry* ChatMessageActionsSheet::entry(const QString& title) const
{
    for (ChatMessageActionEntry* entry : m_entries) {
        if (entry->text() == title)
            return entry;
    }
    return nullptr;
}

void ChatMessageActionsSheet::add(
    ChatHomeState::MessageAction action, ChatIcon icon, const QString& title, const QString& subtitle, bool enabled)
{
    // The sheet is the entry's parent and deletes it; m_entries only points to the entries, in the
    // order they are shown.
    auto* entry = new ChatMessageActionEntry(icon, title, subtitle, this);
    entry->setEnabled(enabled);
    // The action is captured by value because the click comes long after add() has returned. It
    // travels as an int, so whoever receives the result has to cast it back to MessageAction.
    connect(entry, &QAbstractButton::clicked, this, [this, action] { close(this, static_cast<int>(action)); });
    m_entries.append(entry);
    column()->addWidget(entry);
}

// Dividers go into the column but not into m_entries, so entries() lists only the buttons.
void ChatMessageActionsSheet::addDivider()
{
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(style().divider.name(QColor::HexArgb)));
    column()->addWidget(line);
}
