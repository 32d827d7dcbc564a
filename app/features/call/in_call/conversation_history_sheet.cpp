/*
 * Fills a sheet once from the lines it is handed and keeps no link to them, so lines spoken later
 * do not appear in an open sheet. conversationLine turns each record into a row with a speaker
 * chip, the time and the text, and the constructor stacks these rows in a scroll area. Without
 * lines, a single text takes the place of the scroll area.
 */
#include "app/features/call/in_call/conversation_history_sheet.h"

#include "app/features/call/in_call/chat_bubble.h"
#include "app/features/call/in_call/in_call_parts.h"
#include "app/features/call/in_call/in_call_style.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel* conversationLabel(const QString& text, const TextStyle& look, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(look.font());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(look.color)));
    return label;
}

// A key absent from the record reads as an empty string: the chip or the text is then blank, while
// an empty time is spelled out as "(no time)".
QWidget* conversationLine(const QVariantMap& line, const QString& localName, QWidget* parent)
{
    const InCallStyle& style = InCallStyle::standard();
    const QString speaker = line.value(QStringLiteral("speaker")).toString();
    const QString stamp = line.value(QStringLiteral("timestamp")).toString();
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    // The comparison uses the speaker as received; the capitals are for display alone.
    const QColor chipColour = ChatBubble::isLocal(speaker, localName) ? style.localSpeaker : style.accent;
    QLabel* chip = conversationLabel(speaker.toUpper(), style.header.withSize(10), row);
    // This replaces the whole style sheet set by conversationLabel, so the text colour has to be
    // given again along with the chip's ground.
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px;")
                            .arg(cssColor(style.white), cssColor(chipColour)));
    top->addWidget(chip);
    top->addWidget(conversationLabel(stamp.isEmpty() ? QStringLiteral("(no time)") : stamp,
        style.sheetBody.withSize(11).withColor(style.sheetMuted), row));
    top->addStretch(1);
    column->addLayout(top);
    QLabel* text = conversationLabel(line.value(QStringLiteral("text")).toString(), style.sheetBody, row);
    // Without wrapping, a long line would ask for its full width and push the row beyond the
    // sheet.
    text->setWordWrap(true);
    column->addWidget(text);
    return row;
}

} // namespace

ConversationHistorySheet::ConversationHistorySheet(
    const QList<QVariantMap>& lines, const QString& localName, QWidget* parent)
    : InCallSheet(true, { .initial = 0.75 }, parent)
{
    content()->addWidget(InCallParts::header(InCallIcon::message, QStringLiteral("Conversation History"), this));
    if (lines.isEmpty()) {
        content()->addWidget(InCallParts::emptyState(QString(), QStringLiteral("No conversation yet..."), this), 1);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, which is what gives the text labels a width to wrap
    // at.
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (const QVariantMap& line : lines)
        column->addWidget(conversationLine(line, localName, body));
    // Takes the spare height, so that a short conversation stays at the top and its rows are not
    // spread out.
    column->addStretch(1);
    scroll->setWidget(body);
    content()->addWidget(scroll, 1);
}
