/*
 * Draws the pieces of the session details screen: a tab bar, an error card, a figure card and a
 * content card with collapsible text. The cards share one painted background, and their colours
 * and fonts come from InsightsStyle. The content card keeps its latest Content and derives the
 * visible page, the toggle row and the text height from it. Clicks go out through the m_onRefresh
 * and m_onToggle callbacks; the outcome comes back through setContent, which leads to
 * placeTextHeight and, for a toggle, the height animation.
 */
#include "app/features/insights/session_overview_views.h"

#include "app/core/design/styled_text.h"
#include "app/features/insights/insights_style.h"
#include "app/features/insights/safe_markdown_view.h"
#include "app/features/insights/session_graph_state.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

void paintInsightsCard(QWidget* widget)
{
    const InsightsStyle& s = InsightsStyle::standard();
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side puts the 1 pixel border on pixel centres and inside the
    // widget; on the bare rect half of it would be clipped.
    const QRectF r = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(s.cardBorder, 1));
    p.setBrush(s.cardFill);
    p.drawRoundedRect(r, s.cardRadius, s.cardRadius);
}

// An icon in a soft round badge of the accent.
class InsightsIconBadge : public QWidget {
public:
    InsightsIconBadge(MaterialIcon icon, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
    {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const InsightsStyle& s = InsightsStyle::standard();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.badgeFill);
        p.drawRoundedRect(rect(), 10, 10);
        MaterialIcons::paint(p, QRectF(rect()).adjusted(8, 8, -8, -8), m_icon, s.accent);
    }

private:
    MaterialIcon m_icon;
};

FilledButton::Style insightsButtonStyle()
{
    const InsightsStyle& s = InsightsStyle::standard();
    FilledButton::Style style;
    style.fill = s.accent;
    style.disabledFill = s.buttonDisabled;
    style.foreground = s.buttonText;
    style.disabledForeground = s.buttonText;
    style.label = s.buttonLabel;
    style.fullWidth = true;
    style.height = 44;
    style.loaderSize = 16;
    style.icon = MaterialIcons::path(MaterialIcon::refresh);
    style.loadingLabel = QStringLiteral("Generating...");
    return style;
}

} // namespace

SessionTabBar::SessionTabBar(QStringList labels, QWidget* parent)
    : QWidget(parent)
    , m_labels(std::move(labels))
{
    setObjectName(QStringLiteral("sessionTabs"));
    setCursor(Qt::PointingHandCursor);
}

void SessionTabBar::setCurrentIndex(int index)
{
    // The index is stored before the signal goes out, so a slot that sets the same index again
    // ends here instead of looping. Indexes out of range are ignored.
    if (index == m_current || index < 0 || index >= m_labels.size())
        return;
    m_current = index;
    update();
    emit currentChanged(index);
}

QSize SessionTabBar::sizeHint() const
{
    return { 320, 46 };
}

void SessionTabBar::paintEvent(QPaintEvent*)
{
    const InsightsStyle& s = InsightsStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Each label gets an equal share: 320 pixels and two labels give 160. The lower bound of 1
    // prevents a division by zero without labels.
    const double width = static_cast<double>(this->width()) / std::max<qsizetype>(1, m_labels.size());
    p.fillRect(QRectF(0, height() - 1, this->width(), 1), s.tabTrack);
    for (int i = 0; i < m_labels.size(); ++i) {
        const TextStyle& style = i == m_current ? s.tabSelected : s.tab;
        p.setFont(style.font());
        p.setPen(style.color);
        const QRectF cell(i * width, 0, width, height() - 3);
        p.drawText(cell, Qt::AlignCenter, m_labels.at(i));
        if (i == m_current) {
            p.setPen(Qt::NoPen);
            p.setBrush(s.accent);
            p.drawRoundedRect(QRectF(i * width + 16, height() - 3, width - 32, 3), 1.5, 1.5);
        }
    }
}

void SessionTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Without labels the width would be divided by zero and clamp would get the bounds 0 and -1.
    if (m_labels.isEmpty())
        return;
    // With two labels on 320 pixels, x 200 gives 1.25 and so tab 1. A release after dragging
    // outside still arrives here, so x may lie beyond the edges; the clamp then picks the nearest
    // tab.
    const int index = static_cast<int>(event->position().x() / (static_cast<double>(width()) / m_labels.size()));
    setCurrentIndex(std::clamp(index, 0, static_cast<int>(m_labels.size()) - 1));
}

SessionErrorCard::SessionErrorCard(QWidget* parent)
    : QWidget(parent)
{
    const InsightsStyle& s = InsightsStyle::standard();
    setObjectName(QStringLiteral("sessionErrorCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    // Aligned to the top, so the icon stays beside the title when the message wraps over several
    // lines.
    row->addWidget(new MaterialIconView(MaterialIcon::error_outline, 28, s.error, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* title = new StyledText(QStringLiteral("This session couldn't be opened"), s.cardTitle, this);
    title->setWordWrap(true);
    column->addWidget(title);
    m_message = new StyledText(QString(), s.body, this);
    m_message->setObjectName(QStringLiteral("sessionErrorMessage"));
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    row->addLayout(column, 1);
}

void SessionErrorCard::setMessage(const QString& message)
{
    m_message->setText(message);
}

QString SessionErrorCard::message() const
{
    return m_message->text();
}

void SessionErrorCard::paintEvent(QPaintEvent*)
{
    paintInsightsCard(this);
}

SessionStatCard::SessionStatCard(MaterialIcon icon, const QString& label, QWidget* parent)
    : QWidget(parent)
{
    const InsightsStyle& s = InsightsStyle::standard();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(new MaterialIconView(icon, 16, s.accent, this));
    top->addWidget(new StyledText(label, s.statLabel, this), 1);
    column->addLayout(top);
    m_value = new StyledText(QString(), s.statValue, this);
    // The name comes from the shown label, so "Duration" gives "durationValue"; rewording a label
    // changes the name and breaks lookups that use it.
    m_value->setObjectName(label.toLower() + QStringLiteral("Value"));
    column->addWidget(m_value);
}

void SessionStatCard::setValue(const QString& value)
{
    m_value->setText(value);
}

QString SessionStatCard::value() const
{
    return m_value->text();
}

void SessionStatCard::paintEvent(QPaintEvent*)
{
    paintInsightsCard(this);
}

// Builds both body pages once; setContent later fills them and switches between them. Until its
// first call the text page is the one showing, with an empty toggle label.
SessionContentCard::SessionContentCard(MaterialIcon icon, const QString& title, const QString& waitingText,
    const QString& waitingButton, int collapsedHeight, QWidget* parent)
    : QWidget(parent)
    , m_collapsedHeight(collapsedHeight)
    , m_waitingButtonLabel(waitingButton)
{
    const InsightsStyle& s = InsightsStyle::standard();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new InsightsIconBadge(icon, this));
    header->addWidget(new StyledText(title, s.cardTitle, this), 1);
    // m_onRefresh is read at the click, not copied here, so it may be set or replaced after
    // construction.
    m_refresh = new RoundIconButton(
        MaterialIcon::refresh, 20, 36, s.iconMuted,
        [this] {
            if (m_onRefresh)
                m_onRefresh();
        },
        this);
    m_refresh->setToolTip(QStringLiteral("Refresh ") + title);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    header->addWidget(m_refresh);
    m_refreshSpinner = new CircularProgressIndicator(s.accent, 2.0, 18.0, this);
    m_refreshSpinner->setFixedSize(36, 36);
    m_refreshSpinner->hide();
    header->addWidget(m_refreshSpinner);
    column->addLayout(header);

    // The text or the waiting content, one shown at a time; the card is as tall as the shown one.
    auto* bodyHolder = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(bodyHolder);
    bodyColumn->setContentsMargins(0, 0, 0, 0);

    m_textPage = new QWidget(bodyHolder);
    auto* textColumn = new QVBoxLayout(m_textPage);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(8);
    m_text = new SafeMarkdownView(s.body, m_textPage);
    m_text->setObjectName(QStringLiteral("markdown"));
    textColumn->addWidget(m_text);
    m_toggleRow = new QWidget(m_textPage);
    m_toggleRow->setCursor(Qt::PointingHandCursor);
    auto* toggle = new QHBoxLayout(m_toggleRow);
    toggle->setContentsMargins(0, 0, 0, 0);
    toggle->setSpacing(4);
    m_toggle = new StyledText(QString(), s.link, m_toggleRow);
    m_toggle->setObjectName(QStringLiteral("toggleText"));
    m_toggleIcon = new MaterialIconView(MaterialIcon::expand_more, 18, s.accent, m_toggleRow);
    toggle->addWidget(m_toggle);
    toggle->addWidget(m_toggleIcon);
    toggle->addStretch(1);
    // The row is a plain widget without a clicked signal, so the card watches its events and
    // eventFilter picks out the mouse release.
    m_toggleRow->installEventFilter(this);
    textColumn->addWidget(m_toggleRow);
    bodyColumn->addWidget(m_textPage);

    m_waitingPage = new QWidget(bodyHolder);
    auto* waiting = new QVBoxLayout(m_waitingPage);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(12);
    // The waiting line is the one italic text of the card.
    auto* waitingLine = plainLabel(waitingText, m_waitingPage);
    QFont font = s.waiting.font();
    font.setItalic(true);
    waitingLine->setFont(font);
    QPalette palette = waitingLine->palette();
    palette.setColor(QPalette::WindowText, s.waiting.color);
    waitingLine->setPalette(palette);
    waitingLine->setWordWrap(true);
    waitingLine->setObjectName(QStringLiteral("waitingText"));
    waiting->addWidget(waitingLine);
    m_waitingButton = new FilledButton(
        waitingButton,
        [this] {
            if (m_onRefresh)
                m_onRefresh();
        },
        insightsButtonStyle(), m_waitingPage);
    m_waitingButton->setObjectName(QStringLiteral("waitingButton"));
    waiting->addWidget(m_waitingButton);
    m_lastGenerated = new StyledText(QString(), s.small, m_waitingPage);
    m_lastGenerated->setObjectName(QStringLiteral("lastGenerated"));
    waiting->addWidget(m_lastGenerated);
    bodyColumn->addWidget(m_waitingPage);
    m_waitingPage->hide();
    column->addWidget(bodyHolder);

    m_heightAnimation = new AnimationController(s.collapseMs, this);
    // The two quadratic halves meet at 0.5: t 0.25 gives 0.125 and t 0.75 gives 0.875. Going from
    // height 100 to 300, that is 125 and then 275. Each value becomes a fixed height, so the
    // layout follows.
    connect(m_heightAnimation, &AnimationController::valueChanged, this, [this](double t) {
        // Ease in and out.
        const double eased = t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
        m_text->setFixedHeight(static_cast<int>(m_fromHeight + (m_toHeight - m_fromHeight) * eased));
    });
    // A new content height, whatever caused it, is applied without animation; placeTextHeight
    // drops the call while a toggle is still animating.
    connect(m_text, &SafeMarkdownView::contentHeightChanged, this, [this] { placeTextHeight(false); });
}

bool SessionContentCard::showsWaiting() const
{
    // isHidden reads the page's own hidden flag, so the answer holds before the card is on screen,
    // when isVisible would be false for both pages.
    return !m_waitingPage->isHidden();
}

QString SessionContentCard::shownText() const
{
    return showsWaiting() ? QString() : m_text->plainText();
}

QString SessionContentCard::toggleText() const
{
    // isVisibleTo leaves out whether the card itself is shown but counts a hidden text page, so
    // the waiting state gives an empty text.
    return m_toggleRow->isVisibleTo(this) ? m_toggle->text() : QString();
}

int SessionContentCard::textHeight() const
{
    return m_text->height();
}

void SessionContentCard::setContent(const Content& content)
{
    // Both comparisons need the old m_content, so they come before it is replaced.
    const bool expandedChanged = content.expanded != m_content.expanded;
    const bool textChanged = content.markdown != m_content.markdown;
    m_content = content;
    m_refresh->setVisible(!content.refreshing);
    m_refreshSpinner->setVisible(content.refreshing);
    if (!content.markdown) {
        m_textPage->hide();
        m_waitingPage->show();
        m_waitingButton->setLoading(content.refreshing);
        m_lastGenerated->setVisible(content.lastRefreshRequestedAt.has_value());
        if (content.lastRefreshRequestedAt)
            m_lastGenerated->setText(SessionGraphState::formatLastGenerated(*content.lastRefreshRequestedAt));
        return;
    }
    m_waitingPage->hide();
    m_textPage->show();
    if (textChanged)
        m_text->setMarkdownText(*content.markdown);
    m_toggleRow->setVisible(content.isLong);
    m_toggle->setText(content.expanded ? QStringLiteral("Show less") : QStringLiteral("Show more"));
    m_toggleIcon->setIcon(content.expanded ? MaterialIcon::expand_less : MaterialIcon::expand_more);
    // Collapsed text is cut off without a scroll bar; expanded text can get one when it is taller
    // than expandedMaxHeight.
    m_text->setVerticalScrollBarPolicy(content.expanded ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Only a toggle on unchanged text is animated; new text goes straight to its height, since the
    // old height says nothing about it.
    placeTextHeight(expandedChanged && !textChanged);
}

void SessionContentCard::placeTextHeight(bool animate)
{
    if (!m_content.markdown)
        return;
    const InsightsStyle& s = InsightsStyle::standard();
    const int full = m_text->contentHeight();
    // Short text gets its full height. Long text is capped: with a full height of 600 and a
    // collapsed height of 160 it gets 160, while a full height of 120 stays 120, so no gap opens
    // below it.
    int target = full;
    if (m_content.isLong)
        target = m_content.expanded ? std::min(full, s.expandedMaxHeight) : std::min(full, m_collapsedHeight);
    if (!animate) {
        // While the animation runs it sets the height itself, so a plain placement would make the
        // text jump and is dropped.
        if (!m_heightAnimation->isAnimating())
            m_text->setFixedHeight(target);
        return;
    }
    // Starting at the present height lets a toggle during an animation carry on from where the
    // text stands.
    m_fromHeight = m_text->height();
    m_toHeight = target;
    m_heightAnimation->forward(0.0);
}

bool SessionContentCard::eventFilter(QObject* watched, QEvent* event)
{
    // Nothing is flipped here: m_onToggle reports the click, and the row changes when setContent
    // brings the new expanded value. Returning true ends the event; without a callback it takes
    // the normal path.
    if (watched == m_toggleRow && event->type() == QEvent::MouseButtonRelease && m_onToggle) {
        m_onToggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SessionContentCard::paintEvent(QPaintEvent*)
{
    paintInsightsCard(this);
}
