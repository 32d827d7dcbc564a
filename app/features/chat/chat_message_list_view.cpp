#include "app/features/chat/chat_message_list_view.h"

#include "app/core/design/scroll_controller.h"
#include "app/features/chat/chat_home_state.h"
#include "app/features/chat/chat_icons.h"
#include "app/widgets/talvio_logo_painter.h"
#include "packages/design_system/foundation/box_shadow.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QDateTime>
#include <QEvent>
#include <QImageReader>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

namespace {

constexpr double kFrameMs = 16;
constexpr double kBlockGap = 8;
constexpr double kImageGap = 8;
constexpr double kImageRadius = 12;
constexpr double kRetryHeight = 32;
constexpr double kRetryGap = 10;
constexpr double kStatusSpinner = 16;
constexpr double kHeaderGap = 8;
constexpr double kSpeakerBounceMs = 600;
constexpr double kWorkingDot = 6;
constexpr qint64 kWorkingDotTickMs = 350;
constexpr qint64 kWorkingLabelTickMs = 500;
constexpr double kBottomSlack = 4;

QString listTextOf(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

QString fromLatin(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

ChatMessageListView::ChatMessageListView(ChatHomeState* state, Actions actions, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_state(state)
    , m_actions(std::move(actions))
    , m_style(ChatHomeStyle::current())
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        viewport()->update();
        ScrollController* scroll = m_state->scrollController();
        if (scroll && scroll->offset() != value) {
            scroll->jumpTo(value);
            m_state->scrollListener();
        }
    });
    relayout();
}

ChatMessageListView::~ChatMessageListView()
{
    Clock::instance().cancel(m_frame);
    Clock::instance().cancel(m_longPress);
}

bool ChatMessageListView::isUser(const ChatDisplayMessagesResponse& message)
{
    return !listTextOf(message.messageText).isEmpty();
}

QString ChatMessageListView::timeLabelFor(double timestamp)
{
    const qint64 ms = timestamp > 1e12 ? static_cast<qint64>(timestamp) : static_cast<qint64>(timestamp * 1000.0);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    return QLocale::c().toString(local.time(), QStringLiteral("hh:mm AP")).toLower();
}

void ChatMessageListView::refresh()
{
    const bool follow = isAtBottom();
    relayout();
    if (follow && !m_state->userScrolledUp())
        scrollToEnd();
}

void ChatMessageListView::updateMessage(int index)
{
    const ChatHomeState::Messages& messages = m_state->chatsMessages();
    if (index < 0 || index >= m_rows.size() || m_rows.size() != messages.size() || m_rows.at(index).hidden) {
        refresh();
        return;
    }
    // A streamed token touches its own row only: the rows below move by its change of height.
    const bool follow = isAtBottom();
    const ChatDisplayMessagesResponse& message = messages.at(index);
    Row& row = m_rows[index];
    const ChatMessageRendererWidget::Content content = contentOf(index, message);
    const QString signature = signatureOf(index, message, content, row.header, row.latest);
    if (signature == row.signature)
        return;
    const double top = row.top;
    const double before = row.height;
    row = measure(index, message, signature);
    row.top = top;
    const double shift = row.height - before;
    if (shift != 0.0) {
        for (qsizetype i = index + 1; i < m_rows.size(); ++i)
            m_rows[i].top += shift;
        m_contentHeight += shift;
        syncScrollBar();
    }
    viewport()->update();
    if (follow)
        scrollToEnd();
}

void ChatMessageListView::scrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool ChatMessageListView::isAtBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum() - kBottomSlack;
}

ChatMessageRendererWidget::Content ChatMessageListView::contentOf(
    int index, const ChatDisplayMessagesResponse& message) const
{
    ChatRenderingIntegrationService* rendering = m_state->renderingService();
    SentenceRevealController* reveal = m_state->revealController();
    MessageRevealContent revealContent;
    if (rendering && reveal && !isUser(message) && !listTextOf(message.responseText).isEmpty())
        revealContent = rendering->buildMessageContent(message, index, false, *reveal, false);
    return ChatMessageRendererWidget::contentFor(message, index, revealContent);
}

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
    Q_UNUSED(index);
    return signature;
}

void ChatMessageListView::relayout()
{
    const ChatHomeState::Messages& messages = m_state->chatsMessages();
    m_latestCompanion = -1;
    for (int i = static_cast<int>(messages.size()) - 1; i >= 0; --i) {
        if (!isUser(messages.at(i))) {
            m_latestCompanion = i;
            break;
        }
    }
    QList<Row> rows;
    rows.reserve(messages.size());
    double top = messages.isEmpty() ? 0.0 : m_style.listTop;
    for (int i = 0; i < messages.size(); ++i) {
        const ChatDisplayMessagesResponse& message = messages.at(i);
        const bool header = !isUser(message) && (i == 0 || isUser(messages.at(i - 1)));
        const ChatMessageRendererWidget::Content content = contentOf(i, message);
        const QString signature = signatureOf(i, message, content, header, i == m_latestCompanion);
        Row row
            = i < m_rows.size() && m_rows.at(i).signature == signature ? m_rows.at(i) : measure(i, message, signature);
        row.top = top;
        row.hidden = message.deleting;
        if (!row.hidden)
            m_hiddenAt.remove(i);
        else if (!m_hiddenAt.contains(i))
            m_hiddenAt.insert(i, Clock::instance().monotonicMs());
        double height = row.height;
        if (row.hidden) {
            const double t = std::min(1.0, (Clock::instance().monotonicMs() - m_hiddenAt.value(i)) / double(kHideMs));
            height *= 1.0 - Curves::easeOut.transform(t);
        }
        rows.append(row);
        top += height;
    }
    for (auto it = m_shownAt.begin(); it != m_shownAt.end();) {
        it = it.key() >= messages.size() ? m_shownAt.erase(it) : std::next(it);
    }
    m_rows = std::move(rows);
    m_contentHeight = messages.isEmpty() ? 0.0 : top + m_style.listBottom;
    syncScrollBar();
    viewport()->update();
    if (!m_hiddenAt.isEmpty())
        keepAnimating();
}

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
    const double maxBubble = std::max(120.0, (width - 2 * m_style.sideMargin) * m_style.bubbleWidthShare);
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
        const bool showText = !(path.isEmpty() == false && text == QLatin1String("[Image]"));
        if (!path.isEmpty()) {
            row.imagePath = path;
            QImageReader reader(path);
            const QSize natural = reader.size();
            double height = m_style.brokenImageHeight;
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
            row.timeRect = QRectF(0, contentHeight + 4, size.width(), size.height());
            contentHeight += 4 + size.height();
        }
    } else {
        const QString status = listTextOf(message.status);
        row.content = contentOf(index, message);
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
        if (status == QLatin1String(ChatHomeState::kFailed)) {
            const QFontMetricsF metrics(m_style.retryText.font());
            const double retryWidth = 14 + 18 + 6 + metrics.horizontalAdvance(QStringLiteral("Retry")) + 14;
            if (contentHeight > 0)
                contentHeight += kRetryGap;
            row.retry = QRectF(0, contentHeight, retryWidth, kRetryHeight);
            contentWidth = std::max(contentWidth, retryWidth);
            contentHeight += kRetryHeight;
        }
        if (row.kind == Kind::reply && row.blocks.isEmpty() && row.retry.isNull())
            row.kind = Kind::empty;
    }

    const double bubbleWidth = std::min(maxBubble, contentWidth + 2 * pad);
    const double bubbleHeight = contentHeight + 2 * pad;
    const double left = user ? width - m_style.sideMargin - bubbleWidth : m_style.sideMargin;
    if (row.kind == Kind::empty && contentHeight <= 0) {
        row.bubble = QRectF();
        row.height = row.header ? m_style.headerHeight + m_style.rowSpacing : 0.0;
        return row;
    }
    row.bubble = QRectF(left, bubbleTop, bubbleWidth, bubbleHeight);
    const QPointF inner(left + pad, bubbleTop + pad);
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

void ChatMessageListView::syncScrollBar()
{
    const int maximum = std::max(0, static_cast<int>(std::ceil(m_contentHeight)) - viewport()->height());
    verticalScrollBar()->setRange(0, maximum);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    if (ScrollController* scroll = m_state->scrollController())
        scroll->setMaxScrollExtent(maximum);
}

bool ChatMessageListView::hasHeader(int index) const
{
    return index >= 0 && index < m_rows.size() && m_rows.at(index).header;
}

bool ChatMessageListView::isLatestCompanion(int index) const
{
    return index >= 0 && index == m_latestCompanion;
}

double ChatMessageListView::rowOffset(int index) const
{
    return m_rows.at(index).top - verticalScrollBar()->value();
}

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

QRectF ChatMessageListView::logoRect(int index) const
{
    if (!hasHeader(index))
        return {};
    const double size = m_style.headerLogoSize;
    return QRectF(m_style.sideMargin, rowOffset(index) + (m_style.headerHeight - size) / 2 - 2, size, size);
}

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

QStringList ChatMessageListView::shownBlocks(int index) const
{
    QStringList blocks;
    if (index >= 0 && index < m_rows.size()) {
        for (const auto& block : m_rows.at(index).blocks)
            blocks.append(block->visibleText());
    }
    return blocks;
}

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

void ChatMessageListView::keepAnimating()
{
    if (m_frame)
        return;
    m_frame = Clock::instance().schedule(static_cast<qint64>(kFrameMs), this, [this] {
        m_frame = 0;
        if (!m_hiddenAt.isEmpty())
            relayout();
        viewport()->update();
    });
}

void ChatMessageListView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double offset = verticalScrollBar()->value();
    const double bottom = offset + viewport()->height();
    bool animating = m_state->isSpeechPlaying() && m_latestCompanion >= 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows.at(i);
        if (row.top + row.height < offset || row.top > bottom)
            continue;
        paintRow(painter, i, row, row.top - offset);
        const qint64 shown = m_shownAt.value(i);
        animating = animating || row.hidden || row.kind == Kind::processing
            || row.content.view == ChatMessageRendererWidget::View::working
            || Clock::instance().monotonicMs() - shown < kPopInMs;
    }
    if (animating)
        keepAnimating();
}

void ChatMessageListView::paintRow(QPainter& painter, int index, const Row& row, double top)
{
    const qint64 now = Clock::instance().monotonicMs();
    if (!m_shownAt.contains(index))
        m_shownAt.insert(index, now);
    double opacity = 1.0;
    if (row.hidden) {
        const double t = std::min(1.0, (now - m_hiddenAt.value(index, now)) / double(kHideMs));
        opacity = 1.0 - Curves::easeOut.transform(t);
        if (opacity <= 0.0)
            return;
    }
    painter.save();
    painter.setOpacity(opacity);
    if (row.header)
        paintHeader(painter, row, top);
    if (!row.bubble.isNull()) {
        const QRectF bubble = row.bubble.translated(0, top);
        const double pop = std::min(1.0, (now - m_shownAt.value(index)) / double(kPopInMs));
        const double scale = 0.3 + 0.7 * Curve::elasticOut(0.4).transform(pop);
        painter.save();
        if (pop < 1.0) {
            painter.translate(bubble.center());
            painter.scale(scale, scale);
            painter.translate(-bubble.center());
        }
        painter.translate(0, top);
        if (row.kind == Kind::user)
            paintUser(painter, row, row.bubble);
        else
            paintReply(painter, row, row.bubble);
        painter.restore();
    }
    painter.restore();
}

void ChatMessageListView::paintHeader(QPainter& painter, const Row& row, double top) const
{
    const double size = m_style.headerLogoSize;
    const QRectF logo(m_style.sideMargin, top + (m_style.headerHeight - size) / 2 - 2, size, size);
    painter.save();
    painter.translate(logo.topLeft());
    TalvioLogoPainter(m_style.onAccent, m_style.accent, 0.5, 1, 1.0, 0.0, false).paint(painter, logo.size());
    painter.restore();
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
        const double phase = std::fmod(Clock::instance().monotonicMs() / kSpeakerBounceMs, 2.0);
        scale = 1.0 + 0.2 * Curves::easeInOut.transform(phase < 1.0 ? phase : 2.0 - phase);
    }
    const double iconSize = m_style.speakerSize * scale;
    const QPointF centre(name.right() + 10 + (m_style.speakerSize + 10) / 2, logo.center().y());
    painter.save();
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
    BoxShadow::paint(painter, bubble, m_style.bubbleRadius, m_style.companionShadow);
    painter.fillPath(path, gradient);
    painter.setPen(QPen(m_style.userRim, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    if (!row.image.isNull()) {
        const QPixmap image = imageFor(row.imagePath, row.image.size());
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

void ChatMessageListView::paintReply(QPainter& painter, const Row& row, const QRectF& bubble) const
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
        painter.drawArc(spinner.adjusted(1, 1, -1, -1), static_cast<int>(-(now % 1000) * 360 / 1000 * 16), 270 * 16);
        painter.setFont(m_style.processingText.font());
        painter.setPen(m_style.processingText.color);
        painter.drawText(row.status.adjusted(kStatusSpinner + 10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            fromLatin(ChatHomeState::kLoadingConversation));
    }
    if (row.content.view == ChatMessageRendererWidget::View::working && !row.blocks.isEmpty()) {
        // The working view: three dots stepping every 350 ms and the label with 1 to 3 dots.
        const QPointF origin = row.blockOrigins.first();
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
        const int dots = 1 + static_cast<int>((now / kWorkingLabelTickMs) % 3);
        painter.drawText(QPointF(origin.x() + 3 * (kWorkingDot + 4) + 6, origin.y() + 14),
            row.content.blocks.value(0, fromLatin(ChatMessageRendererWidget::kWorking)) + QString(dots, u'.'));
        return;
    }
    for (int i = 0; i < row.blocks.size(); ++i)
        row.blocks.at(i)->paint(painter, row.blockOrigins.at(i));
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

QPixmap ChatMessageListView::imageFor(const QString& path, const QSizeF& size)
{
    const QString key = path + u'@' + QString::number(size.width()) + u'x' + QString::number(size.height());
    if (auto it = m_images.constFind(key); it != m_images.constEnd())
        return *it;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    QPixmap pixmap;
    if (!image.isNull()) {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (size * ratio).toSize();
        const QImage cover = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        pixmap = QPixmap(pixels);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), size), kImageRadius, kImageRadius);
        painter.setClipPath(clip);
        painter.drawImage(
            QPointF((size.width() - cover.width() / ratio) / 2, (size.height() - cover.height() / ratio) / 2), cover);
    }
    m_images.insert(key, pixmap);
    return pixmap;
}

void ChatMessageListView::resizeEvent(QResizeEvent* event)
{
    const bool follow = isAtBottom();
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    if (follow)
        scrollToEnd();
}

void ChatMessageListView::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = event->position();
    m_pressedRow = rowAt(event->position());
    m_longPressed = false;
    Clock::instance().cancel(m_longPress);
    m_longPress = 0;
    if (event->button() == Qt::LeftButton && m_pressedRow >= 0) {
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
    if (m_longPressed || event->button() != Qt::LeftButton) {
        m_longPressed = false;
        return;
    }
    const QPointF at = event->position();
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
        Clock::instance().cancel(m_longPress);
        m_longPress = 0;
        m_actions.longPress(row);
    }
}

void ChatMessageListView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        m_style = ChatHomeStyle::current();
        m_rows.clear();
        relayout();
    }
}
