/*
 * Shows a fixed list of chat records as bubbles in a sheet. The constructor builds the title and
 * either a line for an empty chat or a scrolling column, and remembers each bubble with the side
 * it is on. Bubble sizes are not settled there: they depend on the sheet's width, so each resize
 * measures the labels and fixes the sizes again. The panel behind is painted separately, which is
 * why the scroll area and its list are kept transparent.
 */
#include "app/features/call/desktop_room/desktop_chat_history_sheet.h"

#include "app/features/call/desktop_room/desktop_room_style.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Word wrap makes the label's height depend on its width, which resizeEvent() relies on when it
// asks a bubble for its height.
QLabel* historyLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(style.color)));
    label->setWordWrap(true);
    return label;
}

// One record: the sender, small and dimmed, over the text, on the bubble's colour.
QFrame* historyBubble(const ChatFeature::Record& record, bool own, QWidget* parent)
{
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    auto* bubble = new QFrame(parent);
    bubble->setObjectName(QStringLiteral("historyBubble"));
    // The selector names the object, so the background and the radius stay on the frame and do not
    // spread to the labels inside.
    bubble->setStyleSheet(QStringLiteral("#historyBubble { background: %1; border-radius: %2px; }")
                              .arg(cssColor(own ? style.ownBubble : style.partnerBubble))
                              .arg(style.bubbleRadius));
    auto* column = new QVBoxLayout(bubble);
    column->setContentsMargins(style.bubblePadding, style.bubblePadding - 2, style.bubblePadding, style.bubblePadding);
    column->setSpacing(2);
    column->addWidget(historyLabel(record.sender, style.bubbleSender, bubble));
    QLabel* text = historyLabel(record.text, style.bubbleText, bubble);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    return bubble;
}

} // namespace

// The records are moved into m_records, so the body has to read the member; the parameter is empty
// by then.
DesktopChatHistorySheet::DesktopChatHistorySheet(QList<ChatFeature::Record> records, QString localName, QWidget* parent)
    : InCallSheet(false,
        { .initial = DesktopRoomStyle::standard().sheetInitial,
            .minimum = DesktopRoomStyle::standard().sheetMinimum,
            .maximum = DesktopRoomStyle::standard().sheetMaximum },
        parent)
    , m_records(std::move(records))
{
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    QLabel* title = historyLabel(QStringLiteral("Chat History"), style.sheetTitle, this);
    title->setAlignment(Qt::AlignCenter);
    content()->setSpacing(12);
    content()->addWidget(title);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(style.sheetDivider)));
    content()->addWidget(divider);

    // The early return leaves m_bubbles empty, so resizeEvent() has nothing to size in this case.
    if (m_records.isEmpty()) {
        QLabel* empty = historyLabel(QStringLiteral("No messages yet"), style.sheetEmpty, this);
        empty->setAlignment(Qt::AlignCenter);
        content()->addWidget(empty, 1);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child selectors reach the viewport and the list, two levels down. The bubbles lie one
    // level deeper and keep their own colour.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(style.bubbleGap);
    for (const ChatFeature::Record& record : m_records) {
        // Own when the sender is the user's display name, whoever sent it.
        const bool own = record.sender == localName;
        QFrame* bubble = historyBubble(record, own, list);
        // An alignment also keeps the bubble at its own width; without one the layout would give
        // it the whole row.
        rows->addWidget(bubble, 0, own ? Qt::AlignRight : Qt::AlignLeft);
        m_bubbles.append({ bubble, own });
    }
    // Keeps a short chat at the top of the sheet.
    rows->addStretch(1);
    scroll->setWidget(list);
    content()->addWidget(scroll, 1);
}

void DesktopChatHistorySheet::resizeEvent(QResizeEvent* event)
{
    InCallSheet::resizeEvent(event);
    // Each bubble as wide as its longest line, at most its share of the sheet; longer text wraps, and the
    // bubble is as tall as its wrapped text needs at that width (the list's layout would give it the height
    // of its unwrapped hint and cut the rest).
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    // As an example, with a width of 400 and a share of 0.75 the limit is 300. With a padding of
    // 12, a text 100 wide gives min(300, 100 + 24 + 2) = 126, and one 500 wide gives 300 and
    // wraps.
    const int widest = int(std::lround(width() * style.bubbleMaxShare));
    for (const auto& bubble : m_bubbles) {
        // Covers the sender as well as the text, so a long name over a short message widens the
        // bubble. A further label in historyBubble() would count here too.
        int natural = 0;
        for (const QLabel* label : bubble.first->findChildren<QLabel*>())
            natural = std::max(natural, label->fontMetrics().horizontalAdvance(label->text()));
        const int bubbleWidth = std::min(widest, natural + 2 * style.bubblePadding + 2);
        // Fixes both dimensions, so a new width of the sheet takes effect only by running this
        // again.
        bubble.first->setFixedSize(bubbleWidth, bubble.first->heightForWidth(bubbleWidth));
    }
}

void DesktopChatHistorySheet::paintEvent(QPaintEvent*)
{
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    paintPanel(style.sheetBackground, style.sheetHandle, style.sheetRadius);
}
