/*
 * Shows a question's options as tiles and takes a single tap as the answer. Releasing the mouse
 * inside a pressed tile runs the page's choose(), which marks the tile at once and, after a short
 * delay, writes the label to the answer's controller and calls next. A tile keeps target states
 * and start times and works out its look from the monotonic clock when painted. Its frame timer
 * runs only while a change of selection or press is under way.
 */
#include "app/features/intake/intake_radio_page.h"

#include "app/widgets/clear_scroll_area.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qint64 kTileLookMs = 180;
constexpr qint64 kMarkDotMs = 150;
constexpr qint64 kPressMs = 120;
constexpr double kPressedScale = 0.98;

// How far from 0 to 1 an animation of durationMs begun at startMs has come.
double elapsedShare(qint64 startMs, qint64 durationMs)
{
    // A start far in the past gives 1, so a new tile, whose times begin at -1000000, looks settled
    // instead of animating.
    return std::clamp(
        static_cast<double>(Clock::instance().monotonicMs() - startMs) / static_cast<double>(durationMs), 0.0, 1.0);
}

// Mixes each channel, alpha included, in a straight line: t = 0 gives the first colour, 1 the
// second. Keep t within that range, as elapsedShare() does, or the channels can leave theirs.
QColor blendColors(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
        from.greenF() + (to.greenF() - from.greenF()) * t, from.blueF() + (to.blueF() - from.blueF()) * t,
        from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

} // namespace

IntakeRadioPage::IntakeRadioPage(const QString& title, const QStringList& options, TextEditingController* answer,
    IntakePageActions actions, const QString& infoText, QWidget* parent)
    : IntakeMagentaPage(parent)
    , m_answer(answer)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("intakeRadioPage"));
    // A blank answer leaves m_selected without a value, so no tile is marked.
    const QString stored = answer ? answer->text().trimmed() : QString();
    if (!stored.isEmpty())
        m_selected = stored;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new IntakePageHeader(m_style, title, m_actions.index, m_actions.total, m_actions.back, m_actions.skip,
        QStringLiteral("Save Progress and Skip"));
    column->addWidget(m_header);

    auto* scroll = new QScrollArea;
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(m_style.sidePadding, 12, m_style.sidePadding, 24);
    list->setSpacing(m_style.tileGap);
    if (!infoText.isEmpty()) {
        m_hasInfo = true;
        auto* box = new IntakeFrostCard(m_style);
        box->setObjectName(QStringLiteral("intakeInfoBox"));
        auto* inBox = new QVBoxLayout(box);
        inBox->setContentsMargins(14, 12, 14, 12);
        inBox->addWidget(IntakePageKit::infoRow(m_style, infoText));
        list->addWidget(box);
        list->addSpacing(6);
    }
    for (const QString& option : options) {
        // The option is captured by value because the tap comes long after the loop.
        auto* tile = new RadioTile(m_style, option, [this, option] { choose(option); });
        // A stored answer that matches no option marks no tile. For one that does, the mark grows
        // in as the page opens, since this counts as a change.
        tile->setSelected(m_selected == option);
        m_tiles.append(tile);
        list->addWidget(tile);
    }
    list->addStretch(1);
    setClearScrollContent(scroll, content);
    column->addWidget(scroll, 1);
}

bool IntakeRadioPage::hasSkip() const
{
    return m_header->skipButton() != nullptr;
}

void IntakeRadioPage::choose(const QString& label)
{
    HapticFeedback::selectionClick();
    m_selected = label;
    // Marks by label, so the tile chosen before is cleared in the same pass.
    for (RadioTile* tile : m_tiles)
        tile->setSelected(tile->label() == label);
    QPointer<IntakeRadioPage> self = this;
    // The wait lets the mark be seen before the page changes. Until it ends the old answer stands,
    // and if the page goes away first, nothing is stored.
    ClockTimer::singleShot(kChooseDelayMs, this, [self, label] {
        if (!self)
            return;
        // Stored before next is called, so the wizard already finds the new answer.
        if (self->m_answer)
            self->m_answer->setText(label);
        if (self->m_actions.next)
            self->m_actions.next();
    });
}

RadioTile::RadioTile(const IntakeStyle& style, const QString& label, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_label(label)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("intakeRadioTile"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(m_style.tileHeight);
    m_frames = new ClockTimer(this);
    m_frames->setInterval(16);
    // Stops once both the look and the press have run their course. The mark's dot needs no test
    // because its 150 ms end within the look's 180. The update after the stop draws the final
    // state.
    connect(m_frames, &ClockTimer::timeout, this, [this] {
        const qint64 now = Clock::instance().monotonicMs();
        if (now - m_changedMs >= kTileLookMs && now - m_pressChangedMs >= kPressMs)
            m_frames->stop();
        update();
    });
}

// The early return matters: choose() calls this on each tile, and only those that change may
// restart their animation.
void RadioTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    m_changedMs = Clock::instance().monotonicMs();
    m_frames->start();
    update();
}

// The same clock share serves both directions: 90 ms after a change it is 0.5, whether the tile is
// filling or emptying.
double RadioTile::selection() const
{
    const double t = elapsedShare(m_changedMs, kTileLookMs);
    return m_selected ? t : 1.0 - t;
}

double RadioTile::markDot() const
{
    const double t = elapsedShare(m_changedMs, kMarkDotMs);
    return m_selected ? t : 1.0 - t;
}

double RadioTile::scale() const
{
    const double to = m_pressed ? kPressedScale : 1.0;
    return m_scaleFrom + (to - m_scaleFrom) * elapsedShare(m_pressChangedMs, kPressMs);
}

void RadioTile::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    // From wherever the shrink or its return stands.
    m_scaleFrom = scale();
    // Changed only after scale() was read above, because scale() depends on this flag and on the
    // old start time. Released 60 ms into a press, the tile stands at 0.99 and grows back from
    // there.
    m_pressed = pressed;
    m_pressChangedMs = Clock::instance().monotonicMs();
    m_frames->start();
    update();
}

QSize RadioTile::sizeHint() const
{
    return { 320, m_style.tileHeight };
}

void RadioTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = selection();
    // The inset of 1 keeps the border's stroke inside the widget.
    QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (const double shrink = scale(); shrink != 1.0) {
        const QPointF centre = box.center();
        // Resizing keeps the top left corner in place, so the centre is put back afterwards.
        box.setSize(box.size() * shrink);
        box.moveCenter(centre);
    }
    painter.setPen(QPen(blendColors(m_style.tileBorder, m_style.tileSelectedFill, t), 1));
    painter.setBrush(blendColors(m_style.tileFill, m_style.tileSelectedFill, t));
    painter.drawRoundedRect(box, m_style.tileRadius, m_style.tileRadius);

    const QColor ink = blendColors(m_style.onPage, m_style.tileSelectedText, t);
    const double mark = m_style.radioSize;
    const QRectF markBox(box.left() + 16, box.center().y() - mark / 2, mark, mark);
    painter.setPen(QPen(ink, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(markBox.adjusted(1, 1, -1, -1));
    if (const double grown = markDot(); grown > 0.0) {
        // The full dot stays 5 clear of the mark's box on each side.
        const double dot = (mark - 10) * grown;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(markBox.center(), dot / 2, dot / 2);
    }
    painter.setPen(ink);
    painter.setFont(m_style.tileLabel.font());
    // Starts 14 after the mark and ends 16 before the tile's right edge, hence the 30; a longer
    // label is cut with an ellipsis.
    const QRectF textBox(markBox.right() + 14, box.top(), box.right() - markBox.right() - 30, box.height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(m_label, Qt::ElideRight, static_cast<int>(textBox.width())));
}

void RadioTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setPressed(true);
}

void RadioTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before setPressed(false) clears the flag. Dragging off the tile before the release
    // cancels the tap.
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    setPressed(false);
    if (tapped && m_onTap)
        m_onTap();
}
