/*
 * Shows the chat's records as a column of bubbles in a scroll area without visible bars. When the
 * ChatFeature signals new records or a typing change, the layout is emptied and all rows are built
 * anew from the feature's current state, so a row must not hold anything that has to survive. New
 * records, or a typing flag that is on, then start an animated glide to the end.
 */
#include "app/features/call/in_call/chat_message_list.h"

#include "app/features/call/in_call/chat_bubble.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/typing_indicator.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

ChatMessageList::ChatMessageList(
    ChatFeature& chat, QString localName, bool compact, std::optional<int> lastCount, int spacing, QWidget* parent)
    : QScrollArea(parent)
    , m_chat(chat)
    , m_localName(std::move(localName))
    , m_compact(compact)
    , m_lastCount(lastCount)
    , m_body(new QWidget(this))
    , m_rows(new QVBoxLayout(m_body))
    , m_scroll(new AnimationController(kScrollMs, this))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel or sheet beneath shows through.
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    m_body->setObjectName(QStringLiteral("chatMessageRows"));
    m_body->setStyleSheet(QStringLiteral("#chatMessageRows { background: transparent; }"));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(spacing);
    setWidget(m_body);
    connect(m_scroll, &AnimationController::valueChanged, this, [this](double t) {
        QScrollBar* bar = verticalScrollBar();
        // The maximum is read again at each step, so the glide still reaches the end if the rows
        // grow on the way. From 100 with a maximum of 500, an eased value of 0.5 gives 100 + 200 =
        // 300, and 1 gives 500.
        bar->setValue(m_scrollFrom + qRound((bar->maximum() - m_scrollFrom) * Curves::easeOut.transform(t)));
    });
    connect(&chat, &ChatFeature::messagesChanged, this, [this] {
        rebuild();
        scrollToEnd();
    });
    connect(&chat, &ChatFeature::typingChanged, this, [this] {
        rebuild();
        // When the last typing bubble goes, the position is left where the user has it.
        if (m_chat.isPartnerTyping() || m_chat.isLocalTyping())
            scrollToEnd();
    });
    rebuild();
}

int ChatMessageList::rowCount() const
{
    return m_rows->count() - 1; // the closing stretch
}

QSize ChatMessageList::sizeHint() const
{
    const QSize rows = m_body->sizeHint();
    // Wrapped text makes the height depend on the width, so the height is asked for at the
    // viewport's width. While that is still 0, the rows' own preferred width stands in.
    const int width = viewport()->width() > 0 ? viewport()->width() : rows.width();
    return { rows.width(), m_body->hasHeightForWidth() ? m_body->heightForWidth(width) : rows.height() };
}

void ChatMessageList::rebuild()
{
    // takeAt hands over the layout item, which has to be deleted here, the closing stretch
    // included. The bubble belongs to m_body and goes separately, once control is back in the
    // event loop.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QList<ChatFeature::Record>& records = m_chat.messages();
    qsizetype first = 0;
    // With 5 records and a last count of 3 the loop starts at index 2; with 2 records the maximum
    // turns -1 into 0.
    if (m_lastCount)
        first = std::max<qsizetype>(0, records.size() - *m_lastCount);
    for (qsizetype i = first; i < records.size(); ++i) {
        const ChatFeature::Record& record = records.at(i);
        m_rows->addWidget(new ChatBubble(record, ChatBubble::isLocal(record.sender, m_localName), m_compact, m_body));
    }
    // No typing bubbles without records: the empty text shows instead.
    if (!records.isEmpty()) {
        if (m_chat.isPartnerTyping())
            m_rows->addWidget(new TypingIndicator(false, m_body), 0, Qt::AlignLeft);
        if (m_chat.isLocalTyping())
            m_rows->addWidget(new TypingIndicator(true, m_body), 0, Qt::AlignRight);
    }
    // Takes the spare height, so a few rows stay together at the top. rowCount relies on exactly
    // one such item.
    m_rows->addStretch(1);
    // A panel that takes the list's size follows its new rows.
    updateGeometry();
}

void ChatMessageList::scrollToEnd()
{
    // After the frame, once the new rows have their sizes.
    Clock::instance().schedule(0, this, [this] {
        m_scrollFrom = verticalScrollBar()->value();
        m_scroll->forward(0.0);
    });
}

void ChatMessageList::mouseReleaseEvent(QMouseEvent* event)
{
    QScrollArea::mouseReleaseEvent(event);
    emit tapped();
}
