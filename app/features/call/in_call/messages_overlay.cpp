/*
 * Shows the call's small chat panel: a header with a history chip, the latest messages or an empty
 * text, and an input row. The chat feature holds the messages and the draft, and the panel mirrors
 * them: edits go to the feature, and its signals bring changes back to the field and pick the page
 * in the middle. Sending passes no text along, since the feature already has the draft from
 * earlier edits. Tapping the history chip or the message list calls the callback given at
 * construction.
 */
#include "app/features/call/in_call/messages_overlay.h"

#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/chat_message_list.h"
#include "app/features/call/in_call/in_call_icons.h"
#include "app/features/call/in_call/in_call_parts.h"
#include "app/features/call/in_call/in_call_style.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An icon beside a text, painted; a chip when given a fill.
class OverlayIconText final : public QAbstractButton {
public:
    // The fill's alpha decides the form: above zero gives a padded chip with a hand cursor, while
    // Qt::transparent gives a bare icon and text.
    OverlayIconText(InCallIcon icon, const QString& text, const TextStyle& look, QColor fill, QWidget* parent)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_look(look)
        , m_fill(fill)
    {
        setText(text);
        const QFontMetrics metrics(look.font());
        const int pad = fill.alpha() > 0 ? 8 : 0;
        // The width is fixed from the text given here, so a longer text set later would not fit. A
        // chip needs 8 + 8 for padding, 14 for the icon and 5 for the gap, which makes 35 px plus
        // the text; without a fill it is 19 px plus the text.
        setFixedSize(pad * 2 + 14 + 5 + metrics.horizontalAdvance(text), 22);
        if (fill.alpha() > 0)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Must be the same rule as in the constructor, or the drawing would no longer match the
        // fixed width.
        const int pad = m_fill.alpha() > 0 ? 8 : 0;
        if (pad) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_fill);
            painter.drawRoundedRect(QRectF(rect()), 11, 11);
        }
        InCallIcons::paint(painter, QRectF(pad, 4, 14, 14), m_icon, m_look.color);
        painter.setFont(m_look.font());
        painter.setPen(m_look.color);
        // The 19 is the 14 px icon and the 5 px gap that the constructor allowed for.
        painter.drawText(QRectF(pad + 19, 0, width() - pad - 19, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    InCallIcon m_icon;
    TextStyle m_look;
    QColor m_fill;
};

} // namespace

// The feature is kept by reference and must outlive the panel. The history callback may be empty;
// it is tested before each call.
MessagesOverlay::MessagesOverlay(
    ChatFeature& chat, QString localName, std::function<void()> onOpenHistory, QWidget* parent)
    : QWidget(parent)
    , m_chat(chat)
    , m_onOpenHistory(std::move(onOpenHistory))
{
    const InCallStyle& style = InCallStyle::standard();
    // Leaves the area outside the rounded corners see-through; paintEvent draws the
    // half-transparent panel itself.
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumHeight(style.panelMaxHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->addWidget(
        new OverlayIconText(InCallIcon::chatBubble, QStringLiteral("CHAT"), style.header, Qt::transparent, this));
    header->addStretch(1);
    auto* history = new OverlayIconText(
        InCallIcon::history, QStringLiteral("History"), style.header.withSize(10), style.chip, this);
    connect(history, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::lightImpact();
        if (m_onOpenHistory)
            m_onOpenHistory();
    });
    header->addWidget(history);
    column->addLayout(header);

    // The list and the empty text are two pages of one stack, so refresh() swaps them without
    // rebuilding either.
    m_middle = new QStackedWidget(this);
    m_list = new ChatMessageList(chat, std::move(localName), true, kLastRecords, 6, m_middle);
    connect(m_list, &ChatMessageList::tapped, this, [this] {
        HapticFeedback::lightImpact();
        if (m_onOpenHistory)
            m_onOpenHistory();
    });
    m_empty = new QWidget(m_middle);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 4, 0, 4);
    empty->setSpacing(2);
    auto* inbox = new OverlayIconText(
        InCallIcon::inbox, QString(), style.emptyTitle.withColor(style.emptyIcon), Qt::transparent, m_empty);
    empty->addWidget(inbox, 0, Qt::AlignHCenter);
    auto* title = plainLabel(QStringLiteral("No messages yet"), m_empty);
    title->setFont(style.emptyTitle.font());
    title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(style.emptyTitle.color)));
    empty->addWidget(title, 0, Qt::AlignHCenter);
    auto* hint = plainLabel(QStringLiteral("Send a message to start chatting!"), m_empty);
    hint->setFont(style.emptyText.font());
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(style.emptyText.color)));
    empty->addWidget(hint, 0, Qt::AlignHCenter);
    m_middle->addWidget(m_list);
    m_middle->addWidget(m_empty);
    // The stretch gives the middle the height left between header and input row, so the height
    // limit squeezes the messages and not the controls.
    column->addWidget(m_middle, 1);

    auto* input = new QHBoxLayout;
    input->setSpacing(8);
    // Starts from the feature's draft, so text typed before this panel was created appears again.
    m_field = new QLineEdit(m_chat.input(), this);
    m_field->setPlaceholderText(QStringLiteral("Message..."));
    m_field->setFont(style.bubbleText.font());
    m_field->setMinimumHeight(32);
    // Opening or redrawing the panel leaves the focus where it is: the field takes it when clicked.
    m_field->setFocusPolicy(Qt::ClickFocus);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 16px; "
                                          "padding: 0 12px; }")
                               .arg(cssColor(style.field), cssColor(style.white)));
    // The stylesheet's colour is meant for typed text; the hint gets its own paler colour through
    // the palette's placeholder role.
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, style.fieldHint);
    m_field->setPalette(palette);
    QAbstractButton* send = InCallParts::sendButton(32, this);
    input->addWidget(m_field, 1);
    input->addWidget(send);
    column->addLayout(input);

    // textEdited fires for the user's edits and not for setText(), so text written back from the
    // feature does not count as local typing. The draft is stored before typing is reported.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_chat.setInput(text);
        m_chat.handleLocalTypingChanged(text);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_chat.sendChatMessage(); });
    connect(send, &QAbstractButton::clicked, this, [this] { m_chat.sendChatMessage(); });
    // Brings in changes made outside the field. The comparison matters because setText() moves the
    // cursor to the end: without it, an echo of the user's own edit in the middle of a word would
    // make the cursor jump.
    connect(&m_chat, &ChatFeature::inputChanged, this, [this] {
        if (m_field->text() != m_chat.input())
            m_field->setText(m_chat.input());
    });
    connect(&m_chat, &ChatFeature::messagesChanged, this, &MessagesOverlay::refresh);
    // The signal reports later changes alone, so the first page has to be chosen here.
    refresh();
}

bool MessagesOverlay::showsEmptyText() const
{
    return m_middle->currentWidget() == m_empty;
}

QSize MessagesOverlay::sizeHint() const
{
    const QSize wanted = QWidget::sizeHint();
    // A maximum height does not limit the hint by itself. Capping it gives whoever places the
    // panel by its hint the real size: a wanted height of 260 px becomes 200.
    return { wanted.width(), std::min(wanted.height(), maximumHeight()) };
}

void MessagesOverlay::refresh()
{
    // Runs on each messagesChanged, so the panel also returns to the empty text if the messages
    // are cleared.
    m_middle->setCurrentWidget(m_chat.messages().isEmpty() ? m_empty : static_cast<QWidget*>(m_list));
}

void MessagesOverlay::paintEvent(QPaintEvent*)
{
    const InCallStyle& style = InCallStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style.panelBorder, 1));
    painter.setBrush(style.panel);
    // The half-pixel inset keeps the 1 px border sharp and inside the widget, where its outer half
    // would otherwise be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.panelRadius, style.panelRadius);
}
