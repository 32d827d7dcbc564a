/*
 * Shows the chat as a scrolling list of rows painted straight onto the viewport, and turns clicks
 * on them into callbacks. relayout() measures the messages held by ChatHomeState into m_rows,
 * reusing rows whose signature has not changed, stacks their tops and passes the total height to
 * the scroll bar. A growing reply takes a shorter path through scheduleUpdate(), flushUpdates()
 * and updateMessage(), which measures one row. Painting and hit tests read the same rows less the
 * scroll offset, so m_rows has to follow the message list. Animations are stored as start times
 * tied to row indexes, and keepAnimating() asks for one frame at a time while something moves.
 */
#include "app/features/chat/chat_message_list_view.h"

#include "app/core/design/app_theme.h"
#include "app/core/design/scroll_controller.h"
#include "app/features/chat/chat_home_state.h"
#include "app/features/chat/chat_icons.h"
#include "app/widgets/talvio_logo_painter.h"
#include "app/widgets/talvio_logo_widget.h"
#include "packages/design_system/foundation/box_shadow.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/text_painter.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QDateTime>
#include <QEvent>
#include <QHelpEvent>
#include <QImageReader>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>
#include <utility>

namespace {

// The delay between animation frames: 1000 / 16 gives about 62 frames a second at most.
constexpr double kFrameMs = 16;
constexpr double kBlockGap = 8;
constexpr double kImageGap = 8;
constexpr double kImageRadius = 12;
constexpr double kRetryHeight = 32;
constexpr double kRetryGap = 10;
// Used by both measure() and paintReply(), so the processing text starts where its width was
// reserved.
constexpr double kStatusSpinner = 16;
constexpr double kHeaderGap = 8;
constexpr double kSpeakerBounceMs = 600;
constexpr double kWorkingDot = 6;
constexpr qint64 kWorkingDotTickMs = 350;
constexpr qint64 kWorkingLabelTickMs = 500;
// Pixels from the end that still count as being at the end, so a small rounding of the offset does
// not stop the list from following new text.
constexpr double kBottomSlack = 4;
// How far past its row a bubble's shadow or its pop-in can draw.
constexpr int kAnimatedReach = 32;
// The standard ease-in.
constexpr Curve kChatListEaseIn = Curve::cubic(0.42, 0.0, 1.0, 1.0);

// An absent text and an empty one become the same here, so the checks below need only isEmpty().
QString listTextOf(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

QString fromLatin(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

// The wiring comes before relayout(), because relayout() sets the scroll range and places the live
// logo, and so needs the thumb, the logo and the connections to exist.
ChatMessageListView::ChatMessageListView(ChatHomeState* state, Actions actions, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_state(state)
    , m_actions(std::move(actions))
    , m_style(ChatHomeStyle::current())
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar floats over the rows instead of taking a strip: the list's width never changes
    // with its length, so a reply that grows cannot start a relayout loop at a new width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A second bar, laid over the right edge by resizeEvent(). The area's own bar stays hidden but
    // remains the one source of range and value.
    m_thumb = new QScrollBar(Qt::Vertical, this);
    m_thumb->hide();
    // The thumb copies the range of the hidden bar and shows only when there is something to
    // scroll: a range of 0 to 0 hides it.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, m_thumb, [this](int minimum, int maximum) {
        m_thumb->setRange(minimum, maximum);
        m_thumb->setPageStep(verticalScrollBar()->pageStep());
        m_thumb->setVisible(maximum > minimum);
    });
    // The two bars drive each other. This does not loop, because a QScrollBar emits valueChanged
    // only when its value really changes.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_thumb, &QScrollBar::setValue);
    connect(m_thumb, &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    viewport()->setAutoFillBackground(false);
    // Without tracking, move events would come only while a button is held, and mouseMoveEvent()
    // could not change the cursor on hover.
    viewport()->setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    // The latest companion header's logo animates on its own, over the painted rows.
    m_liveLogo = new TalvioLogoWidget(
        m_style.headerLogoSize, true, m_style.onAccent, m_style.accent, false,
        [this] {
            if (m_actions.logoTap)
                m_actions.logoTap();
        },
        RandomSource::system(), viewport());
    // The logo is a child of the viewport, so its geometry uses the same coordinates as
    // logoRect(). It stays hidden until placeLiveLogo() finds a header for it.
    m_liveLogo->setCursor(Qt::PointingHandCursor);
    m_liveLogo->hide();
    // Runs for user scrolling and for values set by code. Painted rows follow with a repaint, but
    // the logo widget has to be moved by hand.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        viewport()->update();
        placeLiveLogo();
        ScrollController* scroll = m_state->scrollController();
        // The chat's controller is told only when its offset differs, so a value it already holds
        // does not run scrollListener() again.
        if (scroll && scroll->offset() != value) {
            scroll->jumpTo(value);
            m_state->scrollListener();
        }
    });
    relayout();
}

// Both scheduled callbacks capture this, so neither may be left to run after the view is gone.
ChatMessageListView::~ChatMessageListView()
{
    Clock::instance().cancel(m_frame);
    Clock::instance().cancel(m_longPress);
}

// The sender is derived from the content: a message with non-empty messageText is the user's and
// everything else counts as the companion's, including one that holds no text at all yet.
bool ChatMessageListView::isUser(const ChatDisplayMessagesResponse& message)
{
    return !listTextOf(message.messageText).isEmpty();
}

QString ChatMessageListView::timeLabelFor(double timestamp)
{
    // Accepts seconds or milliseconds and tells them apart by size. 1700000000 is below 1e12, so
    // it is taken as seconds and becomes 1700000000000; that second number is above 1e12 and is
    // used as it is.
    const qint64 ms = timestamp > 1e12 ? static_cast<qint64>(timestamp) : static_cast<qint64>(timestamp * 1000.0);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    // The C locale keeps the label the same whatever the system language is: 21:05 local time
    // gives "09:05 pm".
    return QLocale::c().toString(local.time(), QStringLiteral("hh:mm AP")).toLower();
}

// Rebuilds the list after any change in the messages. The position is read before relayout(),
// because a longer list raises the maximum and the old value would no longer count as the bottom.
void ChatMessageListView::refresh()
{
    const bool follow = isAtBottom();
    relayout();
    // Being at the end is not enough: once the chat has noted that the user scrolled up, the list
    // stays where it is.
    if (follow && !m_state->userScrolledUp())
        scrollToEnd();
}

void ChatMessageListView::scheduleUpdate(int index)
{
    // Tokens that arrive together are laid out once, when the event loop comes round.
    if (m_grown.contains(index))
        return;
    // Only the first index of a batch posts the call. Later ones find the list non-empty and join
    // it, so three tokens for row 7 lead to one update.
    m_grown.append(index);
    if (m_grown.size() == 1)
        QMetaObject::invokeMethod(this, &ChatMessageListView::flushUpdates, Qt::QueuedConnection);
}

void ChatMessageListView::flushUpdates()
{
    // The list is emptied before the loop, so an index scheduled during an update starts a new
    // batch with its own queued call instead of changing the list being walked.
    for (const int index : std::exchange(m_grown, {}))
        updateMessage(index);
}

// Measures one row again instead of the whole list. It falls back to refresh() when m_rows no
// longer matches the messages, when the row is being hidden, or when the row is not the last one.
void ChatMessageListView::updateMessage(int index)
{
    const ChatHomeState::Messages& messages = m_state->chatsMessages();
    if (index < 0 || index >= m_rows.size() || m_rows.size() != messages.size() || m_rows.at(index).hidden) {
        refresh();
        return;
    }
    // A row above the last one animates its change of size.
    if (index + 1 < m_rows.size()) {
        refresh();
        return;
    }
    // A streamed token touches its own row only: the rows below move by its change of height.
    const bool follow = isAtBottom();
    const ChatDisplayMessagesResponse& message = messages.at(index);
    Row& row = m_rows[index];
    const ChatMessageRendererWidget::Content content = contentOf(index, message);
    // Header and latest flags are taken from the existing row, since neither depends on how much
    // text has arrived.
    const QString signature = signatureOf(index, message, content, row.header, row.latest);
    // Nothing visible changed, so there is no measuring and no repaint. This is the usual result
    // while a reply is still processing, as its text is left out of the content.
    if (signature == row.signature)
        return;
    const double top = row.top;
    const double before = row.height;
    row = measure(index, message, signature);
    // measure() knows nothing of the row's place in the list, so the old top has to be put back.
    row.top = top;
    const double shift = row.height - before;
    if (shift != 0.0) {
        for (qsizetype i = index + 1; i < m_rows.size(); ++i)
            m_rows[i].top += shift;
        // A last row growing from 100 to 120 adds 20 to the content height; the scroll range must
        // follow before scrollToEnd() reads the new maximum.
        m_contentHeight += shift;
        syncScrollBar();
    }
    viewport()->update();
    placeLiveLogo();
    if (follow)
        scrollToEnd();
}

void ChatMessageListView::scrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// With a maximum of 213, any value from 209 up is the bottom. A list too short to scroll has a
// maximum of 0 and is at its bottom too.
bool ChatMessageListView::isAtBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum() - kBottomSlack;
}

ChatMessageRendererWidget::Content ChatMessageListView::contentOf(
    int index, const ChatDisplayMessagesResponse& message) const
{
    // The processing indicator wins over the reply, so a streaming reply's text is neither parsed nor
    // handed to the reveal while its tokens arrive.
    if (!isUser(message) && listTextOf(message.status) == QLatin1String(ChatHomeState::kProcessing))
        return {};
    ChatRenderingIntegrationService* rendering = m_state->renderingService();
    SentenceRevealController* reveal = m_state->revealController();
    MessageRevealContent revealContent;
    // Only a companion reply with text goes through the rendering service. User messages, empty
    // replies and a chat without a service or reveal controller pass on an empty revealContent.
    if (rendering && reveal && !isUser(message) && !listTextOf(message.responseText).isEmpty())
        revealContent = rendering->buildMessageContent(message, index, false, *reveal, false);
    return ChatMessageRendererWidget::contentFor(message, index, revealContent);
}

// Joins what the look of a row depends on into one string, so equal signatures mean the measured
// row can be reused. Anything new that affects measure() has to be added here, or rows will keep
// stale sizes.
QString ChatMessageListView::signatureOf(int index, const ChatDisplayMessagesResponse& message,
    const ChatMessageRendererWidget::Content& content, bool header, bool latest) const
{
    QString signature;
    signature.reserve(256);
    signature += QString::number(viewport()->width()) + u'|' + QString::number(int(content.view)) + u'|'
        + listTextOf(message.status) + u'|' + (header ? u'h' : u'-') + (latest ? u'l' : u'-')
        + (message.deleting ? u'x' : u'-') + u'|' + listTextOf(message.imagePath) + u'|'
        + QString::number(message.timestamp.value_or(0.0), 'f', 0) + u'|'
        + QString::number(m_state->chatsMessages().size() > 1) + u'|';
    for (const QString& block : content.blocks)
        signature += QString::number(block.size()) + u':' + block;
    // The index is left out on purpose: a row pushed down by older messages keeps its signature
    // and can be found again.
    Q_UNUSED(index);
    return signature;
}

// Builds all rows anew, reusing old measurements where it can, and works out each row's top for
// this moment of any running animation. It is called for every frame in which row heights change.
void ChatMessageListView::relayout()
{
    const ChatHomeState::Messages& messages = m_state->chatsMessages();
    // Must be known before the loop, since both the signature and measure() depend on which
    // companion message is the latest. It stays -1 when there is none.
    m_latestCompanion = -1;
    for (int i = static_cast<int>(messages.size()) - 1; i >= 0; --i) {
        if (!isUser(messages.at(i))) {
            m_latestCompanion = i;
            break;
        }
    }
    // Built beside m_rows, which must keep the previous layout until the loop ends: reuse, the
    // resize check and shownHeight() all read it.
    QList<Row> rows;
    rows.reserve(messages.size());
    double top = messages.isEmpty() ? 0.0 : m_style.listTop;
    // Sizes animate only when the same rows change, not when the list gains or loses some.
    const bool sameRows = m_rows.size() == messages.size();
    // Resizes are stored by index, and after a change in the number of rows an index may stand for
    // another message.
    if (!sameRows)
        m_resizes.clear();
    if (messages.isEmpty())
        m_blockShownAt.clear();
    // An older page put in front moves every row down: rows are found again by what they show.
    QHash<QString, qsizetype> previous;
    if (!sameRows) {
        previous.reserve(m_rows.size());
        // When two old rows share a signature, the later one stays in the hash.
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            previous.insert(m_rows.at(i).signature, i);
    }
    const qint64 now = Clock::instance().monotonicMs();
    m_opening = false;
    for (int i = 0; i < messages.size(); ++i) {
        const ChatDisplayMessagesResponse& message = messages.at(i);
        // Only the first companion message of a run carries the header: after a user message, or
        // at the very start of the list.
        const bool header = !isUser(message) && (i == 0 || isUser(messages.at(i - 1)));
        const ChatMessageRendererWidget::Content content = contentOf(i, message);
        const QString signature = signatureOf(i, message, content, header, i == m_latestCompanion);
        // The row at the same index is tried first, which is the common case and needs no hash.
        // The search by signature is for lists whose length changed.
        qsizetype same = i < m_rows.size() && m_rows.at(i).signature == signature ? i : -1;
        if (same < 0 && !sameRows)
            same = previous.value(signature, -1);
        const bool reuse = same >= 0;
        Row row = reuse ? m_rows.at(same) : measure(i, message, signature);
        const bool last = i + 1 == messages.size();
        // A progressive reply that stays progressive grows through the opening of its blocks, so
        // it must not be given a resize animation on top.
        const bool opens = row.content.view == ChatMessageRendererWidget::View::progressive
            && i < m_rows.size() && m_rows.at(i).content.view == ChatMessageRendererWidget::View::progressive;
        // A resize starts only for a row that was measured anew, has a bubble before and after,
        // differs in height and has rows below it. The last row takes its new size at once.
        if (!reuse && sameRows && !last && !opens && !m_rows.at(i).bubble.isNull() && !row.bubble.isNull()
            && m_rows.at(i).height != row.height) {
            // From what shows now, also when an earlier change is still under way.
            const auto running = m_resizes.constFind(i);
            QRectF from = m_rows.at(i).bubble;
            if (running != m_resizes.cend()) {
                const double t
                    = Curves::easeOutCubic.transform(std::min(1.0, (now - running->startedAt) / double(kResizeMs)));
                // An interrupted resize goes on from its current size. Halfway along the eased
                // curve from 100 to 200 high, the new animation starts at 150, so the bubble does
                // not jump.
                from.setSize(running->fromBubble.size() + (from.size() - running->fromBubble.size()) * t);
            }
            // shownHeight() still sees the old tops here, so this is the height the row took up on
            // screen until now.
            m_resizes.insert(i, Resize { from, shownHeight(i), now });
        }
        if (row.content.view == ChatMessageRendererWidget::View::progressive) {
            // Blocks seen before keep their first time and new ones get the present, so only a
            // sentence that has just arrived starts to open. These times must be stored before
            // closedHeight() asks for them.
            for (int b = 0; b < row.blocks.size(); ++b)
                m_blockShownAt.insert(blockKey(i, row, b), m_blockShownAt.value(blockKey(i, row, b), now));
        }
        const double closed = closedHeight(i, row, static_cast<int>(row.blocks.size()), now);
        // One block that is not fully open is enough to ask for another frame.
        m_opening = m_opening || closed > 0.0;
        row.top = top;
        row.hidden = message.deleting;
        // The time of hiding is stored once and kept across layouts, otherwise each frame would
        // restart the collapse. A message that is no longer being deleted loses it and shows in
        // full.
        if (!row.hidden)
            m_hiddenAt.remove(i);
        else if (!m_hiddenAt.contains(i))
            m_hiddenAt.insert(i, Clock::instance().monotonicMs());
        double height = row.height - closed;
        if (const auto resize = m_resizes.find(i); resize != m_resizes.end()) {
            const double t = (now - resize->startedAt) / double(kResizeMs);
            // A row that has become the last one drops its resize and takes its full height.
            if (t >= 1.0 || last)
                m_resizes.erase(resize);
            else
                height = resize->fromHeight + (row.height - resize->fromHeight) * Curves::easeOutCubic.transform(t);
        }
        // Only the space taken up shrinks to zero; row.height keeps the measured value, which
        // painting and later comparisons use.
        if (row.hidden) {
            const double t = std::min(1.0, (Clock::instance().monotonicMs() - m_hiddenAt.value(i)) / double(kHideMs));
            height *= 1.0 - Curves::easeOut.transform(t);
        }
        rows.append(row);
        top += height;
    }
    // Forgets pop-in times past the end of the list, so a message that later takes such an index
    // pops in as new.
    for (auto it = m_shownAt.begin(); it != m_shownAt.end();) {
        it = it.key() >= messages.size() ? m_shownAt.erase(it) : std::next(it);
    }
    // The new rows must be in place before syncScrollBar(): a smaller range can change the value
    // at once, and the handler for that reads m_rows.
    m_rows = std::move(rows);
    m_contentHeight = messages.isEmpty() ? 0.0 : top + m_style.listBottom;
    syncScrollBar();
    viewport()->update();
    placeLiveLogo();
    if (!m_hiddenAt.isEmpty() || !m_resizes.isEmpty() || m_opening)
        keepAnimating();
}

// The height a row takes up now, animations included, read as the distance to the next top: tops
// of 24 and 124 give 100. The last row ends where the bottom margin begins.
double ChatMessageListView::shownHeight(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return 0.0;
    const double end = index + 1 < m_rows.size() ? m_rows.at(index + 1).top : m_contentHeight - m_style.listBottom;
    return end - m_rows.at(index).top;
}

// Must follow each change of offset or layout. When the latest companion message is not the first
// of its run it has no header, logoRect() is empty and the logo is hidden.
void ChatMessageListView::placeLiveLogo()
{
    const QRectF logo = logoRect(m_latestCompanion);
    const bool shown = !logo.isNull() && !m_rows.at(m_latestCompanion).hidden;
    if (shown)
        m_liveLogo->setGeometry(qRound(logo.x()), qRound(logo.y()), qRound(logo.width()), qRound(logo.height()));
    m_liveLogo->setVisible(shown);
}

// Works out a row without placing it: x is in viewport coordinates and y counts from the row's own
// top. Parts are first laid out from (0, 0) and moved into the bubble once its size is known. The
// caller sets top and hidden.
ChatMessageListView::Row ChatMessageListView::measure(
    int index, const ChatDisplayMessagesResponse& message, const QString& signature) const
{
    Row row;
    row.signature = signature;
    const ChatHomeState::Messages& messages = m_state->chatsMessages();
    const bool user = isUser(message);
    row.header = !user && (index == 0 || isUser(messages.at(index - 1)));
    row.latest = index == m_latestCompanion;
    const double width = viewport()->width();
    // A share of the screen's (the window's) width, and never wider than the list leaves room for.
    const double screenWidth = window()->width();
    // With a window of 1000, a share of 0.7, a viewport of 600 and margins of 16, the result is
    // min(700, 568) = 568. The lower bound leaves at least one pixel for text in a very narrow
    // window.
    const double maxBubble = std::max(2 * m_style.bubblePadding + 1,
        std::min(screenWidth * m_style.bubbleWidthShare, width - 2 * m_style.sideMargin));
    const double maxText = maxBubble - 2 * m_style.bubblePadding;
    const double pad = m_style.bubblePadding;
    double y = row.header ? m_style.headerHeight : 0.0;
    const double bubbleTop = y;
    double contentWidth = 0.0;
    double contentHeight = 0.0;

    if (user) {
        row.kind = Kind::user;
        row.content = contentOf(index, message);
        const QString path = listTextOf(message.imagePath);
        const QString text = listTextOf(message.messageText);
        // The text "[Image]" is dropped only when there is an image to show in its place; without
        // a path it is shown like any other text.
        const bool showText = !(path.isEmpty() == false && text == QLatin1String("[Image]"));
        if (!path.isEmpty()) {
            row.imagePath = path;
            QImageReader reader(path);
            // Asks the reader for the size alone; the pixels are loaded by imageFor() when the row
            // is first painted.
            const QSize natural = reader.size();
            double height = m_style.brokenImageHeight;
            // Keeps the aspect ratio at full text width: 1200 x 800 in a width of 300 gives a
            // height of 200, cut to imageMaxHeight if larger. A file without a readable size keeps
            // the height of the broken-image box.
            if (natural.isValid() && natural.width() > 0)
                height = std::min(m_style.imageMaxHeight, maxText * natural.height() / natural.width());
            row.image = QRectF(0, 0, maxText, height);
            contentWidth = maxText;
            contentHeight = height;
        }
        if (showText) {
            auto painter = std::make_shared<TextPainter>(text, m_style.userText);
            painter->layout(maxText);
            if (contentHeight > 0)
                contentHeight += kImageGap;
            row.blocks.append(painter);
            row.blockOrigins.append(QPointF(0, contentHeight));
            contentWidth = std::max(contentWidth, painter->size().width());
            contentHeight += painter->size().height();
        }
        if (message.timestamp && messages.size() > 1) {
            row.time = timeLabelFor(*message.timestamp);
            const QFontMetricsF metrics(m_style.timeText.font());
            const QSizeF size(metrics.horizontalAdvance(row.time), metrics.height());
            contentWidth = std::max(contentWidth, size.width());
            // Only y is final here. The label is moved to the bubble's right edge further down,
            // when the bubble's width is known.
            row.timeRect = QRectF(0, contentHeight + 4, size.width(), size.height());
            contentHeight += 4 + size.height();
        }
    } else {
        const QString status = listTextOf(message.status);
        row.content = contentOf(index, message);
        // Processing is tested before the reply text, in the same order as in contentOf(), which
        // returns no blocks for this state.
        if (status == QLatin1String(ChatHomeState::kProcessing)) {
            row.kind = Kind::processing;
            const QFontMetricsF metrics(m_style.processingText.font());
            contentWidth
                = kStatusSpinner + 10 + metrics.horizontalAdvance(fromLatin(ChatHomeState::kLoadingConversation));
            contentHeight = std::max(kStatusSpinner, metrics.height());
            row.status = QRectF(0, 0, contentWidth, contentHeight);
        } else if (!listTextOf(message.responseText).isEmpty()) {
            row.kind = Kind::reply;
            for (const QString& block : row.content.blocks) {
                auto painter = std::make_shared<TextPainter>(block, m_style.companionText);
                painter->layout(maxText);
                if (!row.blocks.isEmpty())
                    contentHeight += kBlockGap;
                row.blocks.append(painter);
                row.blockOrigins.append(QPointF(0, contentHeight));
                contentWidth = std::max(contentWidth, painter->size().width());
                contentHeight += painter->size().height();
            }
        } else if (status == QLatin1String(ChatHomeState::kFailed)) {
            row.kind = Kind::failed;
            auto painter = std::make_shared<TextPainter>(fromLatin(kTroubleLoading), m_style.failedText);
            painter->layout(maxText);
            row.blocks.append(painter);
            row.blockOrigins.append(QPointF(0, 0));
            contentWidth = painter->size().width();
            contentHeight = painter->size().height();
        }
        // Tested apart from the chain above, so a failed message that already has reply text keeps
        // the text and gets the button below it.
        if (status == QLatin1String(ChatHomeState::kFailed)) {
            const QFontMetricsF metrics(m_style.retryText.font());
            // Left padding, icon, gap, label, right padding. paintReply() draws with the same 14,
            // 18 and 6, so they have to change together.
            const double retryWidth = 14 + 18 + 6 + metrics.horizontalAdvance(QStringLiteral("Retry")) + 14;
            if (contentHeight > 0)
                contentHeight += kRetryGap;
            row.retry = QRectF(0, contentHeight, retryWidth, kRetryHeight);
            contentWidth = std::max(contentWidth, retryWidth);
            contentHeight += kRetryHeight;
        }
        // A reply for which the content gave no blocks has nothing to put in a bubble.
        if (row.kind == Kind::reply && row.blocks.isEmpty() && row.retry.isNull())
            row.kind = Kind::empty;
    }

    const double bubbleWidth = std::min(maxBubble, contentWidth + 2 * pad);
    const double bubbleHeight = contentHeight + 2 * pad;
    const double left = user ? width - m_style.sideMargin - bubbleWidth : m_style.sideMargin;
    // An empty row has a null bubble, which painting and rowAt() skip. It takes up the header's
    // space if it has one, otherwise none.
    if (row.kind == Kind::empty && contentHeight <= 0) {
        row.bubble = QRectF();
        row.height = row.header ? m_style.headerHeight + m_style.rowSpacing : 0.0;
        return row;
    }
    row.bubble = QRectF(left, bubbleTop, bubbleWidth, bubbleHeight);
    const QPointF inner(left + pad, bubbleTop + pad);
    // From content coordinates to row coordinates, by the bubble's corner plus its padding.
    for (QPointF& origin : row.blockOrigins)
        origin += inner;
    if (!row.image.isNull())
        row.image.translate(inner);
    if (!row.status.isNull())
        row.status.translate(inner);
    if (!row.retry.isNull())
        row.retry.translate(inner);
    if (!row.timeRect.isNull())
        row.timeRect.moveTopLeft(
            QPointF(left + bubbleWidth - pad - row.timeRect.width(), inner.y() + row.timeRect.top()));
    row.height = y + bubbleHeight + m_style.rowSpacing;
    return row;
}

// Turns the content height into a scroll range: 812.4 of content in a viewport of 600 gives
// ceil(812.4) - 600 = 213. Content shorter than the viewport gives 0, not a negative maximum.
void ChatMessageListView::syncScrollBar()
{
    const int maximum = std::max(0, static_cast<int>(std::ceil(m_contentHeight)) - viewport()->height());
    // The chat learns the new extent first: a shorter list pulls the offset back, which is no
    // scrolling up by the user.
    if (ScrollController* scroll = m_state->scrollController())
        scroll->setMaxScrollExtent(maximum);
    verticalScrollBar()->setRange(0, maximum);
    verticalScrollBar()->setPageStep(viewport()->height());
    // The rangeChanged handler runs inside setRange(), before the new page step is set, and not at
    // all when the range stays the same, so the thumb gets its page step here as well.
    m_thumb->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
}

bool ChatMessageListView::hasHeader(int index) const
{
    return index >= 0 && index < m_rows.size() && m_rows.at(index).header;
}

bool ChatMessageListView::isLatestCompanion(int index) const
{
    return index >= 0 && index == m_latestCompanion;
}

// Gives the row's top in viewport coordinates. It does not check the index; its callers do that
// first.
double ChatMessageListView::rowOffset(int index) const
{
    return m_rows.at(index).top - verticalScrollBar()->value();
}

// The measured bubble at its final size, without any pop-in, resize or opening still under way.
QRectF ChatMessageListView::bubbleRect(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    return m_rows.at(index).bubble.translated(0, rowOffset(index));
}

QRectF ChatMessageListView::retryRect(int index) const
{
    if (index < 0 || index >= m_rows.size() || m_rows.at(index).retry.isNull())
        return {};
    return m_rows.at(index).retry.translated(0, rowOffset(index));
}

// Empty for rows without a header. The position repeats the one in paintHeader(), so that hits and
// the live logo match the drawn header.
QRectF ChatMessageListView::logoRect(int index) const
{
    if (!hasHeader(index))
        return {};
    const double size = m_style.headerLogoSize;
    return QRectF(m_style.sideMargin, rowOffset(index) + (m_style.headerHeight - size) / 2 - 2, size, size);
}

// The area that reacts to a click, 10 pixels larger than the icon. Only the latest companion
// message can have one, and only if it carries a header.
QRectF ChatMessageListView::speakerRect() const
{
    if (!hasHeader(m_latestCompanion))
        return {};
    const QRectF logo = logoRect(m_latestCompanion);
    const QFontMetricsF metrics(m_style.headerName.font());
    const double x = logo.right() + kHeaderGap + metrics.horizontalAdvance(QStringLiteral("Talvio")) + 10;
    const double size = m_style.speakerSize + 10;
    return QRectF(x, logo.center().y() - size / 2, size, size);
}

QString ChatMessageListView::timeLabel(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).time : QString();
}

ChatMessageRendererWidget::View ChatMessageListView::replyView(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).content.view
                                               : ChatMessageRendererWidget::View::nothing;
}

// Returns the text as the laid-out painters show it, which may differ from the blocks in the
// content.
QStringList ChatMessageListView::shownBlocks(int index) const
{
    QStringList blocks;
    if (index >= 0 && index < m_rows.size()) {
        for (const auto& block : m_rows.at(index).blocks)
            blocks.append(block->visibleText());
    }
    return blocks;
}

// Searches in content coordinates, so the scroll offset is added to the point once. Only bubbles
// count: a point on a header, a margin or a gap gives -1.
int ChatMessageListView::rowAt(const QPointF& point) const
{
    const double y = point.y() + verticalScrollBar()->value();
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows.at(i);
        if (!row.bubble.isNull() && row.bubble.translated(0, row.top).contains(QPointF(point.x(), y)))
            return i;
    }
    return -1;
}

// Schedules a single frame and does nothing while one is pending. The paint or layout it causes
// calls this again if something still moves, so the animation stops by itself.
void ChatMessageListView::keepAnimating()
{
    if (m_frame)
        return;
    m_frame = Clock::instance().schedule(static_cast<qint64>(kFrameMs), this, [this] {
        // Cleared first, because refresh() below may need to schedule the next frame.
        m_frame = 0;
        // Rows that change size move the ones below; the list keeps to its end if it was there.
        if (!m_hiddenAt.isEmpty() || !m_resizes.isEmpty() || m_opening) {
            refresh();
            viewport()->update();
            return;
        }
        // Otherwise only what moves is painted again: a spinner, a popping bubble, a fading sentence.
        if (m_animated.isEmpty())
            viewport()->update();
        else
            viewport()->update(m_animated);
    });
}

// Paints the rows that touch the exposed area and collects in m_animated the parts that must be
// painted again in the next frame.
void ChatMessageListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double offset = verticalScrollBar()->value();
    const QRect exposed = event->rect().adjusted(0, -kAnimatedReach, 0, kAnimatedReach);
    // Gathered anew in each paint, so a row that has come to rest drops out.
    m_animated = QRegion();
    if (m_state->isSpeechPlaying() && m_latestCompanion >= 0)
        m_animated += speakerRect().toAlignedRect().adjusted(-kAnimatedReach, -kAnimatedReach, kAnimatedReach, kAnimatedReach);
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows.at(i);
        // The row with the reach of its shadow and of a bubble popping in past its size.
        const QRect area(0, static_cast<int>(std::floor(row.top - offset)) - kAnimatedReach, viewport()->width(),
            static_cast<int>(std::ceil(row.height)) + 2 * kAnimatedReach);
        if (!area.intersects(exposed))
            continue;
        // A flag raised by blockOpacity() while the row is painted; it is cleared for each row so
        // that one fading reply does not mark the others as moving.
        m_fading = false;
        paintRow(painter, i, row, row.top - offset);
        const bool moving = m_fading || row.hidden || row.kind == Kind::processing
            || row.content.view == ChatMessageRendererWidget::View::working
            || Clock::instance().monotonicMs() - m_shownAt.value(i) < kPopInMs;
        if (moving)
            m_animated += area;
    }
    if (!m_animated.isEmpty())
        keepAnimating();
}

void ChatMessageListView::paintRow(QPainter& painter, int index, const Row& row, double top)
{
    const qint64 now = Clock::instance().monotonicMs();
    // The pop-in begins when a row is first painted, not when it is laid out, so a message outside
    // the view still pops in when it is scrolled to.
    if (!m_shownAt.contains(index))
        m_shownAt.insert(index, now);
    double opacity = 1.0;
    if (row.hidden) {
        const double t = std::min(1.0, (now - m_hiddenAt.value(index, now)) / double(kHideMs));
        opacity = 1.0 - Curves::easeOut.transform(t);
        // Fully faded: nothing is drawn, though the row stays in m_rows for as long as its message
        // is in the list.
        if (opacity <= 0.0)
            return;
    }
    painter.save();
    painter.setOpacity(opacity);
    if (row.header)
        paintHeader(painter, row, top);
    if (!row.bubble.isNull()) {
        // While its size changes the bubble grows or shrinks from its top left, its content clipped.
        QRectF shape = row.bubble;
        // Blocks that are still opening make the bubble shorter by the same amount that relayout()
        // took from the row.
        shape.setHeight(shape.height() - closedHeight(index, row, static_cast<int>(row.blocks.size()), now));
        const auto resize = m_resizes.constFind(index);
        if (resize != m_resizes.cend()) {
            const double t
                = Curves::easeOutCubic.transform(std::min(1.0, (now - resize->startedAt) / double(kResizeMs)));
            // A running resize replaces the size worked out above, using the same curve and start
            // time as the row's height in relayout().
            shape.setSize(resize->fromBubble.size() + (row.bubble.size() - resize->fromBubble.size()) * t);
        }
        const QRectF bubble = shape.translated(0, top);
        const double pop = std::min(1.0, (now - m_shownAt.value(index)) / double(kPopInMs));
        // Starts at 0.3 of the full size; the elastic curve overshoots before it settles at 1,
        // which is why the painted area reaches past the row.
        const double scale = 0.3 + 0.7 * Curve::elasticOut(0.4).transform(pop);
        painter.save();
        if (pop < 1.0) {
            // Scaling happens around the bubble's centre. That centre is in viewport coordinates,
            // so this must come before the shift by top.
            painter.translate(bubble.center());
            painter.scale(scale, scale);
            painter.translate(-bubble.center());
        }
        // From here on everything is drawn in row coordinates, as measure() stored it.
        painter.translate(0, top);
        // One pixel wider on each side, so the clip does not cut off the outline.
        if (resize != m_resizes.cend())
            painter.setClipRect(shape.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
        if (row.kind == Kind::user)
            paintUser(painter, row, shape);
        else
            paintReply(painter, index, row, shape);
        painter.restore();
    }
    painter.restore();
}

void ChatMessageListView::paintHeader(QPainter& painter, const Row& row, double top) const
{
    const double size = m_style.headerLogoSize;
    const QRectF logo(m_style.sideMargin, top + (m_style.headerHeight - size) / 2 - 2, size, size);
    // The latest header's logo is the live one above the rows.
    if (!row.latest) {
        painter.save();
        painter.translate(logo.topLeft());
        TalvioLogoPainter(m_style.onAccent, m_style.accent, 0.5, 1, 1.0, 0.0, false).paint(painter, logo.size());
        painter.restore();
    }
    painter.setFont(m_style.headerName.font());
    painter.setPen(m_style.headerName.color);
    const QFontMetricsF metrics(m_style.headerName.font());
    const QRectF name(
        logo.right() + kHeaderGap, logo.top(), metrics.horizontalAdvance(QStringLiteral("Talvio")) + 2, size);
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Talvio"));
    if (!row.latest)
        return;
    const bool on = m_state->speakReplies();
    double scale = 1.0;
    if (on && m_state->isSpeechPlaying()) {
        // One beat is 600 ms up and 600 ms down. At 900 ms the phase is 1.5, which folds back to
        // 0.5, so the icon is halfway through shrinking; it never grows beyond 1.2 times its size.
        const double phase = std::fmod(Clock::instance().monotonicMs() / kSpeakerBounceMs, 2.0);
        scale = 1.0 + 0.2 * Curves::easeInOut.transform(phase < 1.0 ? phase : 2.0 - phase);
    }
    const double iconSize = m_style.speakerSize * scale;
    // Centred with the unscaled size, so the icon beats in place instead of drifting to the side.
    const QPointF centre(name.right() + 10 + (m_style.speakerSize + 10) / 2, logo.center().y());
    painter.save();
    // Multiplied with the present opacity, so the icon still fades with a row that is being
    // hidden.
    painter.setOpacity(painter.opacity() * (on ? 1.0 : 0.5));
    ChatIcons::paint(painter, QRectF(centre.x() - iconSize / 2, centre.y() - iconSize / 2, iconSize, iconSize),
        on ? ChatIcon::volumeUp : ChatIcon::volumeOff, m_style.speakerIcon);
    painter.restore();
}

void ChatMessageListView::paintUser(QPainter& painter, const Row& row, const QRectF& bubble)
{
    QLinearGradient gradient(bubble.topLeft(), bubble.bottomRight());
    gradient.setColorAt(0, m_style.userStart);
    gradient.setColorAt(1, m_style.userEnd);
    QPainterPath path;
    path.addRoundedRect(bubble, m_style.bubbleRadius, m_style.bubbleRadius);
    // Painted before the fill, so the bubble covers the part of the shadow beneath it.
    BoxShadow::paint(painter, bubble, m_style.bubbleRadius, m_style.companionShadow);
    painter.fillPath(path, gradient);
    painter.setPen(QPen(m_style.userRim, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    if (!row.image.isNull()) {
        const QPixmap image = imageFor(row.imagePath, row.image.size());
        // A null pixmap means the file could not be read; a filled box with an icon takes its
        // place.
        if (image.isNull()) {
            const QRectF box(row.image.left(), row.image.top(), row.image.width(), m_style.brokenImageHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_style.brokenImageFill);
            painter.drawRoundedRect(box, kImageRadius, kImageRadius);
            ChatIcons::paint(painter, QRectF(box.center().x() - 14, box.center().y() - 14, 28, 28),
                ChatIcon::brokenImage, m_style.userText.color);
        } else {
            painter.drawPixmap(row.image.topLeft(), image);
        }
    }
    for (int i = 0; i < row.blocks.size(); ++i)
        row.blocks.at(i)->paint(painter, row.blockOrigins.at(i));
    if (!row.time.isEmpty()) {
        painter.setFont(m_style.timeText.font());
        painter.setPen(m_style.timeText.color);
        painter.drawText(row.timeRect, Qt::AlignRight | Qt::AlignVCenter, row.time);
    }
}

// Names a block by view, row and position, such as "reveal_3_0" or "sentence_3_0". The prefix
// gives a block its own start time in each of the two views.
QString ChatMessageListView::blockKey(int index, const Row& row, int block)
{
    const bool revealed = row.content.view == ChatMessageRendererWidget::View::revealedSentences;
    return (revealed ? QStringLiteral("reveal_") : QStringLiteral("sentence_")) + QString::number(index)
        + QLatin1Char('_') + QString::number(block);
}

// Applies only to the two views that show sentences step by step; other blocks are fully opaque.
// Though const, it stores the time at which a block is first asked for and raises m_fading until
// the fade is over.
double ChatMessageListView::blockOpacity(int index, const Row& row, int block) const
{
    const bool revealed = row.content.view == ChatMessageRendererWidget::View::revealedSentences;
    if (!revealed && row.content.view != ChatMessageRendererWidget::View::progressive)
        return 1.0;
    const qint64 now = Clock::instance().monotonicMs();
    auto shown = m_blockShownAt.find(blockKey(index, row, block));
    if (shown == m_blockShownAt.end())
        shown = m_blockShownAt.insert(blockKey(index, row, block), now);
    const double t = std::min(1.0, (now - *shown) / double(revealed ? kRevealFadeMs : kProgressiveFadeMs));
    if (t < 1.0)
        m_fading = true;
    return kChatListEaseIn.transform(t);
}

// The opened share of a block's height, from 0 to 1. A block without a stored time counts as open,
// so relayout() has to store the times first.
double ChatMessageListView::blockOpened(int index, const Row& row, int block, qint64 now) const
{
    if (row.content.view != ChatMessageRendererWidget::View::progressive)
        return 1.0;
    const auto shown = m_blockShownAt.constFind(blockKey(index, row, block));
    if (shown == m_blockShownAt.cend())
        return 1.0;
    return Curves::easeOutCubic.transform(std::min(1.0, (now - *shown) / double(kProgressiveOpenMs)));
}

// Sums the height still missing from the first blocks. With blocks 20 and 30 high, the first open
// and the second at 0.25, it is 0.75 * (30 + 8) = 28.5, as the gap opens with its block. Passing
// the full count gives what the bubble lacks; passing i gives how far block i must move up.
double ChatMessageListView::closedHeight(int index, const Row& row, int blocks, qint64 now) const
{
    double closed = 0.0;
    for (int b = 0; b < std::min<qsizetype>(blocks, row.blocks.size()); ++b) {
        const double full = row.blocks.at(b)->size().height() + (b > 0 ? kBlockGap : 0.0);
        closed += (1.0 - blockOpened(index, row, b, now)) * full;
    }
    return closed;
}

// The bubble passed in has its size of the moment, while the content keeps its final place in the
// row; paintRow() clips it during a resize.
void ChatMessageListView::paintReply(QPainter& painter, int index, const Row& row, const QRectF& bubble) const
{
    QPainterPath path;
    path.addRoundedRect(bubble, m_style.bubbleRadius, m_style.bubbleRadius);
    BoxShadow::paint(painter, bubble, m_style.bubbleRadius, m_style.companionShadow);
    painter.fillPath(path, m_style.companionBubble);
    painter.setPen(QPen(m_style.companionBorder, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    const qint64 now = Clock::instance().monotonicMs();
    if (row.kind == Kind::processing) {
        const QRectF spinner(
            row.status.left(), row.status.center().y() - kStatusSpinner / 2, kStatusSpinner, kStatusSpinner);
        painter.setPen(QPen(m_style.processingSpinner, 2.0, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree and negative ones turn clockwise. At 250 ms the arc
        // starts at -90 * 16, so it makes one turn a second; 270 * 16 leaves a quarter open.
        painter.drawArc(spinner.adjusted(1, 1, -1, -1), static_cast<int>(-(now % 1000) * 360 / 1000 * 16), 270 * 16);
        painter.setFont(m_style.processingText.font());
        painter.setPen(m_style.processingText.color);
        painter.drawText(row.status.adjusted(kStatusSpinner + 10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            fromLatin(ChatHomeState::kLoadingConversation));
    }
    if (row.content.view == ChatMessageRendererWidget::View::working && !row.blocks.isEmpty()) {
        // The working view: three dots stepping every 350 ms and the label with 1 to 3 dots.
        const QPointF origin = row.blockOrigins.first();
        // At 800 ms, 800 / 350 is 2, so all three dots are at full strength; at 100 ms only the
        // first is, and the others are faint.
        const int active = static_cast<int>((now / kWorkingDotTickMs) % 3);
        for (int d = 0; d < 3; ++d) {
            QColor dot = m_style.workingDot;
            if (d > active)
                dot.setAlphaF(0.25);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dot);
            painter.drawEllipse(QRectF(origin.x() + d * (kWorkingDot + 4), origin.y() + 8, kWorkingDot, kWorkingDot));
        }
        QFont font = m_style.workingText.font();
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(m_style.workingText.color);
        // Steps on its own clock of 500 ms: at 800 ms, 800 / 500 is 1, which gives two dots after
        // the label.
        const int dots = 1 + static_cast<int>((now / kWorkingLabelTickMs) % 3);
        painter.drawText(QPointF(origin.x() + 3 * (kWorkingDot + 4) + 6, origin.y() + 14),
            row.content.blocks.value(0, fromLatin(ChatMessageRendererWidget::kWorking)) + QString(dots, u'.'));
        return;
    }
    for (int i = 0; i < row.blocks.size(); ++i) {
        // Each revealed sentence fades in the first time it shows; a progressive one also opens its
        // height from zero, pushing what follows down.
        const double opacity = blockOpacity(index, row, i);
        // A new block starts at zero opacity. Asking for its opacity has already started its fade
        // and marked the row as moving, so skipping it here does not stop the animation.
        if (opacity <= 0.0)
            continue;
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        // Moves the block up by what the blocks before it still lack, so it slides down as they
        // open.
        const QPointF origin = row.blockOrigins.at(i) - QPointF(0, closedHeight(index, row, i, now));
        const double opened = blockOpened(index, row, i, now);
        // Only the opened part shows, from the top down, which keeps the text inside the shortened
        // bubble.
        if (opened < 1.0) {
            const QSizeF size = row.blocks.at(i)->size();
            painter.setClipRect(QRectF(origin, QSizeF(size.width(), size.height() * opened)), Qt::IntersectClip);
        }
        row.blocks.at(i)->paint(painter, origin);
        painter.restore();
    }
    if (!row.retry.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.retryGround);
        painter.drawRoundedRect(row.retry, kRetryHeight / 2, kRetryHeight / 2);
        const QRectF icon(row.retry.left() + 14, row.retry.center().y() - 9, 18, 18);
        ChatIcons::paint(painter, icon, ChatIcon::refresh, m_style.retryColor);
        painter.setFont(m_style.retryText.font());
        painter.setPen(m_style.retryText.color);
        painter.drawText(
            row.retry.adjusted(14 + 18 + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Retry"));
    }
}

// Loads, crops and rounds an image once for each path and size, so that painting and scrolling do
// not read the file again.
QPixmap ChatMessageListView::imageFor(const QString& path, const QSizeF& size)
{
    const QString key = path + u'@' + QString::number(size.width()) + u'x' + QString::number(size.height());
    if (auto it = m_images.constFind(key); it != m_images.constEnd())
        return *it;
    QImageReader reader(path);
    // Applies the orientation stored in the file, such as the one a camera writes.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    QPixmap pixmap;
    if (!image.isNull()) {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (size * ratio).toSize();
        // Scaled until it covers the area on both sides: 600 x 600 for an area of 300 x 200
        // becomes 300 x 300, and what sticks out is cut off.
        const QImage cover = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        pixmap = QPixmap(pixels);
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content, and the corners outside the rounded clip are never
        // drawn on.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), size), kImageRadius, kImageRadius);
        painter.setClipPath(clip);
        painter.drawImage(
            QPointF((size.width() - cover.width() / ratio) / 2, (size.height() - cover.height() / ratio) / 2), cover);
    }
    // A null pixmap is kept as well, so a broken file is tried once and not in every paint.
    m_images.insert(key, pixmap);
    return pixmap;
}

// The width is part of each signature, so a new width measures every row again; a change of height
// alone reuses the rows and only updates the scroll range. The position is read first, for the
// same reason as in refresh().
void ChatMessageListView::resizeEvent(QResizeEvent* event)
{
    const bool follow = isAtBottom();
    QAbstractScrollArea::resizeEvent(event);
    m_thumb->setGeometry(width() - AppTheme::scrollbarThickness, 0, AppTheme::scrollbarThickness, height());
    m_thumb->raise();
    relayout();
    if (follow)
        scrollToEnd();
}

// Remembers where and on which bubble the press began, and drops any timer left from an earlier
// press.
void ChatMessageListView::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = event->position();
    m_pressedRow = rowAt(event->position());
    m_longPressed = false;
    Clock::instance().cancel(m_longPress);
    m_longPress = 0;
    if (event->button() == Qt::LeftButton && m_pressedRow >= 0) {
        // The flag is set before the callback runs, so the release that follows is not taken for a
        // tap as well.
        m_longPress = Clock::instance().schedule(kLongPressMs, this, [this] {
            m_longPress = 0;
            m_longPressed = true;
            if (m_actions.longPress && m_pressedRow >= 0)
                m_actions.longPress(m_pressedRow);
        });
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void ChatMessageListView::mouseMoveEvent(QMouseEvent* event)
{
    // A hand that shakes a little may still press long: a move of (4, 4) adds up to 8 and is
    // allowed, while (5, 4) gives 9 and ends the wait.
    if (m_longPress && (event->position() - m_pressAt).manhattanLength() > 8) {
        Clock::instance().cancel(m_longPress);
        m_longPress = 0;
    }
    const bool overControl = speakerRect().contains(event->position()) || [&] {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (retryRect(i).contains(event->position()) || logoRect(i).contains(event->position()))
                return true;
        }
        return false;
    }();
    viewport()->setCursor(overControl ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ChatMessageListView::mouseReleaseEvent(QMouseEvent* event)
{
    Clock::instance().cancel(m_longPress);
    m_longPress = 0;
    // A release after a long press, or of another button, does nothing more; the flag is cleared
    // for the next press.
    if (m_longPressed || event->button() != Qt::LeftButton) {
        m_longPressed = false;
        return;
    }
    const QPointF at = event->position();
    // The controls come first and each returns, so tapped() runs only for a click that hit none of
    // them.
    if (speakerRect().contains(at)) {
        if (m_actions.speakerTap)
            m_actions.speakerTap();
        return;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        if (retryRect(i).contains(at)) {
            if (m_actions.retry)
                m_actions.retry(i);
            return;
        }
        // Painted logos of earlier headers have no widget of their own, so their clicks are found
        // here.
        if (logoRect(i).contains(at)) {
            if (m_actions.logoTap)
                m_actions.logoTap();
            return;
        }
    }
    if (m_actions.tapped)
        m_actions.tapped();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ChatMessageListView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click is the desktop's long press.
    const int row = rowAt(event->pos());
    if (row >= 0 && m_actions.longPress) {
        // Stops a press that is still being timed, so the same action does not run a second time.
        Clock::instance().cancel(m_longPress);
        m_longPress = 0;
        m_actions.longPress(row);
    }
}

// Help events for the viewport arrive here with positions in its own coordinates, as toolTipAt()
// expects. Where there is no tip, the one still showing is taken away.
bool ChatMessageListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QString ChatMessageListView::toolTipAt(const QPointF& viewportPoint) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (retryRect(i).contains(viewportPoint))
            return QStringLiteral("Retry");
    }
    return {};
}

void ChatMessageListView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // Colours, fonts and sizes are held as a copy, so a change of theme has to fetch them
        // again.
        m_style = ChatHomeStyle::current();
        m_liveLogo->setColors(m_style.onAccent, m_style.accent);
        // Signatures say nothing about the style, so the old rows would be reused with their old
        // fonts and sizes; clearing them forces each row to be measured again.
        m_rows.clear();
        relayout();
    }
}
