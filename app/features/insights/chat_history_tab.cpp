/*
 * Shows one session's chat as painted bubbles. The constructor builds three stacked pages
 * (loading, empty, list), shows the first and then starts a coroutine that waits for the session
 * token and the history. When the answer arrives, convert() turns it into display entries, the
 * loading flag drops and refresh() picks the page, passing the entries to the bubble widget only
 * if there are some. That widget works out its own height from its width, which is what the scroll
 * area scrolls. The continue button replaces the navigation routes with the chat shell opened on
 * the same session.
 */
#include "app/features/insights/chat_history_tab.h"

#include "app/api/api_requests.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/insights/insights_style.h"
#include "app/features/shell/shell_routes.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

// The bubbles of the history, laid out and painted by one widget: the user's on the right in the
// accent, the companion's on the left in the card style.
class ChatHistoryBubbles : public QWidget {
public:
    explicit ChatHistoryBubbles(QWidget* parent)
        : QWidget(parent)
    {
        // The layout decides only the width; the height follows from the wrapped text and is set
        // by relayout().
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Replaces all bubbles. One entry can yield two, the user's text before the reply. convert()
    // fills the unused side of an entry with an empty string, so the empty check here is what
    // keeps blank bubbles out.
    void setMessages(const QList<ChatDisplayMessagesResponse>& messages)
    {
        m_bubbles.clear();
        for (const ChatDisplayMessagesResponse& m : messages) {
            if (m.messageText && !m.messageText->isEmpty())
                m_bubbles.append({ *m.messageText, true });
            if (m.responseText && !m.responseText->isEmpty())
                m_bubbles.append({ *m.responseText, false });
        }
        relayout();
    }

    QSize sizeHint() const override { return { 320, m_height }; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // A new width wraps the text differently, so each bubble has to be measured again. The
        // height set by relayout() may cause another resize event, but at an unchanged width it
        // gives the same height and the sequence ends.
        relayout();
    }

    void paintEvent(QPaintEvent*) override
    {
        const InsightsStyle& s = InsightsStyle::standard();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(s.body.font());
        for (const Bubble& bubble : m_bubbles) {
            p.setPen(bubble.user ? Qt::NoPen : QPen(s.cardBorder, 1));
            p.setBrush(bubble.user ? s.userBubble : s.replyBubble);
            p.drawRoundedRect(bubble.rect, 18, 18);
            p.setPen(bubble.user ? s.userBubbleText : s.replyBubbleText);
            // Takes off the padding that relayout() added, with the same font and wrap flag, so
            // the lines break here as they were measured there.
            p.drawText(bubble.rect.adjusted(kPadX, kPadY, -kPadX, -kPadY), Qt::TextWordWrap, bubble.text);
        }
    }

private:
    static constexpr int kPadX = 14;
    static constexpr int kPadY = 10;
    static constexpr int kGap = 10;

    struct Bubble {
        QString text;
        bool user = false;
        QRectF rect {};
    };

    // Stacks the bubbles from the top and fixes the widget's height to their sum. It must run
    // after a change of text or width, as paintEvent() uses the stored rectangles unchecked.
    void relayout()
    {
        const QFontMetrics metrics(InsightsStyle::standard().body.font());
        // A bubble takes up to 78% of the width, padding included: at 400 px, 312 - 28 leaves 284
        // for text. The floor of 80 keeps the wrap width usable while the widget is still very
        // narrow, where the sum could even be negative.
        const int maxText = std::max(80, static_cast<int>(width() * 0.78) - 2 * kPadX);
        double y = 0;
        for (Bubble& bubble : m_bubbles) {
            // The very tall rectangle leaves only the width to limit the text; the result is the
            // size the wrapped lines really take, so short messages get narrow bubbles.
            const QRect text = metrics.boundingRect(QRect(0, 0, maxText, 100000), Qt::TextWordWrap, bubble.text);
            // The 2 spare pixels keep a line that just fits from wrapping again when it is
            // painted.
            const double w = text.width() + 2 * kPadX + 2;
            const double h = text.height() + 2 * kPadY;
            // A user bubble ends at the right edge whatever its width; a reply starts at the left
            // edge.
            bubble.rect = QRectF(bubble.user ? width() - w : 0, y, w, h);
            // The gap also follows the last bubble: texts 20 and 40 high give bubbles of 40 and 60
            // at y 0 and 50, and a height of 120.
            y += h + kGap;
        }
        m_height = static_cast<int>(y);
        setFixedHeight(std::max(0, m_height));
        update();
    }

    QList<Bubble> m_bubbles;
    int m_height = 0;
};

QList<ChatDisplayMessagesResponse> ChatHistoryTab::convert(const GetChatHistoryResponseModel& history)
{
    QList<ChatDisplayMessagesResponse> entries;
    if (history.status != QStringLiteral("true") || !history.messages)
        return entries;
    for (const ChatItems& item : *history.messages) {
        const QString text = item.messageText.value_or(QString());
        const QString sender = item.sender.value_or(QString());
        ChatDisplayMessagesResponse entry;
        entry.timestamp = item.timestamp;
        entry.hasAnimated = false;
        // A user message without text matches neither branch and is dropped by the last one, as is
        // a message from another or a missing sender.
        if (sender == QLatin1String("user") && !text.isEmpty()) {
            entry.messageText = text;
            entry.responseText = QString();
        } else if (sender == QLatin1String("assistant")) {
            entry.messageText = QString();
            // An assistant message without text stands for the opening greeting, so it is shown
            // with that wording instead of being skipped.
            entry.responseText = text.isEmpty() ? QString::fromUtf8(kGreeting) : text;
        } else {
            continue;
        }
        entries.append(entry);
    }
    return entries;
}

// Inside the body the name sessionId means the parameter, which has already been moved from; the
// member has the value.
ChatHistoryTab::ChatHistoryTab(QString sessionId, QWidget* parent)
    : QWidget(parent)
    , sessionId(std::move(sessionId))
{
    const InsightsStyle& s = InsightsStyle::standard();
    setObjectName(QStringLiteral("ChatHistoryTab"));
    m_pages = new QStackedLayout(this);

    m_loading = new QWidget(this);
    auto* loading = new QVBoxLayout(m_loading);
    loading->addStretch(1);
    loading->addWidget(new CircularProgressIndicator(s.accent, 3.0, 32.0, m_loading), 0, Qt::AlignHCenter);
    auto* loadingText = new StyledText(QStringLiteral("Loading chat history..."), s.waiting, m_loading);
    loading->addWidget(loadingText, 0, Qt::AlignHCenter);
    loading->addStretch(2);
    m_pages->addWidget(m_loading);

    m_empty = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(20, 24, 20, 20);
    QWidget* emptyCard = new QWidget;
    auto* card = new QVBoxLayout(emptyCard);
    card->setSpacing(8);
    card->addWidget(
        new MaterialIconView(MaterialIcon::chat_bubble_outline, 40, s.iconMuted, emptyCard), 0, Qt::AlignHCenter);
    card->addWidget(
        new StyledText(QStringLiteral("No chat messages yet"), s.cardTitle, emptyCard), 0, Qt::AlignHCenter);
    auto* emptyLine
        = new StyledText(QStringLiteral("Start a conversation to see your chat history"), s.waiting, emptyCard);
    emptyLine->setWordWrap(true);
    emptyLine->setAlignment(Qt::AlignHCenter);
    card->addWidget(emptyLine);
    emptyColumn->addWidget(TalvioTheme::glassCard(emptyCard, QMargins(20, 28, 20, 28)));
    emptyColumn->addStretch(1);
    m_pages->addWidget(m_empty);

    m_list = new QScrollArea(this);
    auto* listContent = new QWidget;
    auto* listColumn = new QVBoxLayout(listContent);
    listColumn->setContentsMargins(20, 16, 20, 24);
    listColumn->setSpacing(16);
    FilledButton::Style continueStyle;
    continueStyle.fill = s.accent;
    continueStyle.disabledFill = s.buttonDisabled;
    continueStyle.foreground = s.buttonText;
    continueStyle.disabledForeground = s.buttonText;
    continueStyle.label = s.buttonLabel;
    continueStyle.fullWidth = true;
    continueStyle.icon = MaterialIcons::path(MaterialIcon::refresh);
    auto* continueButton = new FilledButton(
        QStringLiteral("Continue this conversation"), [this] { handleContinueTopic(); }, continueStyle, listContent);
    continueButton->setObjectName(QStringLiteral("continueButton"));
    listColumn->addWidget(continueButton);
    m_bubbles = new ChatHistoryBubbles(listContent);
    listColumn->addWidget(m_bubbles);
    listColumn->addStretch(1);
    setClearScrollContent(m_list, listContent);
    m_pages->addWidget(m_list);

    // The loading flag starts out true, so this shows the loading page. The request comes last
    // because its coroutine begins to run within the call and later uses the pages built above.
    refresh();
    getChatHistory();
}

void ChatHistoryTab::getChatHistory()
{
    QPointer<ChatHistoryTab> self(this);
    // The lambda captures nothing and takes the pointer as a parameter: a parameter is kept in the
    // coroutine's frame, while a capture would be gone with the temporary lambda at the first
    // suspension.
    [](QPointer<ChatHistoryTab> tab) -> QCoro::Task<> {
        const std::optional<QString> token = co_await UserSession::instance().token();
        // The tab may be destroyed during either wait, so the pointer is tested after each one
        // before a member is touched.
        if (!tab)
            co_return;
        const GetChatHistoryResponseModel history
            = co_await ApiRequests::getChatHistory(tab->sessionId, token.value_or(QString()));
        if (!tab)
            co_return;
        tab->m_historyMessages = convert(history);
        // The flag must drop before refresh(), which otherwise stays on the loading page.
        tab->m_isLoadingHistory = false;
        tab->refresh();
    }(self);
}

void ChatHistoryTab::refresh()
{
    if (m_isLoadingHistory)
        m_pages->setCurrentWidget(m_loading);
    else if (m_historyMessages.isEmpty())
        m_pages->setCurrentWidget(m_empty);
    else {
        m_bubbles->setMessages(m_historyMessages);
        m_pages->setCurrentWidget(m_list);
    }
}

void ChatHistoryTab::handleContinueTopic()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    QWidget* shell = navigator->buildRoute({ QString::fromLatin1(ShellRoutes::kChatHomeOnSessionRoute), sessionId });
    // A route that can't be built leaves this page in place. Otherwise the predicate matches no
    // route, so none is kept below the new shell.
    if (shell)
        navigator->pushAndRemoveUntil(shell, Navigator::never());
}
